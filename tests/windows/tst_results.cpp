// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/windows.h"
#include "controls/listbox.h"
#include "controls/picturebox.h"
#include "expectedreports.h"
#include "placement.h"
#include "scenariorun.h"
#include "trywait.h"
#include "viewfixtures.h"
#include "windows/main/form1.h"
#include "windows/results/form2.h"

#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QColor ZoomInBoxColour(0x20, 0x40, 0xC0);
const QColor DynaTableColour(0x80, 0x60, 0x20);

int visibleResultWindows()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return int(std::count_if(windows.begin(), windows.end(), [](const QWidget *widget) {
        return qobject_cast<const Form2 *>(widget) && widget->isVisible();
    }));
}

// A double-click on the picture area as the window system delivers it: press,
// release, press, release, the second press reported as a double-click.
void doubleClickPicture()
{
    Form1 &main = app::Form1();
    QTest::mouseDClick(main.windowHandle(), Qt::LeftButton, {}, main.imgShow->mapTo(&main, QPoint(100, 100)));
}

// What the main window and the results window show when the results window
// comes on the screen.
class ShowWatcher : public QObject
{
public:
    QString header;
    QColor picture;
    bool tableShown = false;
    int shows = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            ++shows;
            const Form1 &main = app::Form1();
            header = main.Stats->count() > 1 ? main.Stats->item(1)->text() : QString();
            picture = main.imgShow->hasPicture() ? centreColour(main.imgShow) : QColor();
            const auto *results = qobject_cast<Form2 *>(watched);
            tableShown = results->imgTable && results->imgTable->hasPicture();
        }
        return false;
    }
};

} // namespace

class ResultsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void window();
    void doubleClickIsAClickThenTheResults();
    void secondDoubleClickKeepsPlaceAndReloads();
    void closedStartsAfresh();
    void failureAfterTheWindowIsShown_data();
    void failureAfterTheWindowIsShown();

private:
    QTemporaryDir m_views;
};

void ResultsTest::initTestCase()
{
    QVERIFY(m_views.isValid());
    QVERIFY(writeView(m_views.filePath("zoomInBox.bmp"), ZoomInBoxColour));
    QVERIFY(writeView(m_views.filePath("dynaTable.bmp"), DynaTableColour));
    QVERIFY(QDir::setCurrent(m_views.path()));

    Form1 &main = app::Form1();
    main.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QUILLMARK_TRY_VERIFY(main.rect().contains(main.imgShow->mapTo(&main, QPoint(100, 100))));
    // Nothing has made the results window yet.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.begin(), windows.end(),
                         [](const QWidget *widget) { return qobject_cast<const Form2 *>(widget); }));
}

void ResultsTest::init()
{
    // Every test meets the results window as at its first opening.
    if (app::Form2().isLoaded())
        app::Form2().close();
    app::Form1().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&app::Form1()));
}

void ResultsTest::window()
{
    doubleClickPicture();
    Form2 &results = app::Form2();
    QVERIFY(QTest::qWaitForWindowExposed(&results));

    QCOMPARE(results.windowTitle(), QStringLiteral("TestCaseResults"));
    QVERIFY(!results.parentWidget());
    QCOMPARE(results.windowModality(), Qt::NonModal);
    QCOMPARE(results.windowState(), Qt::WindowNoState);
    QUILLMARK_TRY_COMPARE(QApplication::activeWindow(), &results);
    QCOMPARE(results.font().family(), QStringLiteral("Arial"));
    QCOMPARE(results.font().pointSizeF(), 12.0);
    QVERIFY(results.font().bold());

    // A client area of 7530 by 6510 twips, the window framed and centred on
    // the screen.
    QCOMPARE(results.size(), QSize(502, 434));
    QCOMPARE(placeOnScreen(results), QStringLiteral("centred"));
    // The table, 7455 by 6495 twips, at the top left corner.
    QCOMPARE(results.imgTable->geometry(), QRect(0, 0, 497, 433));

    // The table fills its area; the strips right of it and below it show the
    // window's ground, also once the window is made larger.
    results.resize(600, 500);
    const QImage grab = results.grab().toImage();
    const QColor ground = results.palette().color(QPalette::Window);
    QCOMPARE(grab.pixelColor(0, 0), DynaTableColour);
    QCOMPARE(grab.pixelColor(496, 432), DynaTableColour);
    QCOMPARE(grab.pixelColor(497, 200), ground);
    QCOMPARE(grab.pixelColor(501, 433), ground);
    QCOMPARE(grab.pixelColor(250, 433), ground);
    QCOMPARE(grab.pixelColor(590, 490), ground);
    QCOMPARE(results.imgTable->geometry(), QRect(0, 0, 497, 433));
}

