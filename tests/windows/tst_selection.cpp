// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/windows.h"
#include "controls/drivelist.h"
#include "controls/folderlist.h"
#include "controls/graphicalbutton.h"
#include "controls/listbox.h"
#include "controls/picturebox.h"
#include "drawnface.h"
#include "expectedreports.h"
#include "listlines.h"
#include "modalboxes.h"
#include "placement.h"
#include "scenariorun.h"
#include "trywait.h"
#include "viewfixtures.h"
#include "windows/main/form1.h"
#include "windows/selection/form3.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each bitmap the tests write has a colour of its own, so the colour at the centre of a picture
// tells which file was loaded. ElsewhereColour goes into a second structView.bmp in another
// folder, which shows a read from the wrong folder even though the file name is the same.
const QColor StructViewColour(0xC0, 0x30, 0x30);
const QColor ElsewhereColour(0x30, 0xA0, 0x30);
const QColor RanCasesColour(0x20, 0x80, 0x20);
const QColor ZoomInBoxColour(0x20, 0x40, 0xC0);
const QColor DynaTableColour(0x80, 0x60, 0x20);

// Filled during static initialisation, before QTEST_MAIN makes the application object, so
// expected::report has to work without one.
const QStringList SuiteNotRun = expected::report("rptSuiteNotRun");

// Maps the corner through all parents in between, so a control held by the frame is still measured
// from the corner of the window and not from that of the frame.
QRect placeIn(const QWidget *window, const QWidget *control)
{
    return {control->mapTo(window, QPoint(0, 0)), control->size()};
}

// Counts among all top-level widgets instead of asking app::form3(), so that a second dialog made
// by mistake would be counted too.
int visibleDialogs()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return int(std::count_if(windows.begin(), windows.end(), [](const QWidget *widget) {
        return qobject_cast<const form3 *>(widget) && widget->isVisible();
    }));
}

FolderTree &foldersOf(FolderList &list)
{
    return *list.folders();
}

// Opens the folders above path that are shut as a user would, down to path
// itself, and leaves the cursor on it.
bool browseTo(FolderList &list, const QString &path)
{
    FolderTree &folders = foldersOf(list);
    const QModelIndex folder = folders.reach(path);
    if (!folder.isValid())
        return false;
    // Walking up from the folder and prepending puts the topmost folder first. The order matters
    // because a folder can only be opened on screen once the ones above it are open.
    QList<QModelIndex> above;
    for (QModelIndex step = folder; step.isValid(); step = step.parent())
        above.prepend(step);
    for (const QModelIndex &step : above) {
        list.setCurrentIndex(step);
        // Return acts on the current item, which is why the cursor is moved first. A folder that
        // is already open gets no key press. The target folder is the last step, so it ends up
        // open as well.
        if (!list.isExpanded(step))
            QTest::keyClick(&list, Qt::Key_Return);
        // Looked at straight after the key press, without waiting: a folder that has not opened by
        // then makes browseTo give up and return false.
        if (!list.isExpanded(step))
            return false;
    }
    // An exact comparison of strings, so path has to be written the way filePath() writes it.
    return folders.filePath(list.currentIndex()) == path;
}

// The folder list as it opens: at the current folder, the folders above it
// opened, the cursor on it.
void verifyOpenAtStart(const FolderList &list, const QString &start)
{
    // A failed check in here returns from this helper only. The test is marked as failed, but its
    // caller carries on with the next line.
    const QModelIndex current = list.currentIndex();
    QCOMPARE(list.folders()->filePath(current), start);
    // Starts at the parent, because the start folder itself has to be shut, as the last check
    // demands.
    for (QModelIndex above = current.parent(); above.isValid(); above = above.parent())
        QVERIFY2(list.isExpanded(above), qPrintable(above.data().toString()));
    QVERIFY(!list.isExpanded(current));
}

void clickLoadTestSuite()
{
    // click() runs the connected slots before it returns, so the callers can look at the dialog's
    // state at once. Only being exposed or active on the screen needs a wait.
    app::Form1().cmdLoad[0]->click();
}

