// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// How many files the viewer may have open, which it checks before it reaches
// for the display: the viewer here is given none to reach, so one that takes
// the limit for enough goes on to say that it cannot connect to the display.
class LimitsTest : public QObject
{
    Q_OBJECT

private slots:
    void openFiles_data();
    void openFiles();
};

void LimitsTest::openFiles_data()
{
    QTest::addColumn<int>("soft");
    QTest::addColumn<int>("hard");
    QTest::addColumn<int>("handed");
    QTest::addColumn<QString>("line");

    const QString display = QStringLiteral("cannot connect to the display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    QTest::newRow("eleven") << 11 << 11 << 0
                            << "cannot start the viewer: it needs 12 files open at once, 9 of them beside the 3 it "
                               "was handed, and the limit (ulimit -n) is 11";
    QTest::newRow("twelve") << 12 << 12 << 0 << display;
    // Files that a script left open for the viewer count against the limit.
    QTest::newRow("twelve, two of them handed over")
        << 12 << 12 << 2
        << "cannot start the viewer: it needs 14 files open at once, 9 of them beside the 5 it was handed, and the "
           "limit (ulimit -n) is 12";
    // A soft limit below what is needed is raised as far as the hard one.
    QTest::newRow("eight, up to fourteen, two handed over") << 8 << 14 << 2 << display;
    QTest::newRow("eight, up to thirteen, two handed over")
        << 8 << 13 << 2
        << "cannot start the viewer: it needs 14 files open at once, 9 of them beside the 5 it was handed, and the "
           "limit (ulimit -n) is 8";
}

void LimitsTest::openFiles()
{
    QFETCH(int, soft);
    QFETCH(int, hard);
    QFETCH(int, handed);
    QFETCH(QString, line);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_SOCKET"})
        env.remove(QString::fromLatin1(name));
    QProcess viewer;
    viewer.setProcessEnvironment(env);
    // In the child, before the viewer runs: only the three standard files and
    // those handed over go to the viewer (the toolkit's own close as it starts).
    viewer.setChildProcessModifier([soft, hard, handed] {
        for (int descriptor = 3; descriptor < 1024; ++descriptor) {
            const int flags = ::fcntl(descriptor, F_GETFD);
            if (flags != -1 && !(flags & FD_CLOEXEC))
                ::close(descriptor);
        }
        for (int count = 0; count < handed; ++count)
            ::open("/dev/null", O_RDONLY);
        const rlimit files{rlim_t(soft), rlim_t(hard)};
        ::setrlimit(RLIMIT_NOFILE, &files);
    });
    viewer.start(QStringLiteral(QUILLMARK_VIEWER), {});
    QVERIFY(viewer.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(viewer.readAllStandardError());
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), 1);
    QCOMPARE(errors, line + QLatin1Char('\n'));
}

QTEST_MAIN(LimitsTest)
#include "tst_limits.moc"
