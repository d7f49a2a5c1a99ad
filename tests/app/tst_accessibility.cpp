// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// What a screen reader learns of every control: its role and its name. The
// toolkit's own guesses are not good enough here: it names a text box after the
// frame around it and leaves a colour swatch without a name.

#include "content/reports.h"
#include "content/views.h"
#include "controls/accessibility.h"
#include "controls/drivelist.h"
#include "controls/folderlist.h"
#include "controls/graphicalbutton.h"
#include "controls/listbox.h"
#include "controls/picturebox.h"
#include "expectedreports.h"
#include "modalboxes.h"
#include "otherwindows.h"
#include "picture/pictureloader.h"
#include "trywait.h"
#include "viewfixtures.h"
#include "windows/main/form1.h"
#include "windows/results/form2.h"
#include "windows/selection/form3.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace {

struct Spoken
{
    QAccessible::Role role;
    QString name;
};

using Expected = std::map<QString, Spoken>;
using quillmark::test::insideExec;

// The ways a drop-down closes.
enum class Closing { HidePopup, Escape, Enter };

// Every control of a window, by object name; the toolkit's inner parts (a
// list's viewport and scroll bars) are left out.
QList<QWidget *> controlsOf(QWidget &window)
{
    QList<QWidget *> controls;
    for (QWidget *child : window.findChildren<QWidget *>()) {
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_")))
            controls.append(child);
    }
    return controls;
}

void verifySpoken(QWidget &window, const QString &caption, const Expected &expected)
{
    QAccessibleInterface *frame = QAccessible::queryAccessibleInterface(&window);
    QVERIFY(frame);
    QCOMPARE(frame->role(), QAccessible::Window);
    QCOMPARE(frame->text(QAccessible::Name), caption);

    QStringList seen;
    for (QWidget *control : controlsOf(window)) {
        const QString object = control->objectName();
        seen.append(object);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY2(accessible, qPrintable(object));
        const auto found = expected.find(object);
        QVERIFY2(found != expected.end(), qPrintable(object + " is not expected"));
        QCOMPARE(accessible->role(), found->second.role);
        // A drop-down list is spoken by what it shows; its label tells the rest.
        if (accessible->role() != QAccessible::ComboBox)
            QCOMPARE(accessible->text(QAccessible::Name), found->second.name);
    }
    QCOMPARE(seen.size(), static_cast<qsizetype>(expected.size()));
}

QAccessibleActionInterface *actionsOf(QWidget *control)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
    return accessible ? accessible->actionInterface() : nullptr;
}

// What the window last told screen readers in a notification, if anything.
QString announced(QWidget &window)
{
    for (QObject *child : window.children()) {
        if (child->isWidgetType())
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(child);
        if (accessible && accessible->role() == QAccessible::Notification)
            return accessible->text(QAccessible::Name);
    }
    return {};
}