// Runs "Run Tests" to its end, its waiting message dismissed from inside the
// message's own loop.
void runTests()
{
    // Has to come before the click, which does not return while the message is open; the other way
    // round the test would hang.
    quillmark::test::dismissMessageBox();
    app::Form1().Command3->click();
}

} // namespace

// QtTest runs the private slots in the order of declaration, with init() before and cleanup()
// after each test or data row. They share one process, one main window and one current folder, so
// a test must not count on what an earlier one left in the list or the picture. Anything that ends
// the application is run through runScenario() in a process of its own, since it would take the
// remaining tests with it.
class SelectionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void window();
    void controls_data();
    void controls();
    void labelsAreWhiteAndBordered();
    void focusAndTabOrder();
    void escapeAndEnter_data();
    void escapeAndEnter();
    void loadTwiceKeepsTheOneDialog();
    void hiddenKeepsPlaceAndState();
    void closedStartsAfresh();
    void selectReadsTheStartFolder();
    void selectAfterRunTests();
    void endings_data();
    void endings();

private:
    // The current folder of this process during all tests. Both folders are deleted with the test
    // object, so they outlast each single test.
    QTemporaryDir m_start;
    QTemporaryDir m_elsewhere;
};

void SelectionTest::initTestCase()
{
    // A failure in initTestCase() makes QtTest skip the remaining tests, so they can take the
    // folders and bitmaps for granted.
    QVERIFY(m_start.isValid() && m_elsewhere.isValid());
    QVERIFY(writeView(m_start.filePath("structView.bmp"), StructViewColour));
    QVERIFY(writeView(m_start.filePath("ranCases.bmp"), RanCasesColour));
    QVERIFY(writeView(m_start.filePath("zoomInBox.bmp"), ZoomInBoxColour));
    QVERIFY(writeView(m_start.filePath("dynaTable.bmp"), DynaTableColour));
    // The only file here has the same name as one in the start folder but another colour;
    // selectReadsTheStartFolder() depends on that difference.
    QVERIFY(writeView(m_elsewhere.filePath("structView.bmp"), ElsewhereColour));
    // Done before the first window is made, because the dialog's folder list opens at the current
    // folder and the view bitmaps are looked for there.
    QVERIFY(QDir::setCurrent(m_start.path()));

    Form1 &main = app::Form1();
    main.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
}

// Select only hides the dialog and leaves it loaded, so the question is isLoaded() and not
// isVisible(). A dialog that was merely hidden would carry its position and browsed folder into
// the next test.
void SelectionTest::init()
{
    // Every test meets the dialog as at its first opening.
    if (app::form3().isLoaded())
        app::form3().close();
}

void SelectionTest::cleanup()
{
    // QtTest calls this after a failed test too, so a message box left open there cannot hold up
    // the next one.
    quillmark::test::closeOpenBoxes();
}

// At 15 twips a pixel the expected client area is 6390 / 15 = 426 by 4050 / 15 = 270 pixels.
void SelectionTest::window()
{
    clickLoadTestSuite();
    form3 &dialog = app::form3();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Test Suite Selection"));
    QVERIFY(dialog.isWindow());
    QVERIFY(!dialog.parentWidget());
    QCOMPARE(dialog.windowModality(), Qt::NonModal);
    QCOMPARE(dialog.windowState(), Qt::WindowNoState);
    // A client area of 6390 by 4050 twips, the window framed and centred on
    // the screen.
    QCOMPARE(dialog.size(), QSize(426, 270));
    QCOMPARE(placeOnScreen(dialog), QStringLiteral("centred"));
    QCOMPARE(dialog.font().family(), QStringLiteral("Arial"));
    QCOMPARE(dialog.font().pointSizeF(), 12.0);
    QVERIFY(dialog.font().bold());
    // The drive list offers the machine's volumes, the one holding the
    // current folder chosen, and the folder list opens at the current folder.
    QVERIFY(dialog.Drive1->currentIndex() >= 0);
    QVERIFY(!dialog.Drive1->currentText().isEmpty());
    verifyOpenAtStart(*dialog.Dir1, m_start.path());

    // Resizing lays nothing out again.
    const QRect select = dialog.cmdSelect->geometry();
    const QRect folders = dialog.Dir1->geometry();
    dialog.resize(700, 500);
    QCOMPARE(dialog.cmdSelect->geometry(), select);
    QCOMPARE(dialog.Dir1->geometry(), folders);
}

