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

#include <array>
#include <cstring>
#include <vector>

class ScalerTest : public QObject
{
    Q_OBJECT

private slots:
    void matchesTheExactReference_data();
    void matchesTheExactReference();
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
