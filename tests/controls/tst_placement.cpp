// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// A centred window's frame stands in the middle of the screen's available
// area: the first one of a run once it is framed, every later one before it
// is shown, by the frame the first one got.

#include "controls/placement.h"

#include "placement.h"
#include "trywait.h"

#include <QScreen>
#include <QWidget>
#include <QtTest>

class PlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void centredInArea_data();
    void centredInArea();
    void firstWindowPutRightOnceFramed();
    void laterWindowPlacedBeforeShown();
    void closedWindowCentredAgain();
};

void PlacementTest::centredInArea_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSizeF>("frame");
    QTest::addColumn<QPoint>("corner");

    // Worked out by hand.
    QTest::newRow("even gaps") << QRect(0, 0, 1280, 1024) << QSizeF(436, 298) << QPoint(422, 363);
    QTest::newRow("area beside a panel") << QRect(100, 30, 1180, 960) << QSizeF(430, 300) << QPoint(475, 360);
    QTest::newRow("odd gaps, halves rounded away from zero")
        << QRect(0, 0, 801, 600) << QSizeF(430, 275) << QPoint(186, 163);
    QTest::newRow("a frame of fractional pixels at a scale")
        << QRect(0, 0, 683, 384) << QSizeF(430.5, 300.5) << QPoint(126, 42);
    QTest::newRow("taller than the area: its title bar kept inside")
        << QRect(0, 20, 683, 364) << QSizeF(508, 461) << QPoint(88, 20);
    QTest::newRow("larger both ways: top-left corner first")
        << QRect(40, 20, 300, 200) << QSizeF(508, 461) << QPoint(40, 20);
}

void PlacementTest::centredInArea()
{
    QFETCH(QRect, area);
    QFETCH(QSizeF, frame);
    QFETCH(QPoint, corner);
    QCOMPARE(placement::centred(area, frame), corner);
}

namespace {

// A centred window of the dialog's client size.
class CentredWindow : public QWidget
{
public:
    CentredWindow()
        : centring(new placement::Centring(*this))
    {
        resize(426, 270);
    }

    placement::Centring *const centring;
};

[[nodiscard]] QRect area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

void PlacementTest::firstWindowPutRightOnceFramed()
{
    // Nothing is known of frames yet, and no main window is shown: the
    // window is placed as if it had none, then put right once framed.
    CentredWindow window;
    window.centring->place();
    QCOMPARE(window.pos(), area().topLeft() + QPoint((area().width() - 426) / 2, (area().height() - 270) / 2));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.frameGeometry() != window.geometry());
    QUILLMARK_TRY_COMPARE(placeOnScreen(window), QStringLiteral("centred"));
}

void PlacementTest::laterWindowPlacedBeforeShown()
{
    // The frame the first window got (the platform's, the same for every
    // window) places the next one before it is shown.
    CentredWindow first;
    first.centring->place();
    first.show();
    QVERIFY(QTest::qWaitForWindowExposed(&first));
    QUILLMARK_TRY_COMPARE(placeOnScreen(first), QStringLiteral("centred"));
    const QMargins frame(first.geometry().left() - first.frameGeometry().left(),
                         first.geometry().top() - first.frameGeometry().top(),
                         first.frameGeometry().right() - first.geometry().right(),
                         first.frameGeometry().bottom() - first.geometry().bottom());

    CentredWindow later;
    later.resize(502, 434);
    later.centring->place();
    const QSize framed = QSize(502, 434).grownBy(frame);
    const QPoint corner =
        area().topLeft()
        + QPoint(qRound((area().width() - framed.width()) / 2.0), qRound((area().height() - framed.height()) / 2.0));
    QCOMPARE(later.pos(), corner);
    later.show();
    QVERIFY(QTest::qWaitForWindowExposed(&later));
    QCOMPARE(later.frameGeometry().topLeft(), corner);
    QCOMPARE(placeOnScreen(later), QStringLiteral("centred"));
}

void PlacementTest::closedWindowCentredAgain()
{
    // A window the user moved and then closed is centred again when it is
    // placed afresh, by its frame, before it is shown.
    CentredWindow window;
    window.centring->place();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QUILLMARK_TRY_COMPARE(placeOnScreen(window), QStringLiteral("centred"));
    const QPoint centre = window.frameGeometry().topLeft();
    window.move(centre + QPoint(-120, 70));
    QUILLMARK_TRY_VERIFY(placeOnScreen(window) != QStringLiteral("centred"));
    window.close();

    window.centring->place();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.frameGeometry().topLeft(), centre);
    QCOMPARE(placeOnScreen(window), QStringLiteral("centred"));
}

QTEST_MAIN(PlacementTest)
#include "tst_placement.moc"
