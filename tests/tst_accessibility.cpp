// What a screen reader learns of every control: its role and its name. The
// toolkit's own guesses are not good enough here: it names a text box after the
// frame around it and leaves a colour swatch without a name.

#include "content/reports.h"
#include "controls/accessibility.h"
#include "controls/drivelist.h"
#include "controls/folderlist.h"
#include "controls/graphicalbutton.h"
#include "controls/listbox.h"
#include "expectedreports.h"
#include "windows/main/form1.h"
#include "windows/results/form2.h"
#include "windows/selection/form3.h"

#include <QAccessible>
#include <QListWidget>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

// What one control has to report. For a combo box only the role is compared, so the name in its
// entry is never checked.
struct Spoken
{
    QAccessible::Role role;
    QString name;
};

using Expected = std::map<QString, Spoken>;

// Every control of a window, by object name; the toolkit's inner parts (a
// list's viewport and scroll bars) are left out.
QList<QWidget *> controlsOf(QWidget &window)
{
    QList<QWidget *> controls;
    // findChildren() goes down through every level, so controls inside a frame are listed beside
    // the frame itself.
    for (QWidget *child : window.findChildren<QWidget *>()) {
        // A widget without an object name is skipped here, so a control must have one to be
        // checked at all.
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_")))
            controls.append(child);
    }
    return controls;
}

// Compares in both directions: each control found must have an entry in the map, and the count at
// the end catches entries that no control matched. A failed check returns from this function only;
// the caller carries on, with the test already marked as failed.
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
    // Every name in seen was found in the map, so with unique object names equal counts mean that
    // no expected control is missing. The cast gives QCOMPARE the same type on both sides.
    QCOMPARE(seen.size(), static_cast<qsizetype>(expected.size()));
}

// The contrast ratio of two colours, from their relative luminance.
double contrast(const QColor &one, const QColor &other)
{
    // Colour channels run from 0 to 1 but are gamma-encoded, so each is made linear before the
    // weighted sum. The weights add up to 1, which puts black at 0 and white at 1.
    const auto luminance = [](const QColor &colour) {
        const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    // The 0.05 keeps the divisor above zero and sets the range: white on black gives 1.05 / 0.05 =
    // 21, equal colours give 1.
    const double a = luminance(one) + 0.05;
    const double b = luminance(other) + 0.05;
    // The lighter colour is always divided by the darker, so the order of the arguments does not
    // matter.
    return std::max(a, b) / std::min(a, b);
}

} // namespace

// Each test builds a window of its own, so focus and list contents do not carry over from one to
// the next. Only the installation in initTestCase() is shared.
class AccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot once, before all the others, so the installation is in place when the
    // first window is built.
    void initTestCase();
    void mainWindow();
    void selectionDialog();
    void resultsWindow();
    void statisticsReadAsLines();
    // Qt Test pairs the two by the _data suffix: this one fills the table, and
    // focusMarkStandsOut() then runs once per row.
    void focusMarkStandsOut_data();
    void focusMarkStandsOut();
};

void AccessibilityTest::initTestCase()
{
    accessibility::install();
}

