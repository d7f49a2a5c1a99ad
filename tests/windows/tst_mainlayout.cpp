// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/graphicalbutton.h"
#include "controls/listbox.h"
#include "controls/picturebox.h"
#include "drawnface.h"
#include "otherwindows.h"
#include "windows/main/form1.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QtTest>

namespace {

QString captionOf(const QWidget *control)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *frame = qobject_cast<const QGroupBox *>(control))
        return frame->title();
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    return {};
}

// Whether the layout's "Arial" gets Arial itself or a face made to its
// metrics, such as Liberation Sans (fonts-liberation).
bool inArialsMetrics(const QFont &font)
{
    return quillmark::test::arialsMetrics().contains(QFontInfo(font).family());
}

} // namespace

class MainLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void controls_data();
    void controls();
    void stacking_data();
    void stacking();
    void colours_data();
    void colours();
    void framesSetTheirCaptionIntoTheTopLine_data();
    void framesSetTheirCaptionIntoTheTopLine();
    void legendCaptionAtTheTopLeft();
    void tabOrder();
    void statsTakesNoClickAndNoFocus();
    void statsShowsAWholeReport();
    void enterAndEscapePressNoButton();
    void openedAtOnceAsShownLater();

private:
    OtherWindows m_others;
    std::unique_ptr<Form1> m_window;
};

void MainLayoutTest::init()
{
    m_window = std::make_unique<Form1>(m_others);
}

void MainLayoutTest::cleanup()
{
    m_window.reset();
}

void MainLayoutTest::window()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("H.248 TestSuite Quillmark"));
    // The restored client area: 4680 by 3195 twips.
    QCOMPARE(m_window->size(), QSize(312, 213));

    m_window->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_window->isMaximized());
    QCOMPARE(m_window->Stats->count(), 0);
    QVERIFY(!m_window->imgShow->hasPicture());
}

// Places in pixels of the window's client area, worked out by hand from the
// twips of each control and of the frames that hold it (15 twips a pixel).
void MainLayoutTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");

    QTest::newRow("Stats") << "Stats" << QRect(40, 528, 193, 200) << "" << 8.25 << false;
    QTest::newRow("frmCtrlPannel") << "frmCtrlPannel" << QRect(16, 16, 257, 809) << "Control Pannel:" << 12.0 << true;
    QTest::newRow("imgShow") << "imgShow" << QRect(280, 8, 801, 817) << "" << 0.0 << false;
    QTest::newRow("cmdLoad(0)") << "cmdLoad(0)" << QRect(64, 288, 153, 41) << "Load Test Suite" << 12.0 << true;
    QTest::newRow("Command1(0)") << "Command1(0)" << QRect(64, 768, 153, 41) << "Quit" << 12.0 << true;
    QTest::newRow("Frame1") << "Frame1" << QRect(24, 256, 233, 209) << "Action:" << 12.0 << true;
    QTest::newRow("Command3") << "Command3" << QRect(64, 352, 153, 41) << "Run Tests" << 12.0 << true;
    QTest::newRow("Command2") << "Command2" << QRect(64, 408, 153, 41) << "Show Stats" << 12.0 << true;
    QTest::newRow("Frame2") << "Frame2" << QRect(32, 496, 217, 257) << "Stats:" << 12.0 << true;
    QTest::newRow("lblLegend") << "lblLegend" << QRect(32, 48, 225, 177) << "Legend:" << 12.0 << true;
    QTest::newRow("Text1(0)") << "Text1(0)" << QRect(80, 72, 129, 19) << "Level 1 Container" << 8.25 << true;
    QTest::newRow("Text1(6)") << "Text1(6)" << QRect(80, 96, 129, 19) << "Level 2 Container" << 8.25 << true;
    QTest::newRow("Text1(5)") << "Text1(5)" << QRect(80, 120, 129, 19) << "Level 3 Container" << 8.25 << true;
    QTest::newRow("Text1(4)") << "Text1(4)" << QRect(80, 144, 129, 19) << "Failed Test Case" << 8.25 << true;
    QTest::newRow("Text1(3)") << "Text1(3)" << QRect(80, 168, 129, 19) << "Inconclusive Test Case" << 8.25 << true;
    QTest::newRow("Text1(2)") << "Text1(2)" << QRect(80, 192, 129, 19) << "Passed Test Case" << 8.25 << true;
    QTest::newRow("Label1(0)") << "Label1(0)" << QRect(40, 72, 25, 17) << "" << 0.0 << false;
    QTest::newRow("Label1(4)") << "Label1(4)" << QRect(40, 96, 25, 17) << "" << 0.0 << false;
    QTest::newRow("Label1(3)") << "Label1(3)" << QRect(40, 120, 25, 17) << "" << 0.0 << false;
    QTest::newRow("Label1(2)") << "Label1(2)" << QRect(40, 144, 25, 17) << "" << 0.0 << false;
    QTest::newRow("Label1(1)") << "Label1(1)" << QRect(40, 168, 25, 17) << "" << 0.0 << false;
    QTest::newRow("Label1(5)") << "Label1(5)" << QRect(40, 192, 25, 17) << "" << 0.0 << false;
}

void MainLayoutTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    QFETCH(double, points);
    QFETCH(bool, bold);

    auto *control = m_window->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(QRect(control->mapTo(m_window.get(), QPoint(0, 0)), control->size()), place);
    QCOMPARE(captionOf(control), caption);
    if (points > 0) {
        QCOMPARE(control->font().family(), QStringLiteral("Arial"));
        QCOMPARE(control->font().pointSizeF(), points);
        QCOMPARE(control->font().bold(), bold);
        QUILLMARK_VERIFY_DRAWN_FACE(control, QStringLiteral("Arial"), points, bold);
    }
}

// Which control a click at a point of the window reaches where controls of
// different containers overlap.
void MainLayoutTest::stacking_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("control");

    QTest::newRow("the list over the Stats frame") << QPoint(100, 600) << "Stats";
    QTest::newRow("Load Test Suite over the Action frame") << QPoint(100, 300) << "cmdLoad(0)";
    QTest::newRow("Run Tests inside the Action frame") << QPoint(100, 370) << "Command3";
    QTest::newRow("a swatch over the legend") << QPoint(50, 80) << "Label1(0)";
    QTest::newRow("a text box over the legend") << QPoint(150, 200) << "Text1(2)";
    QTest::newRow("the legend's ground") << QPoint(240, 215) << "lblLegend";
    QTest::newRow("the picture area") << QPoint(600, 400) << "imgShow";
}

void MainLayoutTest::stacking()
{
    QFETCH(QPoint, point);
    QFETCH(QString, control);

    m_window->resize(1100, 840);
    QWidget *hit = m_window->childAt(point);
    while (hit && hit->objectName().isEmpty())
        hit = hit->parentWidget();
    QVERIFY(hit);
    QCOMPARE(hit->objectName(), control);
}

void MainLayoutTest::colours_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QColor>("colour");

    // Inside each button's edge, clear of its caption.
    QTest::newRow("Load Test Suite") << QPoint(68, 292) << QColor(QRgb(0xFFFF00));
    QTest::newRow("Run Tests") << QPoint(68, 356) << QColor(QRgb(0x00C000));
    QTest::newRow("Show Stats") << QPoint(212, 444) << QColor(QRgb(0xFF80FF));
    QTest::newRow("Quit") << QPoint(68, 772) << QColor(QRgb(0xFF0000));
    QTest::newRow("swatch of Level 1 Container") << QPoint(52, 80) << QColor(QRgb(0x000000));
    QTest::newRow("swatch of Level 2 Container") << QPoint(52, 104) << QColor(QRgb(0xFFFF00));
    QTest::newRow("swatch of Level 3 Container") << QPoint(52, 128) << QColor(QRgb(0x00FFFF));
    QTest::newRow("swatch of Failed Test Case") << QPoint(52, 152) << QColor(QRgb(0xFF0000));
    QTest::newRow("swatch of Inconclusive Test Case") << QPoint(52, 176) << QColor(QRgb(0xC000C0));
    QTest::newRow("swatch of Passed Test Case") << QPoint(52, 200) << QColor(QRgb(0x00FF00));
    QTest::newRow("legend ground") << QPoint(240, 215) << QColor(QRgb(0xFFFFFF));
}

void MainLayoutTest::colours()
{
    QFETCH(QPoint, point);
    QFETCH(QColor, colour);

    m_window->resize(1100, 840);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QImage grab = m_window->grab().toImage();
    QCOMPARE(grab.pixelColor(point * grab.devicePixelRatio()), colour);
}

void MainLayoutTest::framesSetTheirCaptionIntoTheTopLine_data()
{
    QTest::addColumn<QString>("frame");

    QTest::newRow("Control Pannel:") << "frmCtrlPannel";
    QTest::newRow("Action:") << "Frame1";
    QTest::newRow("Stats:") << "Frame2";
}

