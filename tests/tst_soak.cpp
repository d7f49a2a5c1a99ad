// Sustained use: ten thousand mixed actions in one process, each arriving from
// the event loop as a user's would. Resident memory may not grow by 5 MB or
// more after the first hundred actions, and at the end both display areas show
// what the last actions put there.

#include "app/application.h"
#include "controls/graphicalbutton.h"
#include "controls/picturebox.h"
#include "viewfixtures.h"
#include "windows/main/form1.h"

#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <random>
#include <unistd.h>

namespace {

constexpr int Actions = 10000;
constexpr int WarmUp = 100;
constexpr qint64 AllowedGrowth = 5 * 1024 * 1024;

const QColor StructViewColour(0x60, 0x20, 0xA0);
const QColor RanCasesColour(0x20, 0x80, 0x20);
const QColor ZoomInBoxColour(0x20, 0x40, 0xC0);
const QColor DynaTableColour(0xC0, 0x80, 0x10);

// The title line and the "Failed Test Cases" line of each report.
const QStringList NotRun{"Stats for the H248 Test Suite", "Failed Test Cases           = 0"};
const QStringList Run{"Stats for the H248 Test Suite", "Failed Test Cases           = 26"};
const QStringList Level3Box{"Stats for the Selected Level 3 Box", "Failed Test Cases           = 4"};

// The offscreen platform warns of each message box that it cannot pass on its
// size hints; ten thousand of those would hide everything else.
QtMessageHandler defaultHandler = nullptr;

void dropSizeHintWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text != QLatin1String("This plugin does not support propagateSizeHints()"))
        defaultHandler(type, context, text);
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

QStringList distinctiveLines(const QListWidget &stats)
{
    if (stats.count() != 15)
        return {QStringLiteral("%1 lines").arg(stats.count())};
    return {stats.item(1)->text(), stats.item(5)->text()};
}

// Freed memory is held back by AddressSanitizer, so resident memory says
// nothing there; its leak check at the end speaks instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool MemoryIsMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool MemoryIsMeasurable = false;
#else
constexpr bool MemoryIsMeasurable = true;
#endif
#else
constexpr bool MemoryIsMeasurable = true;
#endif

} // namespace

class SoakTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tenThousandMixedActions();

private:
    enum class Action { RunTests, ShowStats, ClickPicture };

    void perform(Action action);

    QTemporaryDir m_views;
    // What the display areas must show after the actions so far.
    QColor m_picture;
    QStringList m_stats;
};

void SoakTest::initTestCase()
{
    defaultHandler = qInstallMessageHandler(dropSizeHintWarnings);
    QVERIFY(m_views.isValid());
    // Views of about the size of the picture area, so that every action
    // decodes and stretches a picture of real weight.
    QVERIFY(writeView(m_views.filePath("structView.bmp"), StructViewColour, {800, 800}));
    QVERIFY(writeView(m_views.filePath("ranCases.bmp"), RanCasesColour, {800, 800}));
    QVERIFY(writeView(m_views.filePath("zoomInBox.bmp"), ZoomInBoxColour, {640, 480}));
    QVERIFY(writeView(m_views.filePath("dynaTable.bmp"), DynaTableColour, {900, 600}));
    QVERIFY(QDir::setCurrent(m_views.path()));

    app::Form1().showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&app::Form1()));
}

void SoakTest::perform(Action action)
{
    Form1 &window = app::Form1();
    switch (action) {
    case Action::RunTests:
        // The box is dismissed from inside its own loop, as the user does.
        QTimer::singleShot(0, &window, [] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            box->buttons().constFirst()->click();
        });
        window.Command3->click();
        m_picture = RanCasesColour;
        m_stats = Run;
        break;
    case Action::ShowStats:
        window.Command2->click();
        m_stats = NotRun;
        break;
    case Action::ClickPicture:
        QTest::mouseClick(window.imgShow, Qt::LeftButton, {}, QPoint(400, 300));
        m_picture = ZoomInBoxColour;
        m_stats = Level3Box;
        break;
    }
}

void SoakTest::tenThousandMixedActions()
{
    const std::array actions{Action::RunTests, Action::ShowStats, Action::ClickPicture};
    std::mt19937 random(20481);
    std::uniform_int_distribution<std::size_t> pick(0, actions.size() - 1);

    // Each action is a separate event of the main loop, so that whatever an
    // action leaves for the loop to finish (deferred deletes, repaints) is
    // finished before the next one, as between a user's clicks.
    QEventLoop loop;
    QTimer next;
    next.setInterval(0);
    int done = 0;
    qint64 afterWarmUp = 0;
    connect(&next, &QTimer::timeout, &loop, [&] {
        if (done == Actions) {
            loop.quit();
            return;
        }
        perform(actions[pick(random)]);
        ++done;
        if (done == WarmUp)
            afterWarmUp = residentBytes();
        if (QTest::currentTestFailed())
            loop.exit(1);
    });
    next.start();
    QCOMPARE(loop.exec(), 0);
    next.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qint64 atEnd = residentBytes();

    std::printf("Resident memory after %d actions: %.2f MB, after %d: %.2f MB, growth %.2f MB\n", WarmUp,
                double(afterWarmUp) / (1024 * 1024), Actions, double(atEnd) / (1024 * 1024),
                double(atEnd - afterWarmUp) / (1024 * 1024));
    std::fflush(stdout);

    QCOMPARE(done, Actions);
    Form1 &window = app::Form1();
    QCOMPARE(distinctiveLines(*window.Stats), m_stats);
    QCOMPARE(centreColour(window.imgShow), m_picture);
    QVERIFY(!QApplication::activeModalWidget());

    QVERIFY(afterWarmUp > 0 && atEnd > 0);
    if (MemoryIsMeasurable)
        QVERIFY2(atEnd - afterWarmUp < AllowedGrowth, "resident memory grew by 5 MB or more");
}

QTEST_MAIN(SoakTest)
#include "tst_soak.moc"