// The contrast ratio of two colours, from their relative luminance.
double contrast(const QColor &one, const QColor &other)
{
    const auto luminance = [](const QColor &colour) {
        const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double a = luminance(one) + 0.05;
    const double b = luminance(other) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mainWindow();
    void selectionDialog();
    void resultsWindow();
    void statisticsReadAsLines();
    void statisticsReadUnderEveryPalette_data();
    void statisticsReadUnderEveryPalette();
    void pictureGestures_data();
    void pictureGestures();
    void resultsPictureHasNoGesture();
    void picturesSayWhatTheyShow_data();
    void picturesSayWhatTheyShow();
    void nothingIsDoneBehindAModalBox();
    void textBoxesNotChangedBehindAModalBox_data();
    void textBoxesNotChangedBehindAModalBox();
    void theBoxIsModal();
    void legendTextItems_data();
    void legendTextItems();
    void everyTextQuestionIsAnswered();
    void offsetsAreTakenIntoTheText();
    void pictureKeys_data();
    void pictureKeys();
    void dialogListsSayWhatIsChosen_data();
    void dialogListsSayWhatIsChosen();
    void captionsReadOnTheirGrounds_data();
    void captionsReadOnTheirGrounds();
    void captionsReadUnderAStyleSheet_data();
    void captionsReadUnderAStyleSheet();
    void focusMarkStandsOut_data();
    void focusMarkStandsOut();
    void actionsAreAnnounced_data();
    void actionsAreAnnounced();
    void folderListMarksItsFocus();

private:
    QTemporaryDir m_views;
};

void AccessibilityTest::initTestCase()
{
    accessibility::install();
    QVERIFY(m_views.isValid());
    for (const ViewFile &view : ViewFiles)
        QVERIFY(writeView(m_views.filePath(QLatin1String(view.fileName)), Qt::darkCyan));
    QVERIFY(QDir::setCurrent(m_views.path()));
}

void AccessibilityTest::mainWindow()
{
    OtherWindows others;
    Form1 window(others);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    verifySpoken(window, "H.248 TestSuite Quillmark",
                 {
                     {"Stats", {QAccessible::List, "Statistics"}},
                     {"frmCtrlPannel", {QAccessible::Grouping, "Control Pannel"}},
                     {"imgShow", {QAccessible::Graphic, "Test suite view picture"}},
                     {"cmdLoad(0)", {QAccessible::Button, "Load Test Suite"}},
                     {"Command1(0)", {QAccessible::Button, "Quit"}},
                     {"Text1(0)", {QAccessible::EditableText, "Legend text: Level 1 Container"}},
                     {"Text1(6)", {QAccessible::EditableText, "Legend text: Level 2 Container"}},
                     {"Text1(5)", {QAccessible::EditableText, "Legend text: Level 3 Container"}},
                     {"Text1(4)", {QAccessible::EditableText, "Legend text: Failed Test Case"}},
                     {"Text1(3)", {QAccessible::EditableText, "Legend text: Inconclusive Test Case"}},
                     {"Text1(2)", {QAccessible::EditableText, "Legend text: Passed Test Case"}},
                     {"Frame1", {QAccessible::Grouping, "Action"}},
                     {"Frame2", {QAccessible::Grouping, "Stats"}},
                     {"Label1(0)", {QAccessible::StaticText, "Level 1 Container colour: black"}},
                     {"Label1(4)", {QAccessible::StaticText, "Level 2 Container colour: yellow"}},
                     {"Label1(3)", {QAccessible::StaticText, "Level 3 Container colour: cyan"}},
                     {"Label1(2)", {QAccessible::StaticText, "Failed Test Case colour: red"}},
                     {"Label1(1)", {QAccessible::StaticText, "Inconclusive Test Case colour: purple"}},
                     {"Label1(5)", {QAccessible::StaticText, "Passed Test Case colour: green"}},
                     {"lblLegend", {QAccessible::StaticText, "Legend"}},
                     {"Command3", {QAccessible::Button, "Run Tests"}},
                     {"Command2", {QAccessible::Button, "Show Stats"}},
                 });
}

void AccessibilityTest::selectionDialog()
{
    OtherWindows others;
    form3 dialog(others.suiteDisplay());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto labelOf = [](QWidget *control) {
        const auto labels = QAccessible::queryAccessibleInterface(control)->relations(QAccessible::Label);
        return labels.isEmpty() ? QString() : labels.constFirst().first->text(QAccessible::Name);
    };
    QCOMPARE(labelOf(dialog.Drive1), QStringLiteral("Look In:"));
    verifySpoken(dialog, "Test Suite Selection",
                 {
                     {"cmdSelect", {QAccessible::Button, "Select"}},
                     {"cmdQuit", {QAccessible::Button, "Cancel"}},
                     {"Frame1", {QAccessible::Grouping, "Test Suite Selection"}},
                     {"Drive1", {QAccessible::ComboBox, "Drive"}},
                     {"Dir1", {QAccessible::Tree, "Folder"}},
                     {"Label2", {QAccessible::StaticText, "Test File:"}},
                     {"Label1", {QAccessible::StaticText, "Look In:"}},
                 });
}

void AccessibilityTest::resultsWindow()
{
    Form2 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    verifySpoken(window, "TestCaseResults", {{"imgTable", {QAccessible::Graphic, "Test case results table"}}});
}

void AccessibilityTest::statisticsReadAsLines()
{
    OtherWindows others;
    Form1 window(others);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    showReport(*window.Stats, rptLevel3Box);

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(window.Stats);
    QVERIFY(list);
    QStringList names;
    for (int row = 0; row < list->childCount(); ++row)
        names << list->child(row)->text(QAccessible::Name);
    QCOMPARE(names, expected::report("rptLevel3Box"));
}

// The statistics list is disabled, and its lines are drawn greyed yet at
// 4.5:1 or more against the list's own ground as drawn, under light, dark and
// high-contrast palettes: in the palette's own greyed text where that reads,
// else a little darker or lighter, still far from the enabled text.
void AccessibilityTest::statisticsReadUnderEveryPalette_data()
{
    QTest::addColumn<QColor>("ground");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("greyed");
    QTest::addColumn<bool>("ownGrey");
    QTest::newRow("the default light palette") << QColor() << QColor() << QColor() << false;
    QTest::newRow("light, a grey that reads")
        << QColor(QRgb(0xFFFFFF)) << QColor(QRgb(0x000000)) << QColor(QRgb(0x595959)) << true;
    QTest::newRow("light, a pale grey") << QColor(QRgb(0xFFFFFF)) << QColor(QRgb(0x000000)) << QColor(QRgb(0xB0B0B0))
                                        << false;
    // qt6ct's "darker" scheme.
    QTest::newRow("darker") << QColor(QRgb(0x3D3D3D)) << QColor(QRgb(0xFFFFFF)) << QColor(QRgb(0x808080)) << false;
    // A dark scheme as KDE's desktop has it.
    QTest::newRow("KDE-like dark") << QColor(QRgb(0x232629)) << QColor(QRgb(0xEFF0F1)) << QColor(QRgb(0x6E7175))
                                   << false;
    QTest::newRow("high contrast black, grey")
        << QColor(QRgb(0x000000)) << QColor(QRgb(0xFFFFFF)) << QColor(QRgb(0x6D6D6D)) << false;
    QTest::newRow("high contrast black, green")
        << QColor(QRgb(0x000000)) << QColor(QRgb(0xFFFFFF)) << QColor(QRgb(0x3FF23F)) << true;
}

void AccessibilityTest::statisticsReadUnderEveryPalette()
{
    QFETCH(QColor, ground);
    QFETCH(QColor, text);
    QFETCH(QColor, greyed);
    QFETCH(bool, ownGrey);
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    if (ground.isValid()) {
        QPalette scheme = before;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            scheme.setColor(group, QPalette::Base, ground);
            scheme.setColor(group, QPalette::Window, ground);
            scheme.setColor(group, QPalette::Text, group == QPalette::Disabled ? greyed : text);
            scheme.setColor(group, QPalette::WindowText, group == QPalette::Disabled ? greyed : text);
        }
        QApplication::setPalette(scheme);
    }
    const QColor enabledText = QApplication::palette().color(QPalette::Active, QPalette::Text);
    OtherWindows others;
    Form1 window(others);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    showReport(*window.Stats, rptSuiteRun);
    QVERIFY(!window.Stats->isEnabled());
    // The ground is what most of the list shows inside its frame; the lines'
    // colour is the pixel that stands out most from it. The lines are laid
    // out a moment after they come.
    std::map<QRgb, int> counts;
    const auto drawn = [&window, &counts] {
        const QImage shown = window.Stats->grab(window.Stats->viewport()->geometry()).toImage();
        counts.clear();
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                ++counts[shown.pixel(x, y) & RGB_MASK];
        }
        return counts.size() > 2;
    };
    QUILLMARK_TRY_VERIFY(drawn());
    const QColor drawnGround(
        std::max_element(counts.begin(), counts.end(), [](auto a, auto b) { return a.second < b.second; })->first);
    QColor lines = drawnGround;
    for (const auto &[pixel, count] : counts) {
        if (contrast(QColor(pixel), drawnGround) > contrast(lines, drawnGround))
            lines = QColor(pixel);
    }
    const double ratio = contrast(lines, drawnGround);
    qInfo("lines %s on %s at %.2f:1", qPrintable(lines.name()), qPrintable(drawnGround.name()), ratio);
    QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
    // Greyed: well short of the enabled text's contrast.
    QVERIFY2(ratio <= 0.75 * contrast(enabledText, drawnGround), qPrintable(enabledText.name()));
    // The palette's own, but for the level or two that the glyphs' edges
    // take from it.
    if (ownGrey) {
        for (const auto &[drawnLevel, ownLevel] :
             {std::pair{lines.red(), greyed.red()}, {lines.green(), greyed.green()}, {lines.blue(), greyed.blue()}})
            QVERIFY2(std::abs(drawnLevel - ownLevel) <= 2, qPrintable(lines.name()));
    }
}