// Places in pixels of the client area, from the twips of each control and of
// the frame that holds it (15 twips a pixel).
void SelectionTest::controls_data()
{
    // The values of a row are matched to these columns by position, and QtTest checks their types,
    // so a size must be written 12.0 and not 12.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");

    // clang-format off
    QTest::newRow("cmdSelect") << "cmdSelect" << QRect(264, 232, 97, 33) << "Select" << "Arial" << 12.0 << true;
    QTest::newRow("cmdQuit") << "cmdQuit" << QRect(40, 232, 97, 33) << "Cancel" << "Arial" << 12.0 << true;
    QTest::newRow("Frame1") << "Frame1" << QRect(8, 16, 409, 201) << "Test Suite Selection" << "Arial" << 12.0 << true;
    // Frame1 covers x 8 to 416 and y 16 to 216, so this list, the folder list and both labels lie
    // within it. Their places are nevertheless given from the corner of the dialog, as placeIn()
    // measures them.
    QTest::newRow("Drive1") << "Drive1" << QRect(104, 40, 305, 27) << "" << "Arial" << 12.0 << true;
    QTest::newRow("Dir1") << "Dir1" << QRect(104, 80, 305, 126) << "" << "MS Sans Serif" << 8.25 << false;
    QTest::newRow("Label2") << "Label2" << QRect(16, 104, 81, 25) << "Test File:" << "Arial" << 12.0 << true;
    QTest::newRow("Label1") << "Label1" << QRect(16, 40, 81, 25) << "Look In:" << "Arial" << 12.0 << true;
    // clang-format on
}

void SelectionTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(bool, bold);

    clickLoadTestSuite();
    form3 &dialog = app::form3();
    // findChild() searches by object name through all levels, so it also finds the controls inside
    // the frame.
    auto *control = dialog.findChild<QWidget *>(name);
    QVERIFY(control);
    QVERIFY(control->isVisible() && control->isEnabled());
    QCOMPARE(placeIn(&dialog, control), place);
    QCOMPARE(control->font().family(), family);
    QCOMPARE(control->font().pointSizeF(), points);
    QCOMPARE(control->font().bold(), bold);

    QString text;
    // Only buttons, frames and labels have a caption to read. The drive and folder lists match
    // none of these casts and leave text empty.
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        text = button->text();
        // With a default button, Enter pressed in another control could set it off;
        // escapeAndEnter() checks that this does not happen.
        QVERIFY(!button->isDefault());
    } else if (auto *frame = qobject_cast<QGroupBox *>(control)) {
        text = frame->title();
    } else if (auto *label = qobject_cast<QLabel *>(control)) {
        text = label->text();
    }
    QCOMPARE(text, caption);
    QUILLMARK_VERIFY_DRAWN_FACE(control, family, points, bold);
}

