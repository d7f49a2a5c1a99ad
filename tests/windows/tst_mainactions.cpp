// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/graphicalbutton.h"
#include "controls/listbox.h"
#include "controls/picturebox.h"
#include "expectedreports.h"
#include "listlines.h"
#include "modalboxes.h"
#include "otherwindows.h"
#include "scenariorun.h"
#include "trywait.h"
#include "viewfixtures.h"
#include "windows/main/form1.h"

#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Drives the main window's buttons and picture area, then compares the lines in its list and the
// colour at the centre of its picture with what is expected. Pictures come from view files that
// the suite writes into a temporary folder and makes the current directory, each in its own colour
// so that the colour tells which view is shown. A new window is built for each test row, while the
// view files are shared by the whole run. Where a click opens a message box, the code that answers
// the box has to be registered before the click, because the click does not return until the box
// is closed.
const QColor RanCasesColour(0x20, 0x80, 0x20);
const QColor ZoomInBoxColour(0x20, 0x40, 0xC0);
const QColor DynaTableColour(0x80, 0x60, 0x20);

// Filled during static initialisation, before QTEST_MAIN creates the application, so
// expected::report has to work without one.
const QStringList NotRun = expected::report("rptSuiteNotRun");
const QStringList Run = expected::report("rptSuiteRun");
const QStringList Level3Box = expected::report("rptLevel3Box");

using quillmark::test::dismissMessageBox;
using quillmark::test::whenMessageBoxOpens;

} // namespace

class MainActionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void actions_data();
    void actions();
    void runTestsWaitsForItsMessage_data();
    void runTestsWaitsForItsMessage();
    void runTestsMessageBlocksTheMainWindow();
    void noHandlerRunsInsideAnother_data();
    void noHandlerRunsInsideAnother();
    void viewIsReadAnewAtEveryAction();
    void failureStopsTheAction_data();
    void failureStopsTheAction();
    void opensTheOtherWindows();

private:
    // Kept out of the private slots, since Qt Test would otherwise take it for a test.
    void perform(QChar action);

    QTemporaryDir m_views;
    // Declared before m_window because the window is built on a reference to this object; members
    // are destroyed in reverse order, so the window goes first.
    std::unique_ptr<OtherWindows> m_others;
    std::unique_ptr<Form1> m_window;
};

void MainActionsTest::initTestCase()
{
    QVERIFY(m_views.isValid());
    QVERIFY(writeView(m_views.filePath("ranCases.bmp"), RanCasesColour));
    QVERIFY(writeView(m_views.filePath("zoomInBox.bmp"), ZoomInBoxColour));
    QVERIFY(writeView(m_views.filePath("dynaTable.bmp"), DynaTableColour));
    // The current directory belongs to the whole process, so this holds for every test that
    // follows.
    QVERIFY(QDir::setCurrent(m_views.path()));
}

void MainActionsTest::init()
{
    m_others = std::make_unique<OtherWindows>();
    m_window = std::make_unique<Form1>(*m_others);
    // Large enough for the whole picture area, which the layout test places at 280,8 with a size
    // of 801 by 817: it ends at 1081 by 825.
    m_window->resize(1100, 840);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void MainActionsTest::cleanup()
{
    // Boxes go first, while the window still exists, then the window, then the object it refers
    // to.
    quillmark::test::closeOpenBoxes();
    m_window.reset();
    m_others.reset();
}

// R: "Run Tests", S: "Show Stats", C: a click on the picture area.
void MainActionsTest::perform(QChar action)
{
    // A character outside Latin-1 becomes 0 here and ends in the default branch.
    switch (action.toLatin1()) {
    case 'R':
        // Has to come before the click, which runs the handler at once and waits inside the box.
        dismissMessageBox();
        m_window->Command3->click();
        break;
    case 'S':
        m_window->Command2->click();
        break;
    case 'C':
        QTest::mouseClick(m_window->imgShow, Qt::LeftButton, {}, QPoint(700, 20));
        break;
    default:
        // QFAIL records the failure and returns from perform alone; the caller carries on.
        QFAIL("unknown action");
    }
}

void MainActionsTest::actions_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QStringList>("stats");
    QTest::addColumn<QColor>("picture");

    // An invalid colour stands for "no picture shown".
    QTest::newRow("Show Stats first") << "S" << NotRun << QColor();
    QTest::newRow("Run Tests") << "R" << Run << RanCasesColour;
    // R leaves the Run lines and the ranCases picture; S then replaces the lines only, so the
    // picture stays.
    QTest::newRow("Show Stats after Run Tests") << "RS" << NotRun << RanCasesColour;
    // The list must hold the report once: a second run replaces the lines rather than adding to
    // them.
    QTest::newRow("Run Tests twice") << "RR" << Run << RanCasesColour;
    QTest::newRow("picture click") << "C" << Level3Box << ZoomInBoxColour;
    QTest::newRow("picture click on the zoom") << "CC" << Level3Box << ZoomInBoxColour;
    QTest::newRow("Run Tests after the zoom") << "CR" << Run << RanCasesColour;
    QTest::newRow("picture click after Show Stats") << "SC" << Level3Box << ZoomInBoxColour;
}