// An assistive tool performs the picture's gestures by name: the first as a
// click, the second as the click and double-click that a real double-click
// delivers. It gets its answer before the gesture runs, so that it does not
// wait while a handler waits.
void AccessibilityTest::pictureGestures_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("gestures");
    QTest::newRow("zoom") << "Zoom into the level 3 box" << QStringList{"click"};
    QTest::newRow("results") << "Open the test case results" << QStringList{"click", "double-click"};
}

void AccessibilityTest::pictureGestures()
{
    QFETCH(QString, action);
    QFETCH(QStringList, gestures);
    OtherWindows others;
    Form1 window(others);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList seen;
    connect(window.imgShow, &PictureBox::clicked, &window, [&seen] { seen.append("click"); });
    connect(window.imgShow, &PictureBox::doubleClicked, &window, [&seen] { seen.append("double-click"); });

    QAccessibleActionInterface *actions = actionsOf(window.imgShow);
    QVERIFY(actions);
    // Nothing else: the picture takes no focus, so it offers no focus action.
    QCOMPARE(actions->actionNames(), QStringList({"Zoom into the level 3 box", "Open the test case results"}));
    QCOMPARE(actions->keyBindingsForAction("Zoom into the level 3 box"), QStringList{"F6"});
    QCOMPARE(actions->keyBindingsForAction("Open the test case results"), QStringList{"Shift+F6"});
    actions->doAction(action);
    QCOMPARE(seen, QStringList());
    QUILLMARK_TRY_COMPARE(seen, gestures);
}

void AccessibilityTest::resultsPictureHasNoGesture()
{
    Form2 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList seen;
    connect(window.imgTable, &PictureBox::clicked, &window, [&seen] { seen.append("click"); });
    QAccessibleActionInterface *actions = actionsOf(window.imgTable);
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList());
    actions->doAction(QString());
    actions->doAction(QStringLiteral("Zoom into the level 3 box"));
    QCoreApplication::processEvents();
    QCOMPARE(seen, QStringList());
}

// A picture control's description says which view it shows; one that could
// not be loaded leaves the description of the view before.
void AccessibilityTest::picturesSayWhatTheyShow_data()
{
    QTest::addColumn<bool>("results");
    QTest::addColumn<ViewPicture>("view");
    QTest::addColumn<QString>("description");
    QTest::newRow("structure") << false << ViewPicture::StructView
                               << "The structure of the test suite, its level 1, 2 and 3 containers";
    QTest::newRow("run") << false << ViewPicture::RanCases
                         << "The test suite after a test run, its test cases coloured by verdict";
    QTest::newRow("zoom") << false << ViewPicture::ZoomInBox << "A zoom into the selected level 3 container box";
    QTest::newRow("table") << true << ViewPicture::DynaTable << "The table of test case results";
}

void AccessibilityTest::picturesSayWhatTheyShow()
{
    QFETCH(bool, results);
    QFETCH(ViewPicture, view);
    QFETCH(QString, description);
    OtherWindows others;
    Form1 main(others);
    Form2 table;
    PictureBox *picture = results ? table.imgTable.data() : main.imgShow;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(picture);
    QCOMPARE(accessible->text(QAccessible::Name),
             results ? QStringLiteral("Test case results table") : QStringLiteral("Test suite view picture"));
    QVERIFY(!picture->accessibleDescription().contains(QLatin1String("level 3"), Qt::CaseInsensitive));
    // The main picture's description ends with the keys of its gestures.
    const QString keys =
        results ? QString() : QStringLiteral(". F6: Zoom into the level 3 box. Shift+F6: Open the test case results.");

    showView(*picture, view);
    QCOMPARE(accessible->text(QAccessible::Description), description + keys);

    QVERIFY(QFile::rename(QLatin1String(fileName(view)), QStringLiteral("away.bmp")));
    const auto restore =
        qScopeGuard([view] { QFile::rename(QStringLiteral("away.bmp"), QLatin1String(fileName(view))); });
    QVERIFY_THROWS_EXCEPTION(PictureError, showView(*picture, view));
    QCOMPARE(accessible->text(QAccessible::Description), description + keys);
}

// While an application-modal box is up, an assistive tool is refused every
// action on the windows behind it, as a click there is; the box's own button
// still takes its press.
void AccessibilityTest::nothingIsDoneBehindAModalBox()
{
    OtherWindows others;
    Form1 window(others);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QStringList seen;
    connect(window.imgShow, &PictureBox::clicked, &window, [&seen] { seen.append("click"); });
    connect(window.imgShow, &PictureBox::doubleClicked, &window, [&seen] { seen.append("double-click"); });
    for (GraphicalButton *button : {window.cmdLoad[0], window.Command1[0], window.Command2, window.Command3})
        connect(button, &QPushButton::clicked, &window, [&seen, button] { seen.append(button->text()); });
    QWidget *focusBefore = window.focusWidget();
    QVERIFY(focusBefore);

    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Box"), QStringLiteral("Up"), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    bool pressedDown = false;
    QStringList seenWhileUp{"not looked"};
    insideExec(box, [&] {
        QUILLMARK_TRY_COMPARE(QApplication::activeModalWidget(), &box);
        for (const QString &name : actionsOf(window.imgShow)->actionNames())
            actionsOf(window.imgShow)->doAction(name);
        for (GraphicalButton *button : {window.cmdLoad[0], window.Command2, window.Command3}) {
            actionsOf(button)->doAction(QAccessibleActionInterface::pressAction());
            pressedDown = pressedDown || button->isDown();
        }
        actionsOf(window.Command1[0])->doAction(QAccessibleActionInterface::setFocusAction());
        // Anything let through would run before this.
        QTimer::singleShot(0, &box, [&] {
            seenWhileUp = seen;
            actionsOf(box.button(QMessageBox::Ok))->doAction(QAccessibleActionInterface::pressAction());
        });
    });
    QCOMPARE(box.exec(), int(QMessageBox::Ok));

    QCOMPARE(seenWhileUp, QStringList());
    QVERIFY(!pressedDown);
    QCOMPARE(window.focusWidget(), focusBefore);
    QCOMPARE(seen, QStringList());

    // With the box gone, the same actions are done again.
    actionsOf(window.imgShow)->doAction(QStringLiteral("Zoom into the level 3 box"));
    actionsOf(window.Command2)->doAction(QAccessibleActionInterface::pressAction());
    QUILLMARK_TRY_COMPARE(seen, QStringList({"click", "Show Stats"}));
}