// What a person sees of a captioned frame: a line runs around it, the caption
// stands at the left of the top line, which runs through the middle of it and
// breaks around it, and nothing of the frame shows above that line beside the
// caption.
void MainLayoutTest::framesSetTheirCaptionIntoTheTopLine()
{
    QFETCH(QString, frame);

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *box = m_window->findChild<QGroupBox *>(frame);
    QVERIFY(box);
    const QImage grab = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(grab.size(), box->size());
    const int width = grab.width();
    const int height = grab.height();
    const QRgb ground = box->palette().color(QPalette::Window).rgb();
    const QRgb text = box->palette().color(QPalette::WindowText).rgb();
    const auto isInk = [&grab, ground](int x, int y) { return grab.pixel(x, y) != ground; };
    const auto isDark = [&grab, ground](int x, int y) { return qGray(grab.pixel(x, y)) < qGray(ground); };

    // The top line: the first row that is dark for most of its width.
    int line = -1;
    for (int y = 0; y < height / 3 && line < 0; ++y) {
        int dark = 0;
        for (int x = 0; x < width; ++x)
            dark += isDark(x, y);
        if (dark > width / 2)
            line = y;
    }
    QVERIFY2(line > 0, "no top line");
    // The sides and the bottom: a dark line within two pixels of each edge.
    const auto darkColumn = [&](int x) {
        int dark = 0;
        for (int y = line; y < height; ++y)
            dark += isDark(x, y);
        return dark * 10 >= (height - line) * 9;
    };
    const auto darkRow = [&](int y) {
        int dark = 0;
        for (int x = 0; x < width; ++x)
            dark += isDark(x, y);
        return dark * 10 >= width * 9;
    };
    QVERIFY(darkColumn(0) || darkColumn(1) || darkColumn(2));
    QVERIFY(darkColumn(width - 1) || darkColumn(width - 2) || darkColumn(width - 3));
    QVERIFY(darkRow(height - 1) || darkRow(height - 2) || darkRow(height - 3));

    // Everything above the top line is the caption: it starts a little in
    // from the corner and is as wide as the caption's text in ink, whatever
    // the face's side bearings.
    QRect above;
    int textPixels = 0;
    for (int y = 0; y < line; ++y) {
        for (int x = 0; x < width; ++x) {
            if (isInk(x, y))
                above |= QRect(x, y, 1, 1);
            textPixels += grab.pixel(x, y) == text;
        }
    }
    QVERIFY2(!above.isEmpty(), "nothing above the top line");
    const QFontMetrics metrics = box->fontMetrics();
    QVERIFY2(above.left() > 2 && above.left() < width / 4, qPrintable(QString::number(above.left())));
    const int inked = metrics.tightBoundingRect(box->title()).width();
    QVERIFY2(qAbs(above.width() - inked) <= 3,
             qPrintable(QStringLiteral("%1 pixels wide, the caption %2").arg(above.width()).arg(inked)));
    QVERIFY(textPixels > 10);

    // The caption reaches below the line as well as above it...
    int below = 0;
    for (int y = line + 2; y < line + metrics.height() / 2 && y < height; ++y) {
        for (int x = above.left(); x <= above.right(); ++x)
            below += grab.pixel(x, y) == text;
    }
    QVERIFY2(below > 10, "the caption stands above the line, not on it");
    // ...and the line breaks on either side of it rather than running through.
    const auto groundNear = [&](int from, int step) {
        for (int x = from; x >= 0 && x < width && qAbs(x - from) <= 4; x += step) {
            if (!isInk(x, line))
                return true;
        }
        return false;
    };
    QVERIFY2(groundNear(above.left() - 1, -1), "the line runs into the caption from the left");
    QVERIFY2(groundNear(above.right() + 1, 1), "the line runs into the caption from the right");
    QVERIFY(isDark(above.left() - 6, line));
    QVERIFY(isDark(above.right() + 6, line));
}

