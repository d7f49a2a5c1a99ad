// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// The row scaler against the exact reference, on sizes chosen for each of the
// ways it sums and divides: 32-bit sums and their largest, divided by a factor
// and, for a divisor that has none, in doubles, 64-bit ones, columns
// of up to four source pixels and longer ones, target rows of more than 256
// whole source rows, rows that grow, pixels of three and four bytes. Each runs
// with the processor's AVX2 loops where it has them and with the portable
// ones, which must give the same pixels.

#include "reference.h"

#include "picture/scaler.h"

#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

class ScalerTest : public QObject
{
    Q_OBJECT

private slots:
    void matchesTheExactReference_data();
    void matchesTheExactReference();
    void rowsSummedIntoColumnsMatchTheReference_data();
    void rowsSummedIntoColumnsMatchTheReference();
    void divisionFactorsAreExact();
};

namespace {

// A picture of noise, or of one colour throughout.
QImage picture(QSize size, quint32 seed, bool white)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = white ? qRgb(255, 255, 255) : (random.generate() | 0xff000000U);
    }
    return image;
}

// The picture through the scaler, its rows given as a file stores them.
QImage scaled(const QImage &source, QSize target, int bytesPerPixel, bool topRowFirst)
{
    Scaler scaler(source.size(), target, topRowFirst, bytesPerPixel);
    std::vector<uchar> row(static_cast<std::size_t>(source.width()) * static_cast<std::size_t>(bytesPerPixel) + 1);
    for (int k = 0; k < source.height(); ++k) {
        const int y = topRowFirst ? k : source.height() - 1 - k;
        const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            // Blue, green, red and, for four bytes, a byte the scaler ignores.
            const std::array<uchar, 4> bytes = {static_cast<uchar>(qBlue(line[x])), static_cast<uchar>(qGreen(line[x])),
                                                static_cast<uchar>(qRed(line[x])), 0x5a};
            std::memcpy(row.data() + static_cast<std::size_t>(x * bytesPerPixel), bytes.data(),
                        static_cast<std::size_t>(bytesPerPixel));
        }
        scaler.addRow(row.data());
    }
    return scaler.takePicture();
}

// A palette picture drawn as an RLE stream draws it: each row runs of one
// colour and literal runs of their own colours, left to right. The runs are
// as short as one pixel, inside one target column, across several and as
// long as the row; the literals from one pixel to twenty.
struct RunPicture
{
    struct Code
    {
        int from;
        int to;
        bool literal;
    };
    std::vector<quint32> palette;         // pixel bytes
    std::vector<std::vector<uchar>> rows; // indices, in the order given
    std::vector<std::vector<Code>> codes;
};

quint32 pixelBytes(QRgb colour)
{
    return qToLittleEndian(static_cast<quint32>(qBlue(colour)) | static_cast<quint32>(qGreen(colour)) << 8
                           | static_cast<quint32>(qRed(colour)) << 16 | 0xff000000U);
}

RunPicture runPicture(QSize size, quint32 seed, bool white)
{
    QRandomGenerator random(seed);
    RunPicture picture;
    for (int i = 0; i < 256; ++i)
        picture.palette.push_back(pixelBytes(white ? qRgb(255, 255, 255) : (random.generate() | 0xff000000U)));
    const int width = size.width();
    for (int y = 0; y < size.height(); ++y) {
        std::vector<uchar> row(static_cast<std::size_t>(width));
        std::vector<RunPicture::Code> codes;
        for (int x = 0; x < width;) {
            const std::array<int, 5> lengths = {1, 2, static_cast<int>(random.bounded(1, 40)),
                                                static_cast<int>(random.bounded(1, width + 1)), 3};
            const bool literal = random.bounded(4) == 0;
            const int length =
                std::min(width - x, literal ? static_cast<int>(random.bounded(1, 21)) : lengths.at(random.bounded(5U)));
            const auto colour = static_cast<uchar>(random.bounded(256));
            for (int k = x; k < x + length; ++k)
                row[static_cast<std::size_t>(k)] = literal ? static_cast<uchar>(random.bounded(256)) : colour;
            codes.push_back({x, x + length, literal});
            x += length;
        }
        picture.rows.push_back(std::move(row));
        picture.codes.push_back(std::move(codes));
    }
    return picture;
}

// The picture the rows draw, with its first row at the bottom.
QImage drawn(const RunPicture &picture, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int k = 0; k < size.height(); ++k) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(size.height() - 1 - k));
        for (int x = 0; x < size.width(); ++x) {
            const quint32 pixel = qFromLittleEndian(
                picture.palette[picture.rows[static_cast<std::size_t>(k)][static_cast<std::size_t>(x)]]);
            line[x] = qRgb(static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
                           static_cast<int>(pixel & 0xff));
        }
    }
    return image;
}