// With a modal box up, an assistive tool can neither edit a legend text box
// behind it nor move its caret, selection or focus; once the box is gone it
// can, as a user can.
void AccessibilityTest::textBoxesNotChangedBehindAModalBox_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("after");
    QTest::newRow("replace") << "replace"
                             << "Changed";
    QTest::newRow("insert") << "insert"
                            << "xPassed Test Case";
    QTest::newRow("delete") << "delete"
                            << " Test Case";
    QTest::newRow("value") << "value"
                           << "Changed";
    QTest::newRow("caret") << "caret"
                           << "caret 3";
    QTest::newRow("selection") << "selection"
                               << "selected Pas";
    QTest::newRow("focus") << "focus"
                           << "focused";
}

void AccessibilityTest::textBoxesNotChangedBehindAModalBox()
{
    QFETCH(QString, request);
    QFETCH(QString, after);
    OtherWindows others;
    Form1 window(others);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QLineEdit *box = window.Text1[2];
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
    QVERIFY(accessible->textInterface() && accessible->editableTextInterface());
    const auto ask = [&] {
        if (request == "replace")
            accessible->editableTextInterface()->replaceText(0, accessible->textInterface()->characterCount(),
                                                             "Changed");
        else if (request == "insert")
            accessible->editableTextInterface()->insertText(0, "x");
        else if (request == "delete")
            accessible->editableTextInterface()->deleteText(0, 6);
        else if (request == "value")
            accessible->setText(QAccessible::Value, "Changed");
        else if (request == "caret")
            accessible->textInterface()->setCursorPosition(3);
        else if (request == "selection")
            accessible->textInterface()->setSelection(0, 0, 3);
        else if (request == "focus")
            accessible->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    };
    const auto state = [box] {
        if (box->hasSelectedText())
            return QStringLiteral("selected ") + box->selectedText();
        if (box->hasFocus() || box->window()->focusWidget() == box)
            return QStringLiteral("focused");
        if (box->text() == QLatin1String("Passed Test Case") && box->cursorPosition() != 3)
            return QStringLiteral("unchanged");
        if (box->text() == QLatin1String("Passed Test Case"))
            return QStringLiteral("caret 3");
        return box->text();
    };
    box->setCursorPosition(0);
    QCOMPARE(state(), QStringLiteral("unchanged"));

    QMessageBox modal(QMessageBox::NoIcon, QStringLiteral("Box"), QStringLiteral("Up"), QMessageBox::Ok);
    modal.setWindowModality(Qt::ApplicationModal);
    QString whileUp = "not looked";
    insideExec(modal, [&] {
        QUILLMARK_TRY_COMPARE(QApplication::activeModalWidget(), &modal);
        ask();
        whileUp = state();
        modal.accept();
    });
    modal.exec();
    QCOMPARE(whileUp, QStringLiteral("unchanged"));
    QCOMPARE(state(), QStringLiteral("unchanged"));

    ask();
    QCOMPARE(state(), after);
}

// The box says it is modal; the row that holds its button is no focus of its
// own, the button is.
void AccessibilityTest::theBoxIsModal()
{
    QMessageBox modal(QMessageBox::NoIcon, QStringLiteral("Box"), QStringLiteral("Up"), QMessageBox::Ok);
    modal.setWindowModality(Qt::ApplicationModal);
    QAccessible::State box;
    QAccessible::State row;
    QAccessible::State button;
    insideExec(modal, [&] {
        QUILLMARK_TRY_VERIFY(modal.button(QMessageBox::Ok)->hasFocus());
        box = QAccessible::queryAccessibleInterface(&modal)->state();
        row = QAccessible::queryAccessibleInterface(modal.findChild<QDialogButtonBox *>())->state();
        button = QAccessible::queryAccessibleInterface(modal.button(QMessageBox::Ok))->state();
        modal.accept();
    });
    modal.exec();
    QVERIFY(box.modal);
    QVERIFY(!row.focused);
    QVERIFY(button.focused);
    QCOMPARE(QAccessible::queryAccessibleInterface(&modal)->role(), QAccessible::AlertMessage);
    QCOMPARE(QAccessible::queryAccessibleInterface(&modal)->text(QAccessible::Name), QStringLiteral("Box"));
}