// "Legend:" reads at the top left of the white legend, above its first row of
// swatches (360 twips, 24 pixels, below the legend's top edge).
void MainLayoutTest::legendCaptionAtTheTopLeft()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QLabel *const legend = m_window->lblLegend;
    const QImage grab = legend->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb white = 0xffffffff;
    QRect ink;
    for (int y = 0; y < grab.height(); ++y) {
        for (int x = 0; x < grab.width(); ++x) {
            if (grab.pixel(x, y) != white)
                ink |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY2(!ink.isEmpty(), "no caption");
    QVERIFY2(ink.left() < 8 && ink.top() < 8 && ink.bottom() < 24,
             qPrintable(QStringLiteral("the caption spans %1,%2 to %3,%4")
                            .arg(ink.left())
                            .arg(ink.top())
                            .arg(ink.right())
                            .arg(ink.bottom())));
    QVERIFY(qAbs(ink.width() - legend->fontMetrics().horizontalAdvance(legend->text())) <= 3);
}

void MainLayoutTest::tabOrder()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

    const QStringList expected{"Text1(0)",    "Text1(2)",   "Text1(3)", "Text1(4)", "Text1(5)", "Text1(6)",
                               "Command1(0)", "cmdLoad(0)", "Command2", "Command3", "Text1(0)"};
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (qsizetype stop = 1; stop < expected.size(); ++stop) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);
}

void MainLayoutTest::statsTakesNoClickAndNoFocus()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->Stats->addItems({"first line", "second line"});

    QTest::mouseClick(m_window->Stats->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    QVERIFY(m_window->Stats->selectedItems().isEmpty());
    QVERIFY(!m_window->Stats->hasFocus());
    QCOMPARE(m_window->Stats->currentRow(), -1);
}

// The list is disabled, so it cannot be scrolled: every line of a report must
// fit its height, in Arial's metrics, for which the layout is made.
void MainLayoutTest::statsShowsAWholeReport()
{
    if (!inArialsMetrics(m_window->Stats->font())) {
        const QString face = QFontInfo(m_window->Stats->font()).family();
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL(
                qPrintable(QStringLiteral("Arial is drawn in %1; CI needs its metrics (fonts-liberation)").arg(face)));
        QSKIP(qPrintable(
            QStringLiteral("Arial is drawn in %1, not in its metrics: fonts-liberation is not installed").arg(face)));
    }
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    for (int line = 1; line <= 15; ++line)
        m_window->Stats->addItem(QStringLiteral("Passed Test Cases          = %1").arg(line));

    const QRect viewport = m_window->Stats->viewport()->rect();
    QVERIFY(viewport.contains(m_window->Stats->visualItemRect(m_window->Stats->item(0))));
    QVERIFY(viewport.contains(m_window->Stats->visualItemRect(m_window->Stats->item(14))));
    QVERIFY(!m_window->Stats->verticalScrollBar()->isVisible());
    QVERIFY(!m_window->Stats->horizontalScrollBar()->isVisible());
}

void MainLayoutTest::enterAndEscapePressNoButton()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QPushButton *button : m_window->findChildren<QPushButton *>()) {
        QVERIFY(!button->isDefault());
        spies.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
    }
    QCOMPARE(spies.size(), 4u);

    QTest::keyClick(m_window->Text1[0], Qt::Key_Return);
    QTest::keyClick(m_window->Text1[0], Qt::Key_Escape);
    for (const auto &spy : spies)
        QCOMPARE(spy->count(), 0);
}

// The application makes the main window on screen and builds the controls
// into it; it must come up exactly as a window built first and shown after.
void MainLayoutTest::openedAtOnceAsShownLater()
{
    // A steady text cursor, so that both windows show it alike however long
    // each takes to come up.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    Form1 opened(m_others, Form::Opening::Maximized);
    QVERIFY(opened.isVisible());
    QVERIFY(opened.isMaximized());
    m_window->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&opened));
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    const QWidgetList controls = opened.findChildren<QWidget *>();
    const QWidgetList expected = m_window->findChildren<QWidget *>();
    QCOMPARE(controls.size(), expected.size());
    for (qsizetype i = 0; i < controls.size(); ++i) {
        QCOMPARE(controls[i]->objectName(), expected[i]->objectName());
        QCOMPARE(controls[i]->geometry(), expected[i]->geometry());
        QCOMPARE(controls[i]->isVisible(), expected[i]->isVisible());
    }
    QVERIFY(opened.Text1[0]->isVisible());

    // Each window is seen while it is the active one, its focus in the legend.
    opened.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&opened));
    QCOMPARE(QApplication::focusWidget(), opened.Text1[0]);
    const QImage look = opened.grab().toImage();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QCOMPARE(QApplication::focusWidget(), m_window->Text1[0]);
    QCOMPARE(m_window->grab().toImage(), look);
}

QTEST_MAIN(MainLayoutTest)
#include "tst_mainlayout.moc"