enum class Given { Pixels, Indices, Runs };

// The picture through a scaler that sums rows into columns first, its rows
// given as pixels, as indices or as runs.
QImage summedIntoColumns(const RunPicture &picture, QSize source, QSize target, Given given)
{
    Scaler scaler(source, target, false, 3, Scaler::Rows::Columns);
    if (!scaler.sumsColumnsFirst())
        return {};
    scaler.setPalette(picture.palette.data(), picture.palette.size());
    std::vector<uchar> pixels(static_cast<std::size_t>(source.width()) * 3 + 1);
    std::vector<quint32> literal;
    for (std::size_t k = 0; k < picture.rows.size(); ++k) {
        const std::vector<uchar> &row = picture.rows[k];
        switch (given) {
        case Given::Pixels:
            for (std::size_t x = 0; x < row.size(); ++x)
                std::memcpy(pixels.data() + 3 * x, &picture.palette[row[x]], 4);
            scaler.addRow(pixels.data());
            break;
        case Given::Indices:
            scaler.addIndexedRow(row.data());
            break;
        case Given::Runs:
            for (const RunPicture::Code &code : picture.codes[k]) {
                if (!code.literal) {
                    scaler.addRun(code.from, code.to, picture.palette[row[static_cast<std::size_t>(code.from)]]);
                    continue;
                }
                literal.clear();
                for (int x = code.from; x < code.to; ++x)
                    literal.push_back(picture.palette[row[static_cast<std::size_t>(x)]]);
                scaler.addPixels(code.from, literal.data(), code.to - code.from);
            }
            scaler.endRunRow();
            break;
        }
    }
    return scaler.takePicture();
}

} // namespace

void ScalerTest::matchesTheExactReference_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<int>("bytesPerPixel");
    QTest::addColumn<bool>("topRowFirst");
    QTest::addColumn<bool>("white");

    QTest::newRow("32-bit sums, columns of up to four pixels")
        << QSize(240, 135) << QSize(100, 102) << 3 << false << false;
    QTest::newRow("32-bit sums, long columns, four bytes a pixel")
        << QSize(400, 90) << QSize(37, 60) << 4 << true << false;
    QTest::newRow("32-bit sums, columns of up to four pixels, an odd number of them, four bytes a pixel")
        << QSize(241, 50) << QSize(101, 40) << 4 << true << false;
    QTest::newRow("32-bit sums, columns of up to three pixels")
        << QSize(150, 70) << QSize(101, 33) << 3 << false << false;
    QTest::newRow("columns of their own size") << QSize(64, 300) << QSize(64, 77) << 4 << false << false;
    QTest::newRow("columns that grow, rows that shrink") << QSize(60, 200) << QSize(131, 45) << 3 << true << false;
    QTest::newRow("over 256 whole rows a target row") << QSize(50, 3000) << QSize(20, 5) << 3 << false << false;
    QTest::newRow("the largest 32-bit sums") << QSize(4096, 4096) << QSize(10, 10) << 3 << false << true;
    QTest::newRow("the largest 32-bit sums of a divisor that no factor divides exactly")
        << QSize(4095, 4097) << QSize(10, 10) << 3 << false << true;
    QTest::newRow("64-bit sums") << QSize(4100, 4100) << QSize(40, 40) << 4 << false << false;
    QTest::newRow("rows that grow, 32-bit sums") << QSize(100, 80) << QSize(260, 300) << 3 << false << false;
    QTest::newRow("rows that grow, columns that shrink") << QSize(300, 80) << QSize(130, 200) << 4 << true << false;
    QTest::newRow("rows that grow, 32-bit sums of a divisor that no factor divides exactly")
        << QSize(50, 40) << QSize(2001, 2000) << 3 << false << false;
    QTest::newRow("rows that grow, 64-bit sums") << QSize(50, 40) << QSize(2100, 2100) << 3 << false << false;
    QTest::newRow("its own size") << QSize(33, 17) << QSize(33, 17) << 3 << false << false;
    QTest::newRow("its own size, four bytes a pixel") << QSize(33, 17) << QSize(33, 17) << 4 << true << false;
}

void ScalerTest::matchesTheExactReference()
{
    QFETCH(QSize, source);
    QFETCH(QSize, target);
    QFETCH(int, bytesPerPixel);
    QFETCH(bool, topRowFirst);
    QFETCH(bool, white);
    const QImage original = picture(source, static_cast<quint32>(source.width() * 7919 + target.height()), white);
    const QImage expected = reference::scaled(original, target);
    for (const bool wide : {true, false}) {
        Scaler::useWideVectors(wide);
        const QImage result = scaled(original, target, bytesPerPixel, topRowFirst);
        Scaler::useWideVectors(true);
        QCOMPARE(result.size(), target);
        QVERIFY2(reference::largestDifference(result, expected) == 0,
                 wide ? "with the AVX2 loops where the processor has them" : "with the portable loops");
    }
}