// The items around an offset of a legend text, as a screen reader asks for
// them: characters, words with the spaces after them, the sentence, the line.
// At the end of the text the word is the last one, and nothing comes after it.
void AccessibilityTest::legendTextItems_data()
{
    QTest::addColumn<int>("textBox");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    using accessibility::ItemEdge;
    QTest::addColumn<ItemEdge>("edge");
    using A = QAccessible;
    // "Level 1 Container": 17 characters, words at 0, 6 and 8.
    QTest::newRow("character at 0") << 0 << 0 << A::CharBoundary << 0 << "L" << 0 << 1 << ItemEdge::Start;
    QTest::newRow("character after 0") << 0 << 0 << A::CharBoundary << 1 << "e" << 1 << 2 << ItemEdge::Start;
    QTest::newRow("character before 0") << 0 << 0 << A::CharBoundary << -1 << "" << -1 << -1 << ItemEdge::Start;
    QTest::newRow("character at the end") << 0 << 17 << A::CharBoundary << 0 << "" << -1 << -1 << ItemEdge::Start;
    QTest::newRow("character before the end") << 0 << 17 << A::CharBoundary << -1 << "r" << 16 << 17 << ItemEdge::Start;
    QTest::newRow("character after the last") << 0 << 16 << A::CharBoundary << 1 << "" << -1 << -1 << ItemEdge::Start;
    QTest::newRow("character past the end") << 0 << 18 << A::CharBoundary << 0 << "" << -1 << -1 << ItemEdge::Start;
    QTest::newRow("word at 0") << 0 << 0 << A::WordBoundary << 0 << "Level " << 0 << 6 << ItemEdge::Start;
    QTest::newRow("word inside a word") << 0 << 2 << A::WordBoundary << 0 << "Level " << 0 << 6 << ItemEdge::Start;
    QTest::newRow("word on a space") << 0 << 5 << A::WordBoundary << 0 << "Level " << 0 << 6 << ItemEdge::Start;
    QTest::newRow("word before 0") << 0 << 0 << A::WordBoundary << -1 << "" << -1 << -1 << ItemEdge::Start;
    QTest::newRow("word after one inside") << 0 << 2 << A::WordBoundary << 1 << "1 " << 6 << 8 << ItemEdge::Start;
    QTest::newRow("word before one inside") << 0 << 10 << A::WordBoundary << -1 << "1 " << 6 << 8 << ItemEdge::Start;
    QTest::newRow("word at the end") << 0 << 17 << A::WordBoundary << 0 << "Container" << 8 << 17 << ItemEdge::Start;
    QTest::newRow("word at -1, the end") << 0 << -1 << A::WordBoundary << 0 << "Container" << 8 << 17
                                         << ItemEdge::Start;
    QTest::newRow("word before the end") << 0 << 17 << A::WordBoundary << -1 << "1 " << 6 << 8 << ItemEdge::Start;
    QTest::newRow("word after the end") << 0 << 17 << A::WordBoundary << 1 << "" << -1 << -1 << ItemEdge::Start;
    QTest::newRow("word after the last") << 0 << 9 << A::WordBoundary << 1 << "" << -1 << -1 << ItemEdge::Start;
    QTest::newRow("word past the end") << 0 << 20 << A::WordBoundary << 0 << "" << -1 << -1 << ItemEdge::Start;
    QTest::newRow("sentence at the end") << 0 << 17 << A::SentenceBoundary << 0 << "Level 1 Container" << 0 << 17
                                         << ItemEdge::Start;
    QTest::newRow("sentence before the end")
        << 0 << 17 << A::SentenceBoundary << -1 << "" << -1 << -1 << ItemEdge::Start;
    QTest::newRow("sentence after 0") << 0 << 0 << A::SentenceBoundary << 1 << "" << -1 << -1 << ItemEdge::Start;
    QTest::newRow("line at 4") << 0 << 4 << A::LineBoundary << 0 << "Level 1 Container" << 0 << 17 << ItemEdge::Start;
    QTest::newRow("line at the end") << 0 << 17 << A::LineBoundary << 0 << "Level 1 Container" << 0 << 17
                                     << ItemEdge::Start;
    QTest::newRow("line after") << 0 << 4 << A::LineBoundary << 1 << "" << -1 << -1 << ItemEdge::Start;
    QTest::newRow("paragraph at 9") << 0 << 9 << A::ParagraphBoundary << 0 << "Level 1 Container" << 0 << 17
                                    << ItemEdge::Start;
    QTest::newRow("paragraph before") << 0 << 9 << A::ParagraphBoundary << -1 << "" << -1 << -1 << ItemEdge::Start;
    // "Inconclusive Test Case": 22 characters, words at 0, 13 and 18.
    QTest::newRow("3 words: before the end")
        << 3 << 22 << A::WordBoundary << -1 << "Test " << 13 << 18 << ItemEdge::Start;
    QTest::newRow("3 words: on the second space")
        << 3 << 17 << A::WordBoundary << 0 << "Test " << 13 << 18 << ItemEdge::Start;
    QTest::newRow("3 words: at the last start")
        << 3 << 18 << A::WordBoundary << 0 << "Case" << 18 << 22 << ItemEdge::Start;
    // By their ends, words and sentences hold the spaces before them.
    QTest::newRow("word end at 0") << 0 << 0 << A::WordBoundary << 0 << "Level" << 0 << 5 << ItemEdge::End;
    QTest::newRow("word end on a space") << 0 << 5 << A::WordBoundary << 0 << " 1" << 5 << 7 << ItemEdge::End;
    QTest::newRow("word end after the first") << 0 << 3 << A::WordBoundary << 1 << " 1" << 5 << 7 << ItemEdge::End;
    QTest::newRow("word end at the end") << 0 << 17 << A::WordBoundary << 0 << " Container" << 7 << 17 << ItemEdge::End;
    QTest::newRow("word end before the end") << 0 << -1 << A::WordBoundary << -1 << " 1" << 5 << 7 << ItemEdge::End;
    QTest::newRow("line end at 4") << 0 << 4 << A::LineBoundary << 0 << "Level 1 Container" << 0 << 17 << ItemEdge::End;
}

void AccessibilityTest::legendTextItems()
{
    QFETCH(int, textBox);
    QFETCH(int, offset);
    QFETCH(QAccessible::TextBoundaryType, boundary);
    QFETCH(int, step);
    QFETCH(QString, item);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(accessibility::ItemEdge, edge);
    OtherWindows others;
    Form1 window(others);
    if (edge == accessibility::ItemEdge::End) {
        // The toolkit's interface knows no ends: the bus asks for them.
        const QString whole = window.Text1[textBox]->text();
        const accessibility::TextItem found = accessibility::textItem(whole, offset, boundary, step, edge);
        QCOMPARE(whole.mid(found.start, found.end - found.start), found.found() ? item : QString());
        QCOMPARE(found.start, start);
        QCOMPARE(found.end, end);
        return;
    }
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(window.Text1[textBox])->textInterface();
    QVERIFY(text);
    int startOffset = 0;
    int endOffset = 0;
    const QString said = step < 0   ? text->textBeforeOffset(offset, boundary, &startOffset, &endOffset)
                         : step > 0 ? text->textAfterOffset(offset, boundary, &startOffset, &endOffset)
                                    : text->textAtOffset(offset, boundary, &startOffset, &endOffset);
    QCOMPARE(said, item);
    QCOMPARE(startOffset, start);
    QCOMPARE(endOffset, end);
}

// Every question at every offset of every legend text box, the toolkit's
// spinning one among them, has an answer that is a piece of the text, and the
// item at an offset inside the text holds it.
void AccessibilityTest::everyTextQuestionIsAnswered()
{
    OtherWindows others;
    Form1 window(others);
    window.Text1[4]->setText(QString());
    window.Text1[5]->setText(QStringLiteral("  Two spaces. A sentence, then more!  "));
    for (const int index : {0, 2, 3, 4, 5, 6}) {
        QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(window.Text1[index])->textInterface();
        const QString whole = window.Text1[index]->text();
        const int length = int(whole.size());
        for (const auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
                                    QAccessible::LineBoundary, QAccessible::ParagraphBoundary}) {
            for (int offset = -1; offset <= length + 2; ++offset) {
                int covered = -1;
                for (int step = -1; step <= 1; ++step) {
                    int start = 0;
                    int end = 0;
                    const QString said = step < 0   ? text->textBeforeOffset(offset, boundary, &start, &end)
                                         : step > 0 ? text->textAfterOffset(offset, boundary, &start, &end)
                                                    : text->textAtOffset(offset, boundary, &start, &end);
                    const QString where = QStringLiteral("box %1, boundary %2, offset %3, step %4")
                                              .arg(index)
                                              .arg(int(boundary))
                                              .arg(offset)
                                              .arg(step);
                    if (start < 0) {
                        QVERIFY2(said.isEmpty() && end < 0, qPrintable(where));
                        continue;
                    }
                    QVERIFY2(start < end && end <= length, qPrintable(where));
                    QCOMPARE(said, whole.mid(start, end - start));
                    if (step == 0)
                        covered = start;
                    if (step == 0 && offset >= 0 && offset < length)
                        QVERIFY2(start <= offset && offset < end, qPrintable(where));
                }
                // Inside the text there is always an item at the offset.
                if (offset >= 0 && offset < length)
                    QVERIFY(covered >= 0);
            }
        }
    }
}

