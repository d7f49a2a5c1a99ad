// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// How colours read against one another: the contrast ratio, and the text
// colours picked where a text would not read on its ground.

#include "controls/colours.h"

#include <QtTest>

#include <cmath>

class ColoursTest : public QObject
{
    Q_OBJECT

private slots:
    void contrastRatio_data();
    void contrastRatio();
    void legibleOn_data();
    void legibleOn();
    void legibleGreyOn_data();
    void legibleGreyOn();
};

void ColoursTest::contrastRatio_data()
{
    QTest::addColumn<QColor>("one");
    QTest::addColumn<QColor>("other");
    QTest::addColumn<double>("ratio");

    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("white on black, the same") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("a colour on itself") << QColor(0x12, 0x80, 0xC0) << QColor(0x12, 0x80, 0xC0) << 1.0;
    QTest::newRow("#777777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.478;
    QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.542;
    QTest::newRow("pure green on black") << QColor(0x00, 0xFF, 0x00) << QColor(Qt::black) << 15.3;
}

void ColoursTest::contrastRatio()
{
    QFETCH(QColor, one);
    QFETCH(QColor, other);
    QFETCH(double, ratio);
    QVERIFY2(std::abs(colours::contrastRatio(one, other) - ratio) < 0.01,
             qPrintable(QString::number(colours::contrastRatio(one, other))));
}

void ColoursTest::legibleOn_data()
{
    QTest::addColumn<QColor>("ground");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("shown");

    QTest::newRow("black on white reads") << QColor(Qt::white) << QColor(Qt::black) << QColor(Qt::black);
    QTest::newRow("#767676 on white reads")
        << QColor(Qt::white) << QColor(0x76, 0x76, 0x76) << QColor(0x76, 0x76, 0x76);
    QTest::newRow("#777777 on white, just short") << QColor(Qt::white) << QColor(0x77, 0x77, 0x77) << QColor(Qt::black);
    QTest::newRow("#777777 on black reads")
        << QColor(Qt::black) << QColor(0x77, 0x77, 0x77) << QColor(0x77, 0x77, 0x77);
    QTest::newRow("white on yellow") << QColor(0xFF, 0xFF, 0x00) << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("black on dark blue") << QColor(0x00, 0x00, 0x80) << QColor(Qt::black) << QColor(Qt::white);
}

void ColoursTest::legibleOn()
{
    QFETCH(QColor, ground);
    QFETCH(QColor, text);
    QFETCH(QColor, shown);
    QCOMPARE(colours::legibleOn(ground, text), shown);
}

void ColoursTest::legibleGreyOn_data()
{
    QTest::addColumn<QColor>("ground");
    QTest::addColumn<QColor>("grey");
    QTest::addColumn<bool>("kept");

    // The disabled list's ground under the default light palette, and its grey.
    QTest::newRow("#6e6e6e on #efefef, short") << QColor(0xEF, 0xEF, 0xEF) << QColor(0x6E, 0x6E, 0x6E) << false;
    QTest::newRow("#555555 on #efefef reads") << QColor(0xEF, 0xEF, 0xEF) << QColor(0x55, 0x55, 0x55) << true;
    QTest::newRow("#606060 on black, short") << QColor(Qt::black) << QColor(0x60, 0x60, 0x60) << false;
}

// Greyed text that would not read is made only as much darker (or lighter)
// as it must be, so that it still looks greyed: a grey of 4.65:1 or more, of
// which the next level back towards the original falls short.
void ColoursTest::legibleGreyOn()
{
    QFETCH(QColor, ground);
    QFETCH(QColor, grey);
    QFETCH(bool, kept);

    const QColor shown = colours::legibleGreyOn(ground, grey);
    if (kept) {
        QCOMPARE(shown, grey);
        return;
    }
    QCOMPARE(shown.green(), shown.red());
    QCOMPARE(shown.blue(), shown.red());
    QVERIFY2(colours::contrastRatio(shown, ground) >= 4.65, qPrintable(shown.name()));
    QVERIFY2(shown != QColor(Qt::black) && shown != QColor(Qt::white), qPrintable(shown.name()));
    const int back = shown.red() < grey.red() ? 1 : -1;
    const QColor levelBack(shown.red() + back, shown.red() + back, shown.red() + back);
    QVERIFY2(colours::contrastRatio(levelBack, ground) < 4.65, qPrintable(shown.name()));
}

QTEST_MAIN(ColoursTest)
#include "tst_colours.moc"