void AccessibilityTest::mainWindow()
{
    Form1 window;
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
    form3 dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Reads the name of the first object related to the control as a label. Without such a
    // relation it returns an empty string, so the comparison fails instead of reading from an
    // empty list.
    const auto labelOf = [](QWidget *control) {
        const auto labels = QAccessible::queryAccessibleInterface(control)->relations(QAccessible::Label);
        return labels.isEmpty() ? QString() : labels.constFirst().first->text(QAccessible::Name);
    };
    // verifySpoken() does not compare the name of a combo box, so the label that introduces the
    // drive list is checked here.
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
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Fills the list directly, without a click or a test run in the window.
    showReport(*window.Stats, rptLevel3Box);

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(window.Stats);
    QVERIFY(list);
    QStringList names;
    // Asks the accessible children rather than the list items, so both the number of lines and
    // their order are compared as a screen reader gets them.
    for (int row = 0; row < list->childCount(); ++row)
        names << list->child(row)->text(QAccessible::Name);
    QCOMPARE(names, expected::report("rptLevel3Box"));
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
    Form1 window;
    window.show();
    // Waits for the window to be active, not merely exposed, because keyboard focus depends on it.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *control = window.findChild<GraphicalButton *>(button);
    QVERIFY(control);
    // If the button already had the focus, the first picture would contain the mark and the
    // comparison of the two would find nothing.
    QVERIFY(!control->hasFocus());
    const QImage before = control->grab().toImage();
    // The ground just left of the button, in the frame that holds it.
    const QPoint beside = control->geometry().topLeft() + QPoint(-3, control->height() / 2);
    // geometry() is in the parent's coordinates, so the parent is grabbed: a single pixel, three
    // to the left of the button and halfway down.
    const QColor ground = control->parentWidget()->grab(QRect(beside, QSize(1, 1))).toImage().pixelColor(0, 0);
    // Confirms that the face colour in the data row is the one really drawn, since the contrast is
    // measured against it below. Row 6 is near the top edge.
    QCOMPARE(before.pixelColor(before.rect().center().x(), 6), face);

    // Tabbed to, as a keyboard user reaches it.
    for (int tabs = 0; tabs < 12 && !control->hasFocus(); ++tabs)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The loop also ends after 12 presses without success, so reaching the button has to be
    // checked separately.
    QVERIFY(control->hasFocus());
    const QImage after = control->grab().toImage();
    // The pixels are compared by position, with the limits taken from the second picture, so both
    // must have the same size.
    QCOMPARE(after.size(), before.size());

    // The mark is whatever differs between the two pictures, with no assumption about its colour
    // or shape. The set allows a quick test of whether a neighbour belongs to it.
    std::set<std::pair<int, int>> mark;
    QRect bounds;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (after.pixel(x, y) != before.pixel(x, y)) {
                mark.emplace(x, y);
                // bounds starts as a null rectangle, and uniting that with the first pixel gives
                // just that pixel.
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    // A rectangle around the caption, not a speck: it spans most of the face.
    QVERIFY2(bounds.width() * 10 >= after.width() * 8 && bounds.height() * 10 >= after.height() * 6,
             qPrintable(QStringLiteral("the mark spans %1 x %2").arg(bounds.width()).arg(bounds.height())));
    // An outline one pixel wide has about 2 * (width + height) pixels, so this asks for a quarter
    // of it. With bounds of 100 x 30 that is 65 pixels: a dotted line passes, a few corner points
    // do not.
    QVERIFY(mark.size() >= std::size_t(bounds.width() + bounds.height()) / 2);

    // Starts at the highest ratio there can be, so any measured value can only lower it.
    double least = 21;
    for (const auto &[x, y] : mark) {
        const QColor colour = after.pixelColor(x, y);
        least = std::min({least, contrast(colour, face), contrast(colour, ground)});
        // Neighbours outside the button or within the mark are passed over; the rest are read from
        // the focused picture, which covers caption pixels that the mark touches.
        for (const QPoint next : {QPoint(x - 1, y), QPoint(x + 1, y), QPoint(x, y - 1), QPoint(x, y + 1)}) {
            if (after.rect().contains(next) && !mark.contains({next.x(), next.y()}))
                least = std::min(least, contrast(colour, after.pixelColor(next)));
        }
    }
    // Logged before the check, so the measured figure is on record for passing rows as well.
    qInfo("%s: the focus mark stands at %.2f:1 at least (face %s, ground %s)", qPrintable(button), least,
          qPrintable(face.name()), qPrintable(ground.name()));
    QVERIFY2(least >= 3.0, qPrintable(QStringLiteral("%1:1").arg(least, 0, 'f', 2)));
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