void SelectionTest::labelsAreWhiteAndBordered()
{
    clickLoadTestSuite();
    form3 &dialog = app::form3();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The positions below count dialog pixels, so they fit the image only at a device pixel ratio
    // of 1.
    const QImage grab = dialog.grab().toImage();
    const QColor text = dialog.palette().color(QPalette::WindowText);

    // Label1 spans 16..96 by 40..64, Label2 16..96 by 104..128: a one-pixel
    // line round a white ground.
    for (const int top : {40, 104}) {
        // With top = 40, the line is met at the left edge x = 16 and the right edge x = 16 + 81 -
        // 1 = 96, halfway down at y = 52, then on the upper edge y = 40 and the lower edge y = 40
        // + 25 - 1 = 64.
        QCOMPARE(grab.pixelColor(16, top + 12), text);
        QCOMPARE(grab.pixelColor(96, top + 12), text);
        QCOMPARE(grab.pixelColor(50, top), text);
        QCOMPARE(grab.pixelColor(50, top + 24), text);
        // The inner corners, one pixel in from the edges, are already white, which proves that the
        // line is just one pixel wide.
        QCOMPARE(grab.pixelColor(17, top + 1), QColor(Qt::white));
        QCOMPARE(grab.pixelColor(95, top + 23), QColor(Qt::white));
    }
    // The mask drops the vertical alignment bits, about which this test says nothing.
    QCOMPARE(dialog.Label1->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(dialog.Label2->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

void SelectionTest::focusAndTabOrder()
{
    clickLoadTestSuite();
    form3 &dialog = app::form3();
    // Until a window of the application is active, QApplication::focusWidget() can be null, and it
    // is dereferenced below.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    // Four stops, with the first two repeated at the end: this shows that the order wraps round
    // and that nothing else takes the focus in between.
    const QStringList expected{"Dir1", "Drive1", "cmdQuit", "cmdSelect", "Dir1", "Drive1"};
    QStringList visited{QApplication::focusWidget()->objectName()};
    // The list already holds the control focused at opening, so five presses of Tab give the six
    // names. The focus widget is asked for again each time because the key has just moved it.
    for (qsizetype stop = 1; stop < expected.size(); ++stop) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);
}

// Escape never closes the dialog or ends anything; Enter presses a button
// only when the button has the focus. Escape and Enter on "Cancel", which
// would end this process, are tried in a process of their own (endings).
void SelectionTest::escapeAndEnter_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("selected");

    QTest::newRow("Escape in the folder list") << "Dir1" << int(Qt::Key_Escape) << false;
    QTest::newRow("Escape in the drive list") << "Drive1" << int(Qt::Key_Escape) << false;
    QTest::newRow("Escape on Select") << "cmdSelect" << int(Qt::Key_Escape) << false;
    QTest::newRow("Enter in the folder list") << "Dir1" << int(Qt::Key_Return) << false;
    QTest::newRow("Enter in the drive list") << "Drive1" << int(Qt::Key_Return) << false;
    QTest::newRow("Enter on Select") << "cmdSelect" << int(Qt::Key_Return) << true;
    // Qt reports the keypad's key as Key_Enter and the main one as Key_Return, so each needs a
    // row.
    QTest::newRow("keypad Enter on Select") << "cmdSelect" << int(Qt::Key_Enter) << true;
}

void SelectionTest::escapeAndEnter()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, selected);

    // Emptied first, so that the line count at the end can come only from this key press: 15 lines
    // if Select ran, none otherwise.
    app::Form1().Stats->clear();
    clickLoadTestSuite();
    form3 &dialog = app::form3();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *control = dialog.findChild<QWidget *>(focus);
    control->setFocus(Qt::TabFocusReason);
    QUILLMARK_TRY_COMPARE(QApplication::focusWidget(), control);

    QTest::keyClick(control, Qt::Key(key));

    // Select hides the dialog without unloading it, hence the two separate checks.
    QCOMPARE(dialog.isVisible(), !selected);
    QVERIFY(dialog.isLoaded());
    QCOMPARE(app::Form1().Stats->count(), selected ? 15 : 0);
}

void SelectionTest::loadTwiceKeepsTheOneDialog()
{
    clickLoadTestSuite();
    form3 &dialog = app::form3();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A place off the centre, so that centring the dialog a second time would be noticed.
    dialog.move(30, 40);
    QVERIFY(browseTo(*dialog.Dir1, m_elsewhere.path()));
    // A QPointer turns null when its object is deleted. The comparison below therefore fails if
    // the list was rebuilt, even if the new one happened to get the old address.
    const QPointer<FolderList> folders = dialog.Dir1;

    clickLoadTestSuite();
    QCOMPARE(visibleDialogs(), 1);
    QCOMPARE(&app::form3(), &dialog);
    QCOMPARE(dialog.pos(), QPoint(30, 40));
    QCOMPARE(dialog.Dir1, folders);
    QCOMPARE(foldersOf(*dialog.Dir1).filePath(dialog.Dir1->currentIndex()), m_elsewhere.path());
}

