// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/picturebox.h"
#include "fixturecolours.h"
#include "trywait.h"

#include <QApplication>
#include <QMouseEvent>
#include <QtTest>

namespace {

// 9 x 7 pixels: red above left, green above right, blue below left, yellow
// below right; the left quadrants are 4 wide, the top ones 3 high.
QImage quadrants()
{
    QImage image(9, 7, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, y < 3 ? (x < 4 ? Red : Green) : (x < 4 ? Blue : Yellow));
    return image;
}

// A window of a known ground colour with the control in it.
struct Window
{
    QWidget ground;
    PictureBox *box = new PictureBox(&ground);

    Window()
    {
        QPalette palette = ground.palette();
        palette.setColor(QPalette::Window, QColor(Cyan));
        ground.setPalette(palette);
        ground.setAutoFillBackground(true);
        ground.resize(300, 250);
        box->setGeometry(20, 30, 201, 151);
    }
};

} // namespace

class PictureBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void withoutAPictureTheGroundShows();
    void stretchesEachAxisToItsOwnSize();
    void clicksAndDoubleClicks_data();
    void clicksAndDoubleClicks();
    void doubleClickThroughTheWindowSystem();
};

void PictureBoxTest::withoutAPictureTheGroundShows()
{
    Window window;
    const QImage shot = window.ground.grab().toImage();
    for (const QPoint point : {QPoint(20, 30), QPoint(120, 100), QPoint(220, 180)})
        QCOMPARE(shot.pixel(point), Cyan);
}

// The whole control shows the picture, right way up and not mirrored, with
// no border and nothing of the ground showing at its edges.
void PictureBoxTest::stretchesEachAxisToItsOwnSize()
{
    Window window;
    window.box->setPicture(quadrants());
    const QImage shot = window.ground.grab().toImage();

    // Inside the control, 201 x 151 at (20, 30): its corners, and points well
    // inside each quadrant (the left ones 4/9 of the width, the top 3/7).
    QCOMPARE(shot.pixel(20, 30), Red);
    QCOMPARE(shot.pixel(220, 30), Green);
    QCOMPARE(shot.pixel(20, 180), Blue);
    QCOMPARE(shot.pixel(220, 180), Yellow);
    QCOMPARE(shot.pixel(20 + 70, 30 + 45), Red);
    QCOMPARE(shot.pixel(20 + 150, 30 + 45), Green);
    QCOMPARE(shot.pixel(20 + 70, 30 + 110), Blue);
    QCOMPARE(shot.pixel(20 + 150, 30 + 110), Yellow);
    // Just outside it, the ground.
    QCOMPARE(shot.pixel(19, 30), Cyan);
    QCOMPARE(shot.pixel(221, 180), Cyan);
    QCOMPARE(shot.pixel(20, 29), Cyan);
    QCOMPARE(shot.pixel(220, 181), Cyan);
    // The control itself keeps its place and size.
    QCOMPARE(window.box->geometry(), QRect(20, 30, 201, 151));

    // A new picture replaces the old one entirely.
    QImage blue(3, 2, QImage::Format_RGB32);
    blue.fill(Blue);
    window.box->setPicture(blue);
    const QImage again = window.ground.grab().toImage();
    QCOMPARE(again.pixel(20, 30), Blue);
    QCOMPARE(again.pixel(220, 180), Blue);
}

void PictureBoxTest::clicksAndDoubleClicks_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QStringList>("signals_");

    // p: press, r: release, d: the second press of a double-click; o: a
    // release outside the control; R: the right button pressed and released.
    QTest::newRow("click") << "pr" << QStringList{"Click"};
    QTest::newRow("double-click") << "prdr" << QStringList{"Click", "DblClick"};
    QTest::newRow("two clicks") << "prpr" << QStringList{"Click", "Click"};
    QTest::newRow("two double-clicks") << "prdrprdr" << QStringList{"Click", "DblClick", "Click", "DblClick"};
    QTest::newRow("released outside") << "po" << QStringList{};
    QTest::newRow("press alone") << "p" << QStringList{};
    QTest::newRow("right button") << "R" << QStringList{};
}

void PictureBoxTest::clicksAndDoubleClicks()
{
    QFETCH(QString, events);
    QFETCH(QStringList, signals_);

    PictureBox box;
    box.resize(100, 80);
    QStringList seen;
    connect(&box, &PictureBox::clicked, &box, [&seen] { seen << "Click"; });
    connect(&box, &PictureBox::doubleClicked, &box, [&seen] { seen << "DblClick"; });

    const auto send = [&box](QEvent::Type type, Qt::MouseButton button, QPointF at) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, box.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&box, &event);
    };
    const QPointF inside(50, 40);
    for (const QChar step : events) {
        switch (step.toLatin1()) {
        case 'p':
            send(QEvent::MouseButtonPress, Qt::LeftButton, inside);
            break;
        case 'r':
            send(QEvent::MouseButtonRelease, Qt::LeftButton, inside);
            break;
        case 'd':
            send(QEvent::MouseButtonDblClick, Qt::LeftButton, inside);
            break;
        case 'o':
            send(QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(150, 40));
            break;
        case 'R':
            send(QEvent::MouseButtonPress, Qt::RightButton, inside);
            send(QEvent::MouseButtonRelease, Qt::RightButton, inside);
            break;
        }
    }
    QCOMPARE(seen, signals_);
}

// The same through the window system layer, which makes the double-click
// event from two presses itself.
void PictureBoxTest::doubleClickThroughTheWindowSystem()
{
    Window window;
    window.ground.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.ground));
    QStringList seen;
    connect(window.box, &PictureBox::clicked, window.box, [&seen] { seen << "Click"; });
    connect(window.box, &PictureBox::doubleClicked, window.box, [&seen] { seen << "DblClick"; });

    QWindow *handle = window.ground.windowHandle();
    QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(100, 100));
    QUILLMARK_TRY_COMPARE(seen, (QStringList{"Click", "DblClick"}));
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(100, 100), 1000);
    QUILLMARK_TRY_COMPARE(seen, (QStringList{"Click", "DblClick", "Click"}));
}

QTEST_MAIN(PictureBoxTest)
#include "tst_picturebox.moc"
