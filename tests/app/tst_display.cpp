// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/display.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// How the program meets the window system: the platform it asks the toolkit
// for, and what a person sees when there is no display to show windows on.
class DisplayTest : public QObject
{
    Q_OBJECT

private slots:
    void platformFor_data();
    void platformFor();
    void waylandThere();
    void noDisplay_data();
    void noDisplay();
};

// Each row gives platformFor's three inputs and the platform string expected back. The first two
// are byte arrays where empty means nothing was set.
void DisplayTest::platformFor_data()
{
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QByteArray>("x11");
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<QByteArray>("platform");

    QTest::newRow("an X11 desktop") << QByteArray() << QByteArray(":0") << false << QByteArray("xcb");
    // The toolkit reads such a list from left to right, so X11 is tried first and Wayland only
    // where that fails.
    QTest::newRow("a Wayland desktop with XWayland")
        << QByteArray() << QByteArray(":0") << true << QByteArray("xcb;wayland");
    // An empty result names no platform at all, unlike the last row, where nothing is there either
    // and xcb is still named.
    QTest::newRow("a Wayland desktop without XWayland") << QByteArray() << QByteArray() << true << QByteArray();
    QTest::newRow("the user's own choice")
        << QByteArray("wayland") << QByteArray(":0") << true << QByteArray("wayland");
    // The compositor's name is not passed in; a name that leads nowhere reaches platformFor as
    // false.
    QTest::newRow("a compositor named but not there") << QByteArray() << QByteArray() << false << QByteArray("xcb");
}

void DisplayTest::platformFor()
{
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, x11);
    QFETCH(bool, wayland);
    QFETCH(QByteArray, platform);

    QCOMPARE(app::display::platformFor(chosen, x11, wayland), platform);
}

void DisplayTest::waylandThere()
{
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    // An ordinary file takes the socket's place, so a yes here rests on the path existing and not
    // on a compositor answering.
    QFile socket(runtime.filePath(QStringLiteral("wayland-7")));
    QVERIFY(socket.open(QIODevice::WriteOnly));
    const QByteArray folder = QFile::encodeName(runtime.path());

    QVERIFY(app::display::waylandThere("wayland-7", folder));
    // A full path needs no runtime folder, whereas the bare name two lines below cannot be found
    // without one.
    QVERIFY(app::display::waylandThere(QFile::encodeName(socket.fileName()), QByteArray()));
    QVERIFY(!app::display::waylandThere("wayland-8", folder));
    QVERIFY(!app::display::waylandThere("wayland-7", QByteArray()));
    QVERIFY(!app::display::waylandThere(QByteArray(), folder));
}

void DisplayTest::noDisplay_data()
{
    QTest::addColumn<QStringList>("environment");

    QTest::newRow("DISPLAY unset") << QStringList{};
    QTest::newRow("DISPLAY empty") << QStringList{"DISPLAY="};
    // No X server answers on so high a display number.
    QTest::newRow("DISPLAY naming no server") << QStringList{"DISPLAY=:917"};
    QTest::newRow("X11 chosen, DISPLAY unset") << QStringList{"QT_QPA_PLATFORM=xcb"};
    QTest::newRow("neither X server nor compositor answers")
        << QStringList{"DISPLAY=:917", "WAYLAND_DISPLAY=quillmark-no-compositor"};
    QTest::newRow("a compositor that is not there") << QStringList{"WAYLAND_DISPLAY=quillmark-no-compositor"};
}

// One plain line and status 1, not the toolkit's abort with its advice to
// reinstall and a core dump.
void DisplayTest::noDisplay()
{
    QFETCH(QStringList, environment);
    // A server on that display would answer the rows that name :917, and the viewer would then
    // open its window instead of ending.
    if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X917")))
        QSKIP("an X server runs on display :917 here");

    // The rest of the environment is kept, but these four variables go first, so that the desktop
    // running the test cannot supply a display that the row does not name.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_SOCKET"})
        env.remove(QString::fromLatin1(name));
    // Split at the first equals sign: "DISPLAY=:917" sets DISPLAY to ":917", and "DISPLAY=" sets
    // it to an empty value, which is a different case from leaving it unset.
    for (const QString &setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));

    QProcess viewer;
    viewer.setProcessEnvironment(env);
    viewer.start(QStringLiteral(QUILLMARK_VIEWER), {});
    QVERIFY(viewer.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(viewer.readAllStandardError());
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), 1);
    // One newline in all, and that at the end, makes it exactly one complete line.
    QVERIFY2(errors.endsWith(QLatin1Char('\n')) && errors.count(QLatin1Char('\n')) == 1, qPrintable(errors));
    QVERIFY2(errors.startsWith(QStringLiteral("cannot connect to the display")), qPrintable(errors));
    QCOMPARE(viewer.readAllStandardOutput(), QByteArray());
}

QTEST_MAIN(DisplayTest)
#include "tst_display.moc"