void SelectionTest::hiddenKeepsPlaceAndState()
{
    clickLoadTestSuite();
    form3 &dialog = app::form3();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.move(30, 40);
    QVERIFY(browseTo(*dialog.Dir1, m_elsewhere.path()));
    // A persistent index is kept up to date by the model, whereas a plain QModelIndex must not be
    // held while the model may change.
    const QPersistentModelIndex open = dialog.Dir1->currentIndex();
    const QString drive = dialog.Drive1->currentText();
    // Moves the focus off the folder list, which has it at a first opening, so that a kept focus
    // can be told from a reset one.
    dialog.Drive1->setFocus();

    dialog.cmdSelect->click();
    QVERIFY(!dialog.isVisible());
    clickLoadTestSuite();

    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.pos(), QPoint(30, 40));
    QCOMPARE(dialog.Dir1->currentIndex(), QModelIndex(open));
    QVERIFY(dialog.Dir1->isExpanded(open));
    QCOMPARE(dialog.Drive1->currentText(), drive);
    // Asks the dialog and not QApplication, because only exposure was waited for and the dialog
    // may not be the active window yet.
    QCOMPARE(dialog.focusWidget(), dialog.Drive1.get());
}

void SelectionTest::closedStartsAfresh()
{
    clickLoadTestSuite();
    form3 &dialog = app::form3();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Position, size, folder and focus are all moved away from their opening values, so each check
    // after reopening can tell a fresh start from a kept state.
    dialog.move(30, 40);
    dialog.resize(600, 400);
    QVERIFY(browseTo(*dialog.Dir1, m_elsewhere.path()));
    dialog.cmdSelect->setFocus();
    const QPointer<FolderList> formerFolders = dialog.Dir1;
    const QStringList stats = linesOf(*app::Form1().Stats);

    // As the close box does it.
    dialog.windowHandle()->close();
    QVERIFY(!dialog.isVisible());
    // Closing destroys the controls, and does so before close() returns, while the form object
    // itself lives on. That is why the reference dialog can still be used here and after
    // reopening.
    QVERIFY(!formerFolders);
    QVERIFY(!dialog.Dir1 && !dialog.cmdSelect);
    QVERIFY(app::Form1().isVisible());
    QCOMPARE(linesOf(*app::Form1().Stats), stats);

    clickLoadTestSuite();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(visibleDialogs(), 1);
    QCOMPARE(dialog.size(), QSize(426, 270));
    QCOMPARE(placeOnScreen(dialog), QStringLiteral("centred"));
    // The folder list is back at its start, the current folder, and not
    // where the user had browsed to.
    verifyOpenAtStart(*dialog.Dir1, m_start.path());
    QCOMPARE(QApplication::focusWidget(), dialog.Dir1.get());

    // The new controls are wired like the first ones.
    app::Form1().Stats->clear();
    dialog.cmdSelect->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(linesOf(*app::Form1().Stats), SuiteNotRun);
}

void SelectionTest::selectReadsTheStartFolder()
{
    clickLoadTestSuite();
    form3 &dialog = app::form3();
    QVERIFY(browseTo(*dialog.Dir1, m_elsewhere.path()));
    // The two lists are not linked: another drive leaves the folder list as it was.
    dialog.Drive1->setCurrentIndex(dialog.Drive1->count() - 1);
    QCOMPARE(foldersOf(*dialog.Dir1).filePath(dialog.Dir1->currentIndex()), m_elsewhere.path());
    // Browsing in the list must not change the current folder of the process, since the views are
    // read relative to it.
    QCOMPARE(QDir::currentPath(), m_start.path());

    dialog.cmdSelect->click();
    QCOMPARE(QDir::currentPath(), m_start.path());
    // ElsewhereColour here would mean that the bitmap came from the browsed folder.
    QCOMPARE(centreColour(app::Form1().imgShow), StructViewColour);
    QCOMPARE(linesOf(*app::Form1().Stats), SuiteNotRun);
}

