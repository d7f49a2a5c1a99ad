// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// A row of a layout table, in twips, becomes a place in pixels: 15 twips to
// the pixel, and a figure between two pixels goes to the nearer one.

#include "controls/layout.h"

#include <QtTest>

class LayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void placeInPixels_data();
    void placeInPixels();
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

QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"