void MainActionsTest::actions()
{
    QFETCH(QString, sequence);
    QFETCH(QStringList, stats);
    QFETCH(QColor, picture);

    for (const QChar action : sequence)
        perform(action);

    QCOMPARE(linesOf(*m_window->Stats), stats);
    QVERIFY(m_window->Stats->selectedItems().isEmpty());
    QCOMPARE(m_window->imgShow->hasPicture(), picture.isValid());
    if (picture.isValid())
        QCOMPARE(centreColour(m_window->imgShow), picture);
}

void MainActionsTest::runTestsWaitsForItsMessage_data()
{
    QTest::addColumn<QString>("dismissal");
    QTest::newRow("OK") << "OK";
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("close box") << "close";
}

void MainActionsTest::runTestsWaitsForItsMessage()
{
    QFETCH(QString, dismissal);

    // Gives the list and the picture contents that differ from those of "Run Tests", so that a
    // change made too early would show.
    perform('C');
    // Catches the case where no box opens and the checks in the callback never run.
    bool seen = false;
    whenMessageBoxOpens([&](QMessageBox &box) {
        seen = true;
        QCOMPARE(box.windowTitle(), QStringLiteral("H.248 TestSuite Quillmark"));
        QCOMPARE(box.text(), QStringLiteral("Loading, Please Wait!"));
        QCOMPARE(box.icon(), QMessageBox::NoIcon);
        QCOMPARE(box.buttons().size(), 1);
        QCOMPARE(box.standardButton(box.buttons().constFirst()), QMessageBox::Ok);
        QCOMPARE(box.windowModality(), Qt::ApplicationModal);
        // Nothing has changed yet while the message is up.
        QCOMPARE(linesOf(*m_window->Stats), Level3Box);
        QCOMPARE(centreColour(m_window->imgShow), ZoomInBoxColour);

        // Each way has to close the box, or the click on Command3 would not return.
        if (dismissal == "OK")
            box.buttons().constFirst()->click();
        else if (dismissal == "Enter")
            QTest::keyClick(&box, Qt::Key_Return);
        else if (dismissal == "Escape")
            QTest::keyClick(&box, Qt::Key_Escape);
        else
            box.close();
    });
    // The callback runs inside this call, so the locals it captured by reference are still alive.
    m_window->Command3->click();

    QVERIFY(seen);
    QCOMPARE(linesOf(*m_window->Stats), Run);
    QCOMPARE(centreColour(m_window->imgShow), RanCasesColour);
}

void MainActionsTest::runTestsMessageBlocksTheMainWindow()
{
    QWindow *window = m_window->windowHandle();
    // In window coordinates, as the clicks go to the QWindow: with the layout's 64,408 and 153 by
    // 41 pixels, the centre is 140,428.
    const QPoint showStats = m_window->Command2->mapTo(m_window.get(), m_window->Command2->rect().center());

    // Input through the window system reaches the button while no box is open...
    QTest::mouseClick(window, Qt::LeftButton, {}, showStats);
    QCOMPARE(linesOf(*m_window->Stats), NotRun);
    // Emptied so that a count of 0 later proves that the blocked click did nothing.
    m_window->Stats->clear();

    // ...and is blocked while the message of "Run Tests" is open.
    whenMessageBoxOpens([&](QMessageBox &box) {
        QTest::mouseClick(window, Qt::LeftButton, {}, showStats);
        // Here 700,20 counts from the window's corner and falls at 420,12 of the picture area.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(700, 20));
        // Delivers input still queued while the box is open; later it would no longer be blocked.
        QCoreApplication::processEvents();
        QCOMPARE(m_window->Stats->count(), 0);
        QVERIFY(!m_window->imgShow->hasPicture());
        box.buttons().constFirst()->click();
    });
    m_window->Command3->click();
    QCOMPARE(linesOf(*m_window->Stats), Run);
}

// Events that no modal box holds back, such as a click that an assistive tool
// asked for before the box came up, or a gesture made by the program: while
// "Run Tests" waits in its box, none of them runs a handler inside it.
void MainActionsTest::noHandlerRunsInsideAnother_data()
{
    QTest::addColumn<char>("event");
    QTest::newRow("Show Stats") << 'S';
    QTest::newRow("picture click") << 'C';
    QTest::newRow("picture double-click") << 'D';
}

