// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// Sustained use: ten thousand mixed actions in one process (the buttons, clicks
// and double-clicks on the picture, the selection dialog and the results window
// opened, answered and closed), each arriving from the event loop as a user's
// would. Resident memory may not grow by 5 MB or more after the first hundred
// actions, and every window shows what the last actions put there.

#include "app/windows.h"
#include "controls/graphicalbutton.h"
#include "controls/listbox.h"
#include "controls/picturebox.h"
#include "expectedreports.h"
#include "listlines.h"
#include "modalboxes.h"
#include "sanitizers.h"
#include "viewfixtures.h"
#include "windows/main/form1.h"
#include "windows/results/form2.h"
#include "windows/selection/form3.h"

#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <random>
#if defined(Q_OS_WIN)
#include <windows.h>

#include <psapi.h>
#else
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int Actions = 10000;
constexpr int WarmUp = 100;
// How long the actions may take, in milliseconds: below the 900 s that the
// test function is given.
constexpr int Bound = 800000;
constexpr qint64 AllowedGrowth = qint64{5} * 1024 * 1024;

const QColor StructViewColour(0x60, 0x20, 0xA0);
const QColor RanCasesColour(0x20, 0x80, 0x20);
const QColor ZoomInBoxColour(0x20, 0x40, 0xC0);
const QColor DynaTableColour(0xC0, 0x80, 0x10);

const QStringList NotRun = expected::report("rptSuiteNotRun");
const QStringList Run = expected::report("rptSuiteRun");
const QStringList Level3Box = expected::report("rptLevel3Box");

// The offscreen platform warns of each window shown that it cannot pass on its
// size hints or raise it; thousands of those would hide everything else.
QtMessageHandler defaultHandler = nullptr;

void dropPlatformWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!text.startsWith(QLatin1String("This plugin does not support ")))
        defaultHandler(type, context, text);
}

// Resident memory once the allocator has handed its free pages back: whether
// the last picture's buffers happen to be cached or not swings the figure by
// several megabytes, while memory still in use stays counted.
qint64 residentBytes()
{
#if defined(Q_OS_WIN)
    // The working set: the pages of the process that are in memory.
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return static_cast<qint64>(counters.WorkingSetSize);
#else
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
#endif
}

// Freed memory is held back by AddressSanitizer, so resident memory says
// nothing there; its leak check at the end speaks instead.
constexpr bool MemoryIsMeasurable = !AddressSanitized;

} // namespace

class SoakTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tenThousandMixedActions();

private:
    enum class Action {
        RunTests,
        ShowStats,
        ClickPicture,
        DoubleClickPicture,
        CloseResults,
        LoadTestSuite,
        Select,
        CloseSelection,
    };

    void perform(Action action);
    void checkDisplay();

    QTemporaryDir m_views;
    // What the windows must show after the actions so far.
    QColor m_picture;
    QStringList m_stats;
    bool m_resultsShown = false;
    bool m_selectionShown = false;
};

void SoakTest::initTestCase()
{
    defaultHandler = qInstallMessageHandler(dropPlatformWarnings);
    QVERIFY(m_views.isValid());
    // Views of about the size of the picture area, so that every action
    // decodes and stretches a picture of real weight.
    QVERIFY(writeView(m_views.filePath("structView.bmp"), StructViewColour, {800, 800}));
    QVERIFY(writeView(m_views.filePath("ranCases.bmp"), RanCasesColour, {800, 800}));
    QVERIFY(writeView(m_views.filePath("zoomInBox.bmp"), ZoomInBoxColour, {640, 480}));
    QVERIFY(writeView(m_views.filePath("dynaTable.bmp"), DynaTableColour, {900, 600}));
    QVERIFY(QDir::setCurrent(m_views.path()));

    app::Form1().showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&app::Form1()));
}