// Offsets from anywhere in an int, negative, huge or reversed, are taken into
// the text before anything is done with them; the attributes are one run over
// the whole text wherever they are asked.
void AccessibilityTest::offsetsAreTakenIntoTheText()
{
    constexpr int Least = std::numeric_limits<int>::min();
    constexpr int Most = std::numeric_limits<int>::max();
    OtherWindows others;
    Form1 window(others);
    QLineEdit *box = window.Text1[5];
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(box)->textInterface();
    const QString whole = box->text();
    const int length = int(whole.size());
    QCOMPARE(text->text(Least, Most), whole);
    QCOMPARE(text->text(3, Most), whole.mid(3));
    QCOMPARE(text->text(Most, 0), QString());
    QCOMPARE(text->characterRect(Most), QRect());
    QCOMPARE(text->characterRect(length), QRect());
    QVERIFY(!text->characterRect(length - 1).isEmpty());
    for (const int offset : {Least, -1, 0, length / 2, length, Most}) {
        int start = -2;
        int end = -2;
        QCOMPARE(text->attributes(offset, &start, &end), QString());
        QCOMPARE(start, 0);
        QCOMPARE(end, length);
    }
    text->setSelection(0, Least, Most);
    QCOMPARE(box->selectedText(), whole);
    text->setCursorPosition(Most);
    QCOMPARE(box->cursorPosition(), length);
}

// F6 does what a click on the picture does, Shift+F6 what a double-click does,
// from wherever the focus is, which stays where it was.
void AccessibilityTest::pictureKeys_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("gestures");
    QTest::newRow("F6") << int(Qt::NoModifier) << QStringList{"click"};
    QTest::newRow("Shift+F6") << int(Qt::ShiftModifier) << QStringList{"click", "double-click"};
}

void AccessibilityTest::pictureKeys()
{
    QFETCH(int, modifiers);
    QFETCH(QStringList, gestures);
    OtherWindows others;
    Form1 window(others);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QStringList seen;
    connect(window.imgShow, &PictureBox::clicked, &window, [&seen] { seen.append("click"); });
    connect(window.imgShow, &PictureBox::doubleClicked, &window, [&seen] { seen.append("double-click"); });
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    QWidget *focused = QApplication::focusWidget();
    QCOMPARE(focused, window.Text1[2]);
    QTest::keyClick(window.windowHandle(), Qt::Key_F6, Qt::KeyboardModifiers(modifiers));
    QUILLMARK_TRY_COMPARE(seen, gestures);
    QCOMPARE(window.focusWidget(), focused);
    QCOMPARE(window.Text1[2]->text(), QStringLiteral("Passed Test Case"));
    QCOMPARE(window.imgShow->focusPolicy(), Qt::NoFocus);
}

// The folder list is its folders' names alone, and says which one is open;
// the drive list says which drive is chosen, and once its drop-down has
// closed, however it closed, none of the drop-down's lines says it has the
// focus, and the drive chosen stays chosen.
void AccessibilityTest::dialogListsSayWhatIsChosen_data()
{
    QTest::addColumn<int>("closing");
    QTest::newRow("hidePopup") << int(Closing::HidePopup);
    QTest::newRow("Escape") << int(Closing::Escape);
    QTest::newRow("Enter") << int(Closing::Enter);
}

void AccessibilityTest::dialogListsSayWhatIsChosen()
{
    QFETCH(int, closing);
    OtherWindows others;
    form3 dialog(others.suiteDisplay());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QAccessibleInterface *folders = QAccessible::queryAccessibleInterface(dialog.Dir1);
    QVERIFY(folders->tableInterface());
    QCOMPARE(folders->tableInterface()->columnCount(), 1);
    QCOMPARE(folders->text(QAccessible::Description),
             QStringLiteral("Current folder: %1").arg(QDir::toNativeSeparators(QDir::currentPath())));

    QAccessibleInterface *drives = QAccessible::queryAccessibleInterface(dialog.Drive1);
    QCOMPARE(drives->text(QAccessible::Description),
             QStringLiteral("Drive chosen: %1").arg(dialog.Drive1->currentText()));
    const int chosen = dialog.Drive1->currentIndex();
    QVERIFY(chosen >= 0);
    dialog.Drive1->showPopup();
    QUILLMARK_TRY_VERIFY(dialog.Drive1->view()->isVisible());
    const auto focusedLines = [&dialog] {
        int focused = 0;
        QAccessibleInterface *lines = QAccessible::queryAccessibleInterface(dialog.Drive1->view());
        for (int line = 0; line < lines->childCount(); ++line)
            focused += lines->child(line)->state().focused ? 1 : 0;
        return focused;
    };
    QCOMPARE(focusedLines(), 1);
    switch (Closing(closing)) {
    case Closing::HidePopup:
        dialog.Drive1->hidePopup();
        break;
    case Closing::Escape:
        QTest::keyClick(dialog.Drive1->view(), Qt::Key_Escape);
        break;
    case Closing::Enter:
        QTest::keyClick(dialog.Drive1->view(), Qt::Key_Return);
        break;
    }
    QUILLMARK_TRY_VERIFY(!dialog.Drive1->view()->isVisible());
    QUILLMARK_TRY_COMPARE(focusedLines(), 0);
    QCOMPARE(dialog.Drive1->currentIndex(), chosen);
}

