// What a screen reader learns of every control: its role and its name. The
// toolkit's own guesses are not good enough here: it names a text box after the
// frame around it and leaves a colour swatch without a name.

#include "content/reports.h"
#include "controls/accessibility.h"
#include "controls/drivelist.h"
#include "controls/folderlist.h"
#include "controls/listbox.h"
#include "expectedreports.h"
#include "windows/main/form1.h"
#include "windows/results/form2.h"
#include "windows/selection/form3.h"

#include <QAccessible>
#include <QListWidget>
#include <QtTest>

#include <map>

namespace {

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
    Form1 window;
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

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
