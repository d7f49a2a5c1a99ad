// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// The demo views that quillmark-views draws: the same bytes on every run,
// 24-bit BMP files that the viewer's loader reads, and marks in the legend's
// colours that agree with the statistics reports.

#include "content/views.h"
#include "picture/pictureloader.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {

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

// The pixels of one exact colour, and which of them a flood fill has reached.
class ColourMap
{
public:
    ColourMap(const QImage &image, QRgb colour)
        : m_picture(image.convertToFormat(QImage::Format_RGB32))
        , m_colour(colour)
        , m_seen(static_cast<std::size_t>(m_picture.width()) * static_cast<std::size_t>(m_picture.height()), false)
    {
    }

    // Marks the 4-connected area of the colour around (x, y) as seen and
    // returns its number of pixels; 0 where the colour is not, or was seen.
    int fill(int x, int y)
    {
        int pixels = 0;
        std::vector<QPoint> pending;
        take({x, y}, pending);
        while (!pending.empty()) {
            const QPoint p = pending.back();
            pending.pop_back();
            ++pixels;
            for (const QPoint next : {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)})
                take(next, pending);
        }
        return pixels;
    }

    [[nodiscard]] QSize size() const { return m_picture.size(); }

private:
    void take(QPoint p, std::vector<QPoint> &pending)
    {
        if (!m_picture.rect().contains(p))
            return;
        const auto index = static_cast<std::size_t>(p.y()) * static_cast<std::size_t>(m_picture.width())
                           + static_cast<std::size_t>(p.x());
        if (m_seen[index] || (m_picture.pixel(p) & 0xFFFFFF) != m_colour)
            return;
        m_seen[index] = true;
        pending.push_back(p);
    }

    const QImage m_picture;
    const QRgb m_colour;
    std::vector<bool> m_seen;
};

// The areas of one exact colour, 4-connected, of at least 100 pixels: the
// marks, cells and boxes of that colour, not the stray pixels of text.
int areasOf(const QImage &image, QRgb colour)
{
    ColourMap map(image, colour);
    int areas = 0;
    for (int y = 0; y < map.size().height(); ++y) {
        for (int x = 0; x < map.size().width(); ++x) {
            if (map.fill(x, y) >= 100)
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

// The views are drawn with the Liberation fonts, from their Debian package, in
// the folder where the build found them.
void DemoViewsTest::initTestCase()
{
    const QString font = QStringLiteral(QUILLMARK_DEMO_FONTS "LiberationSans-Regular.ttf");
    if (!QFile::exists(font)) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL(qPrintable(QStringLiteral("CI runs need %1 (fonts-liberation)").arg(font)));
        QSKIP("The demo views need the Liberation fonts (fonts-liberation), which are not installed.");
    }
    QVERIFY(m_first.isValid() && m_second.isValid());
    QCOMPARE(render(m_first.path()), QString());
    QCOMPARE(render(m_second.path()), QString());
}

void DemoViewsTest::sameBytesOnEveryRun()
{
    for (const ViewFile &view : ViewFiles) {
        const QString name = QString::fromLatin1(view.fileName);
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