void MainActionsTest::noHandlerRunsInsideAnother()
{
    QFETCH(char, event);
    const auto resultsShown = [this] { return m_others->opened.contains(QStringLiteral("results")); };
    // Starts as true so that the test also fails if the box never opens.
    bool ranInside = true;
    whenMessageBoxOpens([&](QMessageBox &box) {
        if (event == 'S')
            m_window->Command2->click();
        else if (event == 'C')
            m_window->imgShow->performClick();
        else
            m_window->imgShow->performDoubleClick();
        QCoreApplication::processEvents();
        // Covers the traces of all three events: lines in the list, a picture, or the results
        // window. It is read before the box is closed, because "Run Tests" then fills the list and
        // the picture itself.
        ranInside = m_window->Stats->count() != 0 || m_window->imgShow->hasPicture() || resultsShown();
        box.buttons().constFirst()->click();
    });
    m_window->Command3->click();
    QVERIFY(!ranInside);
    // Also shows that the event was not merely put off until the handler ended: a late "Show
    // Stats" would have left the NotRun lines here.
    QCOMPARE(linesOf(*m_window->Stats), Run);
    QVERIFY(!resultsShown());

    // Once the handler is over, the next event runs its own.
    m_window->Command2->click();
    QCOMPARE(linesOf(*m_window->Stats), NotRun);
}

void MainActionsTest::viewIsReadAnewAtEveryAction()
{
    const QColor changed(0xE0, 0x60, 0x10);
    perform('C');
    QCOMPARE(centreColour(m_window->imgShow), ZoomInBoxColour);

    // Same file name, other contents: a picture kept from the first click would still show the old
    // colour.
    QVERIFY(writeView(m_views.filePath("zoomInBox.bmp"), changed, {40, 30}));
    perform('C');
    QCOMPARE(centreColour(m_window->imgShow), changed);

    // Puts the shared file back, since later tests expect this colour in it.
    QVERIFY(writeView(m_views.filePath("zoomInBox.bmp"), ZoomInBoxColour));
    perform('C');
    QCOMPARE(centreColour(m_window->imgShow), ZoomInBoxColour);
}

// A view that cannot be loaded stops the action where it is: the display areas
// keep what they showed, the failure is reported, and the application ends.
void MainActionsTest::failureStopsTheAction_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QStringList>("output");

    // The picture click sets the Level 3 lines and #2040c0. They stand after the box line and
    // again after the failure, so "Run Tests" changed neither.
    QTest::newRow("Run Tests without its view") << QStringList{"click-picture", "run-tests"} << "ranCases.bmp"
                                                << QStringList{"box|H.248 TestSuite Quillmark|Loading, Please Wait!|1",
                                                               expected::statsLine("rptLevel3Box"),
                                                               "picture|#2040c0",
                                                               "failure naming ranCases.bmp",
                                                               expected::statsLine("rptLevel3Box"),
                                                               "picture|#2040c0"};
    // "Run Tests" starts from an empty list and no picture. Its picture, #208020, outlives "Show
    // Stats" and the failed click, as do the NotRun lines.
    QTest::newRow("picture click without its view")
        << QStringList{"run-tests", "show-stats", "click-picture"} << "zoomInBox.bmp"
        << QStringList{"box|H.248 TestSuite Quillmark|Loading, Please Wait!|1",
                       "stats|0|",
                       "picture|none",
                       "failure naming zoomInBox.bmp",
                       expected::statsLine("rptSuiteNotRun"),
                       "picture|#208020"};
}

void MainActionsTest::failureStopsTheAction()
{
    QFETCH(QStringList, actions);
    QFETCH(QString, missing);
    QFETCH(QStringList, output);

    // A folder of its own, so that removing a view leaves the files of the other tests alone.
    QTemporaryDir folder;
    QVERIFY(writeView(folder.filePath("ranCases.bmp"), RanCasesColour));
    QVERIFY(writeView(folder.filePath("zoomInBox.bmp"), ZoomInBoxColour));
    QVERIFY(QFile::remove(folder.filePath(missing)));

    ScenarioRun run = runScenario(actions, folder.path());
    QVERIFY2(run.ended, "the scenario did not end normally within 20 s");
    QCOMPARE(run.exitCode, 1);
    // Guards the access to index 3 below, where both rows have their failure line.
    QCOMPARE(run.lines.size(), output.size());
    QVERIFY2(takeNotFoundFailure(run.lines[3], missing), qPrintable(run.lines[3]));
    QCOMPARE(run.lines, output);
}

// "Load Test Suite" opens the selection dialog, and a double-click on the
// picture the results window, whose table shows the table of results: the main
// window's own picture and statistics are left as they were.
void MainActionsTest::opensTheOtherWindows()
{
    m_window->cmdLoad[0]->click();
    QCOMPARE(m_others->opened, QStringList{"selection"});
    QVERIFY(!m_window->imgShow->hasPicture());

    // A single click would have put the zoom picture and the Level 3 lines into the main window;
    // the last two checks rule that out.
    QTest::mouseDClick(m_window->imgShow, Qt::LeftButton, {}, QPoint(700, 20));
    QCOMPARE(m_others->opened, QStringList({"selection", "results"}));
    // Checked before centreColour is given the table.
    QVERIFY(m_others->resultsTable());
    QCOMPARE(centreColour(m_others->resultsTable()), DynaTableColour);
    QVERIFY(!m_window->imgShow->hasPicture());
    QCOMPARE(m_window->Stats->count(), 0);
}

// Supplies main with a QApplication. The moc file is included after it because the Q_OBJECT class
// is declared in this source file, not in a header.
QTEST_MAIN(MainActionsTest)
#include "tst_mainactions.moc"
