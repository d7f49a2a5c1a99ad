// The demo views that quillmark-views draws: the same bytes on every run,
// 24-bit BMP files that the viewer's loader reads, and marks in the legend's
// colours that agree with the statistics reports.

#include "content/pictureloader.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {

const QStringList ViewFiles{"structView.bmp", "ranCases.bmp", "zoomInBox.bmp", "dynaTable.bmp"};

QString render(const QString &folder)
{
    QProcess views;
    views.start(QStringLiteral(QUILLMARK_VIEWS), {folder});
    if (!views.waitForFinished(30000) || views.exitStatus() != QProcess::NormalExit || views.exitCode() != 0)
        return QString::fromLocal8Bit(views.readAllStandardError());
    return {};
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The areas of one exact colour, 4-connected, of at least 100 pixels: the
// marks, cells and boxes of that colour, not the stray pixels of text.
int areasOf(const QImage &image, QRgb colour)
{
    const QImage picture = image.convertToFormat(QImage::Format_RGB32);
    const int width = picture.width();
    const int height = picture.height();
    std::vector<char> seen(static_cast<std::size_t>(width * height), 0);
    const auto at = [&](int x, int y) { return static_cast<std::size_t>(y * width + x); };
    const auto matches = [&](int x, int y) { return (picture.pixel(x, y) & 0xFFFFFF) == colour; };

    int areas = 0;
    std::vector<QPoint> stack;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (seen[at(x, y)] || !matches(x, y))
                continue;
            int pixels = 0;
            stack.push_back({x, y});
            seen[at(x, y)] = 1;
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                ++pixels;
                for (const QPoint next : {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)}) {
                    if (next.x() < 0 || next.y() < 0 || next.x() >= width || next.y() >= height)
                        continue;
                    if (!seen[at(next.x(), next.y())] && matches(next.x(), next.y())) {
                        seen[at(next.x(), next.y())] = 1;
                        stack.push_back(next);
                    }
                }
            }
            if (pixels >= 100)
                ++areas;
        }
    }
    return areas;
}

} // namespace

class DemoViewsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameBytesOnEveryRun();
    void views_data();
    void views();

private:
    QTemporaryDir m_first;
    QTemporaryDir m_second;
};

void DemoViewsTest::initTestCase()
{
    QVERIFY(m_first.isValid() && m_second.isValid());
    QCOMPARE(render(m_first.path()), QString());
    QCOMPARE(render(m_second.path()), QString());
}

void DemoViewsTest::sameBytesOnEveryRun()
{
    for (const QString &name : ViewFiles) {
        const QByteArray first = contentOf(m_first.filePath(name));
        QVERIFY2(!first.isEmpty(), qPrintable(name));
        QVERIFY2(first == contentOf(m_second.filePath(name)), qPrintable(name + " differs between two runs"));
    }
}

void DemoViewsTest::views_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // Areas of each colour: level-2 containers (yellow), level-3 boxes (cyan),
    // marks without a verdict (white), failed, inconclusive, passed.
    QTest::addColumn<QList<int>>("areas");

    QTest::newRow("structure") << "structView.bmp" << QSize(801, 817) << QList<int>{6, 12, 280, 0, 0, 0};
    QTest::newRow("after the run") << "ranCases.bmp" << QSize(801, 817) << QList<int>{6, 12, 12, 26, 9, 233};
    QTest::newRow("zoom into a level-3 box") << "zoomInBox.bmp" << QSize(801, 817) << QList<int>{1, 1, 0, 4, 5, 14};
    // White is the table's ground there, not a mark: -1 leaves it uncounted.
    QTest::newRow("table of results") << "dynaTable.bmp" << QSize(497, 433) << QList<int>{0, 0, -1, 4, 5, 14};
}

void DemoViewsTest::views()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QList<int>, areas);

    const QString path = m_first.filePath(name);
    const QByteArray bytes = contentOf(path);
    QVERIFY(bytes.size() > 30);
    QCOMPARE(bytes.left(2), QByteArray("BM"));
    // Bits per pixel, a little-endian word at offset 28 of the file.
    QCOMPARE(static_cast<unsigned char>(bytes.at(28)) | static_cast<unsigned char>(bytes.at(29)) << 8, 24);

    const QImage picture = loadPicture(path);
    QCOMPARE(picture.size(), size);
    const QList<QRgb> colours{0xFFFF00, 0x00FFFF, 0xFFFFFF, 0xFF0000, 0xC000C0, 0x00FF00};
    QList<int> found;
    for (qsizetype i = 0; i < colours.size(); ++i)
        found.append(areas.at(i) < 0 ? -1 : areasOf(picture, colours.at(i)));
    QCOMPARE(found, areas);
}

QTEST_GUILESS_MAIN(DemoViewsTest)
#include "tst_demoviews.moc"