void SoakTest::perform(Action action)
{
    Form1 &window = app::Form1();
    // Clicks on the picture come through the window system, which makes a
    // double-click out of the second press.
    const QPoint onPicture = window.imgShow->mapTo(&window, QPoint(400, 300));
    switch (action) {
    case Action::RunTests:
        // The box is dismissed from inside its own loop, as the user does.
        quillmark::test::dismissMessageBox();
        window.Command3->click();
        m_picture = RanCasesColour;
        m_stats = Run;
        break;
    case Action::ShowStats:
        window.Command2->click();
        m_stats = NotRun;
        break;
    case Action::ClickPicture:
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onPicture);
        m_picture = ZoomInBoxColour;
        m_stats = Level3Box;
        break;
    case Action::DoubleClickPicture:
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, onPicture);
        m_picture = ZoomInBoxColour;
        m_stats = Level3Box;
        m_resultsShown = true;
        break;
    case Action::CloseResults:
        // As its close box does; its picture goes with it.
        if (m_resultsShown)
            app::Form2().windowHandle()->close();
        m_resultsShown = false;
        break;
    case Action::LoadTestSuite:
        window.cmdLoad[0]->click();
        m_selectionShown = true;
        break;
    case Action::Select:
        // Only a dialog on the screen can be answered.
        if (!m_selectionShown)
            window.cmdLoad[0]->click();
        app::form3().cmdSelect->click();
        m_picture = StructViewColour;
        m_stats = NotRun;
        m_selectionShown = false;
        break;
    case Action::CloseSelection:
        if (m_selectionShown)
            app::form3().windowHandle()->close();
        m_selectionShown = false;
        break;
    }
}

void SoakTest::checkDisplay()
{
    Form1 &window = app::Form1();
    QCOMPARE(linesOf(*window.Stats), m_stats);
    QCOMPARE(centreColour(window.imgShow), m_picture);
    QVERIFY(window.isVisible());

    QCOMPARE(app::form3().isVisible(), m_selectionShown);
    Form2 &results = app::Form2();
    QCOMPARE(results.isVisible(), m_resultsShown);
    if (m_resultsShown)
        QCOMPARE(centreColour(results.imgTable), DynaTableColour);

    // Nothing piles up: the three windows and no box.
    QVERIFY(!QApplication::activeModalWidget());
    const QWidgetList windows = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                           [](const QWidget *widget) { return qobject_cast<const QMessageBox *>(widget); }),
             0);
}

void SoakTest::tenThousandMixedActions()
{
    const std::array actions{
        Action::RunTests,     Action::ShowStats,     Action::ClickPicture, Action::DoubleClickPicture,
        Action::CloseResults, Action::LoadTestSuite, Action::Select,       Action::CloseSelection};
    std::mt19937 random(20481);
    std::uniform_int_distribution<std::size_t> pick(0, actions.size() - 1);

    // Each action is a separate event of the main loop, so that whatever an
    // action leaves for the loop to finish (deferred deletes, repaints) is
    // finished before the next one, as between a user's clicks.
    QEventLoop loop;
    QTimer next;
    next.setInterval(0);
    int done = 0;
    qint64 afterWarmUp = 0;
    connect(&next, &QTimer::timeout, &loop, [&] {
        if (done == Actions) {
            loop.quit();
            return;
        }
        perform(actions[pick(random)]);
        ++done;
        if (done == WarmUp)
            afterWarmUp = residentBytes();
        // Now and then, what a person would see so far.
        if (done % 1000 == 0)
            checkDisplay();
        if (QTest::currentTestFailed())
            loop.exit(1);
    });
    next.start();
    // An action that hangs fails the test here, saying how far it came, before
    // the watchdog of the test function aborts the whole program.
    QTimer::singleShot(Bound, &loop, [&loop] {
        quillmark::test::closeOpenBoxes();
        loop.exit(2);
    });
    const int ended = loop.exec();
    QVERIFY2(ended != 2, qPrintable(QStringLiteral("the actions had not ended after %1 s: %2 of %3 done")
                                        .arg(Bound / 1000)
                                        .arg(done)
                                        .arg(Actions)));
    QCOMPARE(ended, 0);
    next.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qint64 atEnd = residentBytes();

    std::printf("Resident memory after %d actions: %.2f MB, after %d: %.2f MB, growth %.2f MB\n", WarmUp,
                double(afterWarmUp) / (1024 * 1024), Actions, double(atEnd) / (1024 * 1024),
                double(atEnd - afterWarmUp) / (1024 * 1024));
    std::fflush(stdout);

    QCOMPARE(done, Actions);
    checkDisplay();

    QVERIFY(afterWarmUp > 0 && atEnd > 0);
    if (MemoryIsMeasurable)
        QVERIFY2(atEnd - afterWarmUp < AllowedGrowth, "resident memory grew by 5 MB or more");
}

QTEST_MAIN(SoakTest)
#include "tst_soak.moc"