// The folder list marks the folder under its cursor while it has the focus,
// at 3:1 or more against the row, highlighted as it is; the mark goes with the
// focus.
void AccessibilityTest::folderListMarksItsFocus()
{
    OtherWindows others;
    form3 dialog(others.suiteDisplay());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    QUILLMARK_TRY_VERIFY(dialog.isActiveWindow());
    dialog.Dir1->setFocus(Qt::TabFocusReason);
    QUILLMARK_TRY_VERIFY(dialog.Dir1->hasFocus());
    QVERIFY(dialog.Dir1->currentIndex().isValid());
    const QRect row = dialog.Dir1->visualRect(dialog.Dir1->currentIndex());
    const QImage focused = dialog.Dir1->viewport()->grab(row).toImage();
    dialog.Drive1->setFocus(Qt::TabFocusReason);
    QUILLMARK_TRY_VERIFY(dialog.Drive1->hasFocus());
    const QImage unfocused = dialog.Dir1->viewport()->grab(row).toImage();
    QCOMPARE(focused.size(), unfocused.size());
    int marked = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (contrast(focused.pixelColor(x, y), unfocused.pixelColor(x, y)) >= 3)
                ++marked;
        }
    }
    // Dotted: every second pixel of the outline, more than a whole side's width.
    QVERIFY2(marked >= row.width(), qPrintable(QString::number(marked)));
}

// A caption on a ground that the layout fixes reads at 4.5:1 or more under a
// dark palette, whose text colour is light; under the light default its colour
// is the palette's own.
void AccessibilityTest::captionsReadOnTheirGrounds_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("control");
    for (const bool dark : {false, true}) {
        for (const char *control :
             {"lblLegend", "cmdLoad(0)", "Command1(0)", "Command2", "Command3", "Label1", "Label2"})
            QTest::addRow("%s, %s", dark ? "dark" : "light", control) << dark << QString::fromLatin1(control);
    }
}

void AccessibilityTest::captionsReadOnTheirGrounds()
{
    QFETCH(bool, dark);
    QFETCH(QString, control);
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    if (dark) {
        QPalette night = before;
        for (const auto &[role, colour] : {std::pair{QPalette::Window, QColor(0x30, 0x30, 0x30)},
                                           {QPalette::Button, QColor(0x30, 0x30, 0x30)},
                                           {QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0)},
                                           {QPalette::ButtonText, QColor(0xF0, 0xF0, 0xF0)},
                                           {QPalette::Base, QColor(0x20, 0x20, 0x20)},
                                           {QPalette::Text, QColor(0xF0, 0xF0, 0xF0)}})
            night.setColor(role, colour);
        QApplication::setPalette(night);
    }
    OtherWindows others;
    Form1 main(others);
    form3 dialog(others.suiteDisplay());
    auto *found = main.findChild<QWidget *>(control);
    if (!found)
        found = dialog.findChild<QWidget *>(control);
    QVERIFY(found);
    const bool button = qobject_cast<QPushButton *>(found) != nullptr;
    const QPalette::ColorRole textRole = button ? QPalette::ButtonText : QPalette::WindowText;
    const QColor ground = found->palette().color(button ? QPalette::Button : QPalette::Window);
    const QColor text = found->palette().color(QPalette::Active, textRole);
    if (!dark) {
        // Drawn pixel for pixel as in the palette's own text colour.
        QCOMPARE(text, QApplication::palette().color(QPalette::Active, textRole));
        const QImage drawn = found->grab().toImage();
        QPalette own = found->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            own.setColor(group, textRole, QApplication::palette().color(group, textRole));
        found->setPalette(own);
        QCOMPARE(found->grab().toImage(), drawn);
        return;
    }
    // The caption as drawn: the pixel that stands out most from the ground,
    // inside the button's edge or the label's border.
    const QImage shown = found->grab().toImage();
    const QRect inside = shown.rect().adjusted(4, 4, -4, -4);
    double most = 1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            most = std::max(most, contrast(shown.pixelColor(x, y), ground));
    }
    qInfo("%s: caption %s on %s, drawn at %.2f:1", qPrintable(control), qPrintable(text.name()),
          qPrintable(ground.name()), most);
    QVERIFY2(contrast(text, ground) >= 4.5, qPrintable(text.name()));
    QVERIFY2(most >= 4.5, qPrintable(QString::number(most)));
}

// Under an application style sheet, which sets the text colour of every
// control whatever its ground, each caption that the program draws on a ground
// of its own (the legend, its text boxes, the frames' captions, the coloured
// buttons, the dialog's white labels) still stands at 4.5:1 or more against the
// ground it is drawn on, as drawn. The ground is what most of the caption's box
// shows, the caption the pixel that stands out most from it.
void AccessibilityTest::captionsReadUnderAStyleSheet_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("control");
    // The sheet's own text colour, where it reads and so is kept.
    QTest::addColumn<QColor>("kept");
    const QString white = QStringLiteral("* { color: white; }");
    // A dark theme's sheet that darkens the windows and the text boxes and
    // lightens all text, leaving the program's own grounds as they are.
    const QString dark = QStringLiteral("QWidget { color: #e8e8e8; } Form, QLineEdit { background-color: #2b2b2b; }");
    for (const char *control : {"lblLegend", "Text1(0)", "Text1(3)", "frmCtrlPannel", "Frame1", "Frame2", "cmdLoad(0)",
                                "Command1(0)", "Command2", "Command3", "Label1", "Label2", "form3 Frame1"}) {
        const QString name = QString::fromLatin1(control);
        QTest::addRow("white text, %s", control) << white << name << QColor();
        const bool textBox = name.startsWith(QLatin1String("Text1"));
        QTest::addRow("dark, %s", control) << dark << name << (textBox ? QColor(0xE8, 0xE8, 0xE8) : QColor());
    }
}