void ResultsTest::doubleClickIsAClickThenTheResults()
{
    Form1 &main = app::Form1();
    main.Stats->clear();
    QStringList events;
    connect(main.imgShow, &PictureBox::clicked, this, [&events] { events << "Click"; });
    connect(main.imgShow, &PictureBox::doubleClicked, this, [&events] { events << "DblClick"; });
    ShowWatcher watcher;
    app::Form2().installEventFilter(&watcher);

    doubleClickPicture();
    app::Form2().removeEventFilter(&watcher);
    disconnect(main.imgShow, nullptr, this, nullptr);

    QCOMPARE(events, QStringList({"Click", "DblClick"}));
    // The click's action had run to its end when the results window came up,
    // and the table came after the window.
    QCOMPARE(watcher.shows, 1);
    QCOMPARE(watcher.header, expected::report("rptLevel3Box").at(1));
    QCOMPARE(watcher.picture, ZoomInBoxColour);
    QVERIFY(!watcher.tableShown);
    QCOMPARE(centreColour(app::Form2().imgTable), DynaTableColour);
    QCOMPARE(visibleResultWindows(), 1);
}

void ResultsTest::secondDoubleClickKeepsPlaceAndReloads()
{
    doubleClickPicture();
    Form2 &results = app::Form2();
    QVERIFY(QTest::qWaitForWindowExposed(&results));
    results.move(20, 30);
    results.resize(600, 500);
    const QPointer<PictureBox> table = results.imgTable;
    app::Form1().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&app::Form1()));

    const QColor changed(0x10, 0xB0, 0xB0);
    QVERIFY(writeView(m_views.filePath("dynaTable.bmp"), changed, {40, 30}));
    doubleClickPicture();
    QVERIFY(writeView(m_views.filePath("dynaTable.bmp"), DynaTableColour));

    QCOMPARE(visibleResultWindows(), 1);
    QUILLMARK_TRY_COMPARE(QApplication::activeWindow(), &results);
    QCOMPARE(results.pos(), QPoint(20, 30));
    QCOMPARE(results.size(), QSize(600, 500));
    QCOMPARE(results.imgTable, table);
    QCOMPARE(results.imgTable->geometry(), QRect(0, 0, 497, 433));
    QCOMPARE(centreColour(results.imgTable), changed);
}

void ResultsTest::closedStartsAfresh()
{
    doubleClickPicture();
    Form2 &results = app::Form2();
    QVERIFY(QTest::qWaitForWindowExposed(&results));
    results.move(20, 30);
    results.resize(600, 500);
    const QPointer<PictureBox> formerTable = results.imgTable;
    const QStringList stats{app::Form1().Stats->item(1)->text()};

    // As the close box does it.
    results.windowHandle()->close();
    QVERIFY(!results.isVisible());
    QVERIFY(!formerTable && !results.imgTable);
    QVERIFY(app::Form1().isVisible());
    QCOMPARE(QStringList{app::Form1().Stats->item(1)->text()}, stats);

    ShowWatcher watcher;
    results.installEventFilter(&watcher);
    doubleClickPicture();
    results.removeEventFilter(&watcher);

    QVERIFY(QTest::qWaitForWindowExposed(&results));
    QCOMPARE(visibleResultWindows(), 1);
    QVERIFY(!watcher.tableShown);
    QCOMPARE(results.size(), QSize(502, 434));
    QCOMPARE(placeOnScreen(results), QStringLiteral("centred"));
    QCOMPARE(results.imgTable->geometry(), QRect(0, 0, 497, 433));
    QCOMPARE(centreColour(results.imgTable), DynaTableColour);
}

// Without its table the window is on the screen when the failure is
// reported, empty if it was just built, with its former table if it was open,
// and the application ends after it.
void ResultsTest::failureAfterTheWindowIsShown_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("window");

    QTest::newRow("first opening") << QStringList{"remove-dynaTable", "double-click-picture"} << "Form2|shown|none";
    QTest::newRow("window open") << QStringList{"double-click-picture", "remove-dynaTable", "double-click-picture"}
                                 << "Form2|shown|#806020";
}

void ResultsTest::failureAfterTheWindowIsShown()
{
    QFETCH(QStringList, actions);
    QFETCH(QString, window);

    QTemporaryDir folder;
    QVERIFY(writeView(folder.filePath("zoomInBox.bmp"), ZoomInBoxColour));
    QVERIFY(writeView(folder.filePath("dynaTable.bmp"), DynaTableColour));

    ScenarioRun run = runScenario(actions, folder.path());
    QVERIFY2(run.ended, "the scenario did not end normally within 20 s");
    QCOMPARE(run.exitCode, 1);
    QVERIFY(!run.lines.isEmpty());
    QVERIFY2(takeNotFoundFailure(run.lines[0], "dynaTable.bmp"), qPrintable(run.lines[0]));
    QCOMPARE(run.lines, QStringList({"failure naming dynaTable.bmp", expected::statsLine("rptLevel3Box"),
                                     "picture|#2040c0", window}));
}

QTEST_MAIN(ResultsTest)
#include "tst_results.moc"
