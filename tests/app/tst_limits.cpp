// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// How many files the viewer may have open, which it checks before it reaches
// for the display: the viewer here is given none to reach, so one that takes
// the limit for enough goes on to say that it cannot connect to the display.
// How many it needs of its own depends on the toolkit's version and the
// processors (the e2e scenario takes every action through the limits); the
// cases here are about that need.
class LimitsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void openFiles_data();
    void openFiles();

private:
    int m_own = 0;
};

namespace {

struct Run
{
    int exitCode = -1;
    QString errors;
};

// The viewer with only the standard files and those handed over open, under
// the limit.
Run runViewer(int soft, int hard, int handed)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_SOCKET"})
        env.remove(QString::fromLatin1(name));
    QProcess viewer;
    viewer.setProcessEnvironment(env);
    // In the child, before the viewer runs (the toolkit's own files close as
    // it starts).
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
    if (!viewer.waitForFinished(60000) || viewer.exitStatus() != QProcess::NormalExit)
        return {};
    return {viewer.exitCode(), QString::fromLocal8Bit(viewer.readAllStandardError())};
}

QString tooFew(int own, int handed, int limit)
{
    return QStringLiteral("cannot start the viewer: it needs %1 files open at once, %2 of them beside the %3 it was "
                          "handed, and the limit (ulimit -n) is %4\n")
        .arg(own + handed)
        .arg(own)
        .arg(handed)
        .arg(limit);
}

const QString NoDisplay = QStringLiteral("cannot connect to the display: neither DISPLAY nor WAYLAND_DISPLAY is set\n");

} // namespace

// The viewer says how many it needs where it has too few.
void LimitsTest::initTestCase()
{
    // One file to spare, for the loader to open the libraries by.
    const Run run = runViewer(4, 4, 0);
    const QRegularExpressionMatch need =
        QRegularExpression(QStringLiteral("^cannot start the viewer: it needs (\\d+) files open at once, (\\d+) of "
                                          "them beside the 3 it was handed"))
            .match(run.errors);
    QVERIFY2(need.hasMatch(), qPrintable(run.errors));
    m_own = need.captured(2).toInt();
    QCOMPARE(need.captured(1).toInt(), m_own + 3);
    // The toolkit's threads and connections alone take more than a few.
    QVERIFY2(m_own >= 5, qPrintable(run.errors));
}

void LimitsTest::openFiles_data()
{
    QTest::addColumn<int>("soft");
    QTest::addColumn<int>("hard");
    QTest::addColumn<int>("handed");
    QTest::addColumn<bool>("enough");

    // Limits beside what the viewer needs of its own, the three standard
    // files and those handed over.
    QTest::newRow("one short") << -1 << -1 << 0 << false;
    QTest::newRow("just enough") << 0 << 0 << 0 << true;
    // Files that a script left open for the viewer count against the limit.
    QTest::newRow("just enough without the two handed over") << 0 << 0 << 2 << false;
    QTest::newRow("just enough with the two handed over") << 2 << 2 << 2 << true;
    // A soft limit below what is needed is raised as far as the hard one.
    QTest::newRow("a soft limit raised to the hard one") << -4 << 2 << 2 << true;
    QTest::newRow("a hard limit one short") << -4 << 1 << 2 << false;
}

void LimitsTest::openFiles()
{
    QFETCH(int, soft);
    QFETCH(int, hard);
    QFETCH(int, handed);
    QFETCH(bool, enough);

    const int base = 3 + m_own;
    const Run run = runViewer(base + soft, base + hard, handed);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errors, enough ? NoDisplay : tooFew(m_own, 3 + handed, base + soft));
}

QTEST_MAIN(LimitsTest)
#include "tst_limits.moc"