void SelectionTest::selectAfterRunTests()
{
    runTests();
    Form1 &main = app::Form1();
    // Makes sure that the report and picture of a finished run are really there, so that the
    // checks after Select prove a replacement.
    QCOMPARE(linesOf(*main.Stats), expected::report("rptSuiteRun"));
    QCOMPARE(centreColour(main.imgShow), RanCasesColour);

    clickLoadTestSuite();
    app::form3().cmdSelect->click();
    QCOMPARE(centreColour(main.imgShow), StructViewColour);
    QCOMPARE(linesOf(*main.Stats), SuiteNotRun);
    QVERIFY(main.Stats->selectedItems().isEmpty());
}

// The dialog's ways of ending the application, each in a process of its own
// started in a folder of view bitmaps.
void SelectionTest::endings_data()
{
    // Each row gives the steps to play, a bitmap to delete beforehand if one is named, the exit
    // code and the exact lines expected.
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QStringList>("output");

    QTest::newRow("Cancel") << QStringList{"load-test-suite", "cancel"} << "" << 0 << QStringList{};
    // The "windows" step accounts for the output, one line for each window. The last field is the
    // colour of the table: #806020 is DynaTableColour.
    QTest::newRow("Cancel with the results window open")
        << QStringList{"double-click-picture", "load-test-suite", "windows", "cancel"} << "" << 0
        << QStringList{"form3|shown", "Form2|shown|#806020"};
    // Opened in the opposite order to the row above, yet the lines are expected in the same order.
    QTest::newRow("Quit with both windows open")
        << QStringList{"load-test-suite", "double-click-picture", "windows", "quit"} << "" << 0
        << QStringList{"form3|shown", "Form2|shown|#806020"};
    QTest::newRow("Escape everywhere, then Enter on Cancel")
        << QStringList{"load-test-suite", "escape-in-dialog", "windows", "enter-on-cancel"} << "" << 0
        << QStringList{"form3|shown"};
    // The click on the picture first fills the list and shows the zoom view. The failing Select
    // must leave both alone: #2040c0 is still ZoomInBoxColour. The dialog is already hidden when
    // the failure is reported.
    QTest::newRow("Select without its view")
        << QStringList{"click-picture", "load-test-suite", "select"} << "structView.bmp" << 1
        << QStringList{"failure naming structView.bmp", expected::statsLine("rptLevel3Box"), "picture|#2040c0",
                       "form3|hidden"};
}

void SelectionTest::endings()
{
    QFETCH(QStringList, actions);
    QFETCH(QString, missing);
    QFETCH(int, exitStatus);
    QFETCH(QStringList, output);

    // A new folder for each row, because a row may delete a bitmap that the others need.
    QTemporaryDir folder;
    QVERIFY(writeView(folder.filePath("structView.bmp"), StructViewColour));
    QVERIFY(writeView(folder.filePath("zoomInBox.bmp"), ZoomInBoxColour));
    QVERIFY(writeView(folder.filePath("dynaTable.bmp"), DynaTableColour));
    if (!missing.isEmpty())
        QVERIFY(QFile::remove(folder.filePath(missing)));

    ScenarioRun run = runScenario(actions, folder.path());
    QVERIFY2(run.ended, "the scenario did not end normally within 20 s");
    QCOMPARE(run.exitCode, exitStatus);
    if (!missing.isEmpty()) {
        // Has to precede the use of lines[0], which must not be read from an empty list.
        QVERIFY(!run.lines.isEmpty());
        QVERIFY2(takeNotFoundFailure(run.lines[0], missing), qPrintable(run.lines[0]));
    }
    QCOMPARE(run.lines, output);
}

// Makes the QApplication and runs the class. The moc file is included after it because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(SelectionTest)
#include "tst_selection.moc"