void AccessibilityTest::captionsReadUnderAStyleSheet()
{
    QFETCH(QString, sheet);
    QFETCH(QString, control);
    QFETCH(QColor, kept);
    qApp->setStyleSheet(sheet);
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    OtherWindows others;
    Form1 main(others);
    form3 dialog(others.suiteDisplay());
    main.show();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QLatin1String dialogs("form3 ");
    QWidget *found = control.startsWith(dialogs) ? dialog.findChild<QWidget *>(control.mid(dialogs.size()))
                                                 : main.findChild<QWidget *>(control);
    // The dialog's labels have names of their own.
    if (!found)
        found = dialog.findChild<QWidget *>(control);
    QVERIFY(found);

    // The caption's box: a frame's caption in its top line, 120 twips from its
    // left; inside the edge of a button, a text box or a label otherwise.
    QRect box = found->rect().adjusted(4, 4, -4, -4);
    if (auto *frame = qobject_cast<QGroupBox *>(found)) {
        const QFontMetrics metrics = frame->fontMetrics();
        box = QRect(8, 0, metrics.horizontalAdvance(frame->title()), metrics.height());
    } else if (control == QLatin1String("lblLegend")) {
        box = QRect(0, 0, 80, 22);
    }
    QColor ground;
    QColor caption;
    const auto drawn = [&] {
        const QImage shown = found->grab().toImage();
        std::map<QRgb, int> counts;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x)
                ++counts[shown.pixel(x, y) & RGB_MASK];
        }
        ground = QColor(
            std::max_element(counts.begin(), counts.end(), [](auto a, auto b) { return a.second < b.second; })->first);
        caption = ground;
        for (const auto &[pixel, count] : counts) {
            if (contrast(QColor(pixel), ground) > contrast(caption, ground))
                caption = QColor(pixel);
        }
        return contrast(caption, ground);
    };
    // A correction may come a moment after the sheet.
    const bool legible = quillmark::test::waitFor([&drawn] { return drawn() >= 4.5; });
    const double ratio = contrast(caption, ground);
    qInfo("%s: caption %s on %s, drawn at %.2f:1", qPrintable(control), qPrintable(caption.name()),
          qPrintable(ground.name()), ratio);
    QVERIFY2(legible, qPrintable(QString::number(ratio)));
    if (kept.isValid()) {
        for (const auto &[drawnLevel, ownLevel] :
             {std::pair{caption.red(), kept.red()}, {caption.green(), kept.green()}, {caption.blue(), kept.blue()}})
            QVERIFY2(std::abs(drawnLevel - ownLevel) <= 2, qPrintable(caption.name()));
    }
}

// The mark of the focused button: every pixel that focusing changes stands
// at 3:1 or more against the button's face, against whatever it touches and
// against the ground around the button.
void AccessibilityTest::focusMarkStandsOut_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QColor>("face");
    QTest::newRow("Load Test Suite") << "cmdLoad(0)" << QColor(0xFF, 0xFF, 0x00);
    QTest::newRow("Quit") << "Command1(0)" << QColor(0xFF, 0x00, 0x00);
    QTest::newRow("Run Tests") << "Command3" << QColor(0x00, 0xC0, 0x00);
    QTest::newRow("Show Stats") << "Command2" << QColor(0xFF, 0x80, 0xFF);
}

void AccessibilityTest::focusMarkStandsOut()
{
    QFETCH(QString, button);
    QFETCH(QColor, face);
    OtherWindows others;
    Form1 window(others);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *control = window.findChild<GraphicalButton *>(button);
    QVERIFY(control);
    QVERIFY(!control->hasFocus());
    const QImage before = control->grab().toImage();
    // The ground just left of the button, in the frame that holds it.
    const QPoint beside = control->geometry().topLeft() + QPoint(-3, control->height() / 2);
    const QColor ground = control->parentWidget()->grab(QRect(beside, QSize(1, 1))).toImage().pixelColor(0, 0);
    QCOMPARE(before.pixelColor(before.rect().center().x(), 6), face);

    // Tabbed to, as a keyboard user reaches it.
    for (int tabs = 0; tabs < 12 && !control->hasFocus(); ++tabs)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(control->hasFocus());
    const QImage after = control->grab().toImage();
    QCOMPARE(after.size(), before.size());

    std::set<std::pair<int, int>> mark;
    QRect bounds;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (after.pixel(x, y) != before.pixel(x, y)) {
                mark.emplace(x, y);
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    // A rectangle around the caption, not a speck: it spans most of the face.
    QVERIFY2(bounds.width() * 10 >= after.width() * 8 && bounds.height() * 10 >= after.height() * 6,
             qPrintable(QStringLiteral("the mark spans %1 x %2").arg(bounds.width()).arg(bounds.height())));
    QVERIFY(mark.size() >= std::size_t(bounds.width() + bounds.height()) / 2);

    double least = 21;
    for (const auto &[x, y] : mark) {
        const QColor colour = after.pixelColor(x, y);
        least = std::min({least, contrast(colour, face), contrast(colour, ground)});
        for (const QPoint next : {QPoint(x - 1, y), QPoint(x + 1, y), QPoint(x, y - 1), QPoint(x, y + 1)}) {
            if (after.rect().contains(next) && !mark.contains({next.x(), next.y()}))
                least = std::min(least, contrast(colour, after.pixelColor(next)));
        }
    }
    qInfo("%s: the focus mark stands at %.2f:1 at least (face %s, ground %s)", qPrintable(button), least,
          qPrintable(face.name()), qPrintable(ground.name()));
    QVERIFY2(least >= 3.0, qPrintable(QStringLiteral("%1:1").arg(least, 0, 'f', 2)));
}

// Screen readers are told what an action changed once it is over: the
// picture's new view first, then the statistics, in one notification. A window
// that is not on screen tells nothing.
void AccessibilityTest::actionsAreAnnounced_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<char>("action");
    QTest::addColumn<QString>("told");
    QTest::newRow("Show Stats") << true << 'S'
                                << "Statistics: Stats for the H248 Test Suite. Total Test Cases = 280. Failed Test "
                                   "Cases = 0. Inconclusive Test Cases = 0. Passed Test Cases = 0. Some Blah = 0. "
                                   "Some more Blah = 0.";
    QTest::newRow("picture click")
        << true << 'C'
        << "Test suite view picture: A zoom into the selected level 3 container box. Statistics: Stats for the "
           "Selected Level 3 Box. Total Test Cases = 23. Failed Test Cases = 4. Inconclusive Test Cases = 5. Passed "
           "Test Cases = 14. Some Blah = 0. Some more Blah = 0.";
    QTest::newRow("hidden") << false << 'C' << QString();
}

void AccessibilityTest::actionsAreAnnounced()
{
    QFETCH(bool, shown);
    QFETCH(char, action);
    QFETCH(QString, told);
    OtherWindows others;
    Form1 window(others);
    if (shown) {
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    if (action == 'S')
        window.Command2_Click();
    else
        window.imgShow_Click();
    QCOMPARE(announced(window), QString());
    if (told.isEmpty()) {
        QCoreApplication::processEvents();
        QCOMPARE(announced(window), QString());
    } else {
        QUILLMARK_TRY_COMPARE(announced(window), told);
    }
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
