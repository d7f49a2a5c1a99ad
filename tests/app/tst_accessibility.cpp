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
#include "picture/pictureloader.h"
#include "viewfixtures.h"
#include "windows/main/form1.h"
#include "windows/results/form2.h"
#include "windows/selection/form3.h"

#include <QAccessible>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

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
    void pictureGestures_data();
    void pictureGestures();
    void resultsPictureHasNoGesture();
    void picturesSayWhatTheyShow_data();
    void picturesSayWhatTheyShow();
    void nothingIsDoneBehindAModalBox();
    void focusMarkStandsOut_data();
    void focusMarkStandsOut();
    void actionsAreAnnounced_data();
    void actionsAreAnnounced();

private:
    QTemporaryDir m_views;
};

void AccessibilityTest::initTestCase()
{
    accessibility::install();
    QVERIFY(m_views.isValid());
    for (const char *name : {"structView.bmp", "ranCases.bmp", "zoomInBox.bmp", "dynaTable.bmp"})
        QVERIFY(writeView(m_views.filePath(QLatin1String(name)), Qt::darkCyan));
    QVERIFY(QDir::setCurrent(m_views.path()));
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
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList seen;
    connect(window.imgShow, &PictureBox::clicked, &window, [&seen] { seen.append("click"); });
    connect(window.imgShow, &PictureBox::doubleClicked, &window, [&seen] { seen.append("double-click"); });

    QAccessibleActionInterface *actions = actionsOf(window.imgShow);
    QVERIFY(actions);
    // Nothing else: the picture takes no focus, so it offers no focus action.
    QCOMPARE(actions->actionNames(), QStringList({"Zoom into the level 3 box", "Open the test case results"}));
    actions->doAction(action);
    QCOMPARE(seen, QStringList());
    QTRY_COMPARE(seen, gestures);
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
    Form1 main;
    Form2 table;
    PictureBox *picture = results ? table.imgTable.data() : main.imgShow;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(picture);
    QCOMPARE(accessible->text(QAccessible::Name),
             results ? QStringLiteral("Test case results table") : QStringLiteral("Test suite view picture"));
    QVERIFY(!accessible->text(QAccessible::Description).contains(QLatin1String("level 3"), Qt::CaseInsensitive));

    showView(*picture, view);
    QCOMPARE(accessible->text(QAccessible::Description), description);

    QVERIFY(QFile::rename(QLatin1String(fileName(view)), QStringLiteral("away.bmp")));
    const auto restore =
        qScopeGuard([view] { QFile::rename(QStringLiteral("away.bmp"), QLatin1String(fileName(view))); });
    QVERIFY_THROWS_EXCEPTION(PictureError, showView(*picture, view));
    QCOMPARE(accessible->text(QAccessible::Description), description);
}

// While an application-modal box is up, an assistive tool is refused every
// action on the windows behind it, as a click there is; the box's own button
// still takes its press.
void AccessibilityTest::nothingIsDoneBehindAModalBox()
{
    Form1 window;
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
    QTimer::singleShot(0, &box, [&] {
        QTRY_COMPARE(QApplication::activeModalWidget(), &box);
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
    QTimer::singleShot(20000, &box, &QMessageBox::reject);
    QCOMPARE(box.exec(), int(QMessageBox::Ok));

    QCOMPARE(seenWhileUp, QStringList());
    QVERIFY(!pressedDown);
    QCOMPARE(window.focusWidget(), focusBefore);
    QCOMPARE(seen, QStringList());

    // With the box gone, the same actions are done again.
    actionsOf(window.imgShow)->doAction(QStringLiteral("Zoom into the level 3 box"));
    actionsOf(window.Command2)->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(seen, QStringList({"click", "Show Stats"}));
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
    Form1 window;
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
        QTRY_COMPARE(announced(window), told);
    }
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