// Rows given as pixels, palette indices or runs, summed into the target's
// columns first, on sizes chosen for each way the sums are made: 32-bit
// ones, 64-bit ones with 32-bit sums of rows and with 64-bit ones, few and
// many source pixels a column, columns that end on pixel edges (where a run
// can end exactly on a column's end) and odd ones.
void ScalerTest::rowsSummedIntoColumnsMatchTheReference_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<bool>("white");

    QTest::newRow("32-bit sums, two or three pixels a column") << QSize(240, 135) << QSize(100, 102) << false;
    QTest::newRow("32-bit sums, long columns") << QSize(1000, 90) << QSize(37, 60) << false;
    QTest::newRow("columns that end on pixel edges") << QSize(300, 200) << QSize(100, 50) << false;
    QTest::newRow("odd widths") << QSize(241, 77) << QSize(101, 13) << false;
    QTest::newRow("rows of their own height") << QSize(200, 50) << QSize(70, 50) << false;
    QTest::newRow("one target column") << QSize(97, 30) << QSize(1, 7) << false;
    QTest::newRow("64-bit sums") << QSize(4100, 4100) << QSize(41, 39) << false;
    QTest::newRow("64-bit sums of rows, just past 32 bits") << QSize(66100, 257) << QSize(3, 256) << true;
}

void ScalerTest::rowsSummedIntoColumnsMatchTheReference()
{
    QFETCH(QSize, source);
    QFETCH(QSize, target);
    QFETCH(bool, white);
    const RunPicture picture = runPicture(source, static_cast<quint32>(source.width() * 31 + target.width()), white);
    QImage expected(target, QImage::Format_RGB32);
    if (white)
        expected.fill(qRgb(255, 255, 255)); // what the largest sums must give, without the slow reference
    else
        expected = reference::scaled(drawn(picture, source), target);
    for (const Given given : {Given::Pixels, Given::Indices, Given::Runs}) {
        for (const bool wide : {true, false}) {
            Scaler::useWideVectors(wide);
            const QImage result = summedIntoColumns(picture, source, target, given);
            Scaler::useWideVectors(true);
            QVERIFY2(!result.isNull(), "the scaler sums these rows into columns");
            QVERIFY2(reference::largestDifference(result, expected) == 0,
                     qPrintable(QStringLiteral("rows given as %1, %2")
                                    .arg(given == Given::Pixels    ? QStringLiteral("pixels")
                                         : given == Given::Indices ? QStringLiteral("indices")
                                                                   : QStringLiteral("runs"))
                                    .arg(wide ? QStringLiteral("with the AVX2 loops where the processor has them")
                                              : QStringLiteral("with the portable loops"))));
        }
    }
}

// Every divisor's factor, where it has one, on the quotients most likely to
// go wrong: a factor too large by a little gives each quotient up to the
// next multiple of the divisor minus one, and one too small the multiple
// itself, wrong first; the quotients are rounded down and grow with n, so
// where both ends of each multiple's range are right, all between are.
void ScalerTest::divisionFactorsAreExact()
{
    std::vector<std::uint64_t> divisors;
    for (std::uint64_t divisor = 1; divisor <= 4000; ++divisor)
        divisors.push_back(divisor);
    for (std::uint64_t below = 0; below < 4000; ++below)
        divisors.push_back((std::uint64_t{1} << 24) - below);
    QRandomGenerator random(24);
    for (int k = 0; k < 4000; ++k)
        divisors.push_back(random.bounded(1U, 1U << 24));
    int withFactor = 0;
    for (const std::uint64_t divisor : divisors) {
        const Scaler::DivisionFactor exact = Scaler::divisionFactor(divisor);
        if (exact.factor == 0)
            continue;
        ++withFactor;
        for (std::uint64_t quotient = 0; quotient < 256; ++quotient) {
            for (const std::uint64_t n : {quotient * divisor, (quotient + 1) * divisor - 1}) {
                if (((n * exact.factor) >> exact.shift) != quotient)
                    QFAIL(qPrintable(QStringLiteral("%1 / %2 by the factor %3 and the shift %4")
                                         .arg(n)
                                         .arg(divisor)
                                         .arg(exact.factor)
                                         .arg(exact.shift)));
            }
        }
    }
    // Most divisors have one: those the views' sizes give.
    QVERIFY(withFactor > 8000);
}

QTEST_GUILESS_MAIN(ScalerTest)
#include "tst_scaler.moc"
