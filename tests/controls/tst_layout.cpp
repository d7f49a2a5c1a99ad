// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// A row of a layout table, in twips, becomes a place in pixels: 15 twips to
// the pixel, and a figure between two pixels goes to the nearer one. A
// control's text is kept legible on its ground, and only its own.

#include "trywait.h"

#include "controls/layout.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <algorithm>

class LayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void placeInPixels_data();
    void placeInPixels();
    void aSheetsCorrectionStaysWithItsControl();
};

void LayoutTest::placeInPixels_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QRect>("pixels");

    // Worked out by hand: 8 twips are 0.53 pixels, 22 are 1.47, 1000 are
    // 66.67 and 1007 are 67.13.
    QTest::newRow("just past and short of a half") << 8 << 22 << 1000 << 1007 << QRect(1, 1, 67, 67);
    QTest::newRow("just short of and past a half") << 7 << 23 << 29 << 14 << QRect(0, 2, 2, 1);
    QTest::newRow("whole pixels") << 4200 << 120 << 12015 << 12255 << QRect(280, 8, 801, 817);
    QTest::newRow("a pixel less one twip") << 14 << 29 << 1 << 16 << QRect(1, 2, 0, 1);
    QTest::newRow("left of and above the container") << -8 << -22 << 300 << 300 << QRect(-1, -1, 20, 20);
}

void LayoutTest::placeInPixels()
{
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QRect, pixels);

    QWidget container;
    container.resize(1200, 1000);
    const QWidget *control = layout::place<QWidget>(&container, {"control", {left, top, width, height}});
    QCOMPARE(control->geometry(), pixels);
}

namespace {

// The lightest and the darkest grey level that an image shows.
std::pair<int, int> levels(const QImage &image)
{
    int lightest = 0;
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int level = qGray(image.pixel(x, y));
            lightest = std::max(lightest, level);
            darkest = std::min(darkest, level);
        }
    }
    return {lightest, darkest};
}

} // namespace

// Under a sheet that makes all text white, a white label's caption turns
// black; a text box inside it, whose sheet gives it a dark ground, keeps its
// white text. Neither has a name, so nothing but the control itself can tell
// the label's correction where it belongs.
void LayoutTest::aSheetsCorrectionStaysWithItsControl()
{
    qApp->setStyleSheet(QStringLiteral("* { color: white; } QLineEdit { background-color: black; }"));
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    QLabel label(QStringLiteral("Legend:"));
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label.resize(200, 100);
    label.setAutoFillBackground(true);
    QPalette white = label.palette();
    white.setColor(QPalette::Window, Qt::white);
    label.setPalette(white);
    layout::keepLegible(&label, {{QPalette::Window, QPalette::WindowText}});
    auto *box = new QLineEdit(QStringLiteral("Level 1 Container"), &label);
    box->setGeometry(10, 50, 180, 30);
    layout::keepLegible(box, {{QPalette::Base, QPalette::Text}});
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));

    const QRect caption(0, 0, 200, 40);
    // The correction comes a moment after the sheet.
    QUILLMARK_TRY_VERIFY2(levels(label.grab(caption).toImage()).second <= 0x10, "the caption is not drawn dark");
    const auto [lightest, darkest] = levels(box->grab(box->rect().adjusted(3, 3, -3, -3)).toImage());
    QVERIFY2(darkest <= 0x10, "the text box's ground");
    QVERIFY2(lightest >= 0xF0, qPrintable(QStringLiteral("its text's lightest level: %1").arg(lightest)));
}

QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"
