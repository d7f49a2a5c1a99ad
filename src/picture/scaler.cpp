// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "picture/scaler.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

// The sums of a target pixel: blue, green, red and a fourth that is not
// shown, so that a pixel's sums fill one vector.
constexpr std::size_t SumLanes = 4;
// Rows that grow are made three sums a pixel: there every sum is interpolated
// and divided, and none is spare.
constexpr std::size_t Channels = 3;

template <class Sum>
using Lanes [[gnu::vector_size(SumLanes * sizeof(Sum))]] = Sum;

static_assert(std::endian::native == std::endian::little, "channels are written as the bytes of a pixel");

// The largest divisor for which sums are made in 32 bits: every sum is at most
// 255 times it, and the sum with half the divisor added stays below 2^32.
constexpr std::uint64_t NarrowDivisor = std::uint64_t{1} << 24;

// The kernels below run on every byte of every row. On x86-64 each also comes
// built for AVX2, which a processor that has it runs instead: the same integer
// arithmetic on wider vectors, so the same results.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLMARK_AVX2_KERNELS 1
const bool HasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
bool useAvx2 = HasAvx2;

template <auto Kernel, class... Args>
[[gnu::target("avx2"), gnu::flatten]] void onAvx2(Args... args)
{
    Kernel(args...);
}
#endif

template <auto Kernel, class... Args>
void run(Args... args)
{
#ifdef QUILLMARK_AVX2_KERNELS
    if (useAvx2) {
        onAvx2<Kernel>(args...);
        return;
    }
#endif
    Kernel(args...);
}

// Whether the kernels run with AVX2. Some ways pay only there: eight 32-bit
// lanes a vector, and 32-bit multiplications, which the baseline lacks.
bool onWideVectors()
{
#ifdef QUILLMARK_AVX2_KERNELS
    return useAvx2;
#else
    return false;
#endif
}

// sum / divisor rounded to the nearest integer, ties up. The quotient is a
// channel value, so a double gives it within one, and one step mends it.
class Divider
{
public:
    explicit Divider(std::uint64_t divisor)
        : m_divisor(divisor)
        , m_inverse(1.0 / static_cast<double>(divisor))
    {
    }
    [[nodiscard]] std::uint64_t operator()(std::uint64_t sum) const
    {
        const std::uint64_t rounded = sum + m_divisor / 2;
        auto quotient = static_cast<std::uint64_t>(static_cast<double>(rounded) * m_inverse);
        if (quotient * m_divisor > rounded)
            --quotient;
        else if ((quotient + 1) * m_divisor <= rounded)
            ++quotient;
        return quotient;
    }

private:
    std::uint64_t m_divisor;
    double m_inverse;
};

// The same for sums of at most 255 times a divisor of at most NarrowDivisor,
// so that every rounded sum is a 32-bit integer: one multiplication by the
// inverse rounded up, which is exact for all of them (the error it adds stays
// far below 1 / divisor, the least a quotient's fraction can miss a whole
// number by), and which the compiler does for many sums at once. The sum goes
// to a double through a signed integer, which vector instructions convert.
std::uint32_t quotientOf(std::uint32_t sum, std::uint32_t half, double inverse)
{
    constexpr std::uint32_t Bias = 0x80000000U;
    const double rounded =
        static_cast<double>(static_cast<std::int32_t>((sum + half) ^ Bias)) + static_cast<double>(Bias);
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(rounded * inverse));
}

// Writes a row of pixels from four sums a pixel: each quotient is a channel's
// byte, in the order of the sums, and every fourth byte is the opaque alpha.
void divideNarrow(const std::uint32_t *sums, QRgb *line, std::size_t width, std::uint32_t half, double inverse)
{
    auto *bytes = reinterpret_cast<uchar *>(line);
    for (std::size_t i = 0; i < width * SumLanes; ++i)
        bytes[i] = static_cast<uchar>(quotientOf(sums[i], half, inverse));
    for (std::size_t x = 0; x < width; ++x)
        line[x] |= 0xff000000U;
}

// The same by one multiplication of the rounded sum by a 32-bit factor and a
// shift, where the divisor has one (Scaler::divisionFactor): 64-bit products
// of 32-bit lanes, which vector instructions make several at a time without
// converting.
void divideByFactor(const std::uint32_t *sums, QRgb *line, std::size_t width, std::uint32_t half, std::uint32_t factor,
                    int shift)
{
    auto *bytes = reinterpret_cast<uchar *>(line);
    for (std::size_t i = 0; i < width * SumLanes; ++i)
        bytes[i] = static_cast<uchar>((std::uint64_t{sums[i] + half} * std::uint64_t{factor}) >> shift);
    for (std::size_t x = 0; x < width; ++x)
        line[x] |= 0xff000000U;
}

// The same from three sums a pixel, as growing rows make them.
void divideNarrowPacked(const std::uint32_t *sums, uchar *channels, QRgb *line, std::size_t width, std::uint32_t half,
                        double inverse)
{
    for (std::size_t i = 0; i < width * Channels; ++i)
        channels[i] = static_cast<uchar>(quotientOf(sums[i], half, inverse));
    for (std::size_t x = 0; x < width; ++x, channels += Channels)
        line[x] = qRgb(channels[2], channels[1], channels[0]);
}

void divideByFactorPacked(const std::uint32_t *sums, uchar *channels, QRgb *line, std::size_t width, std::uint32_t half,
                          std::uint32_t factor, int shift)
{
    for (std::size_t i = 0; i < width * Channels; ++i)
        channels[i] = static_cast<uchar>((std::uint64_t{sums[i] + half} * std::uint64_t{factor}) >> shift);
    for (std::size_t x = 0; x < width; ++x, channels += Channels)
        line[x] = qRgb(channels[2], channels[1], channels[0]);
}

// Where a growing axis finds the pixel centred on target pixel i: between
// source pixels first and first + 1, the second with weight second out of
// 2 * target; at the edges only the outermost pixel counts.
struct Between
{
    std::uint32_t first;
    std::uint64_t second; // 0 when only first counts
};

Between between(qint64 i, qint64 source, qint64 target)
{
    const qint64 position = (2 * i + 1) * source - target; // in halves of 1/target source pixels
    if (position < 0)
        return {0, 0};
    const qint64 first = position / (2 * target);
    if (first >= source - 1)
        return {static_cast<std::uint32_t>(source - 1), 0};
    return {static_cast<std::uint32_t>(first), static_cast<std::uint64_t>(position % (2 * target))};
}

// A source row that lies wholly in the target row being made: its bytes are
// added to the plain sums.
template <class Whole>
void addWhole(const uchar *pixels, Whole *whole, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        whole[i] = static_cast<Whole>(whole[i] + pixels[i]);
}

// The row that ends a target row, in one pass: its share, and the whole rows'
// plain sums times the full height, are added to the weighted sums.
template <class Acc, class Whole>
void closeWithWhole(const uchar *pixels, Acc *part, const Whole *whole, std::size_t count, Acc share, Acc height)
{
    for (std::size_t i = 0; i < count; ++i)
        part[i] += share * pixels[i] + height * whole[i];
}

template <class Acc>
void close(const uchar *pixels, Acc *part, std::size_t count, Acc share)
{
    for (std::size_t i = 0; i < count; ++i)
        part[i] += share * pixels[i];
}

// The rest of that row starts the next target row, and the plain sums start
// again from nothing.
template <class Acc, class Whole>
void openWithWhole(const uchar *pixels, Acc *part, Whole *whole, std::size_t count, Acc rest)
{
    for (std::size_t i = 0; i < count; ++i) {
        part[i] = rest * pixels[i];
        whole[i] = 0;
    }
}

template <class Acc>
void open(const uchar *pixels, Acc *part, std::size_t count, Acc rest)
{
    for (std::size_t i = 0; i < count; ++i)
        part[i] = rest * pixels[i];
}

// A row of vertical sums reduced to the target's columns. The three channels
// of a pixel and one more sample lie side by side, in one vector whose fourth
// lane is never read (a row of sums has a vector to spare at its end). Each
// column weights its first and last source pixel; a column that shrinks holds
// whole pixels between them, each of weight whole, which are added up first
// and multiplied once.
template <class Sum>
void reduceSpans(const std::uint32_t *samples, std::size_t stride, const Scaler::Span *spans, std::size_t columns,
                 Sum *sums, std::uint32_t whole)
{
    Lanes<std::uint32_t> pixel;
    for (std::size_t i = 0; i < columns; ++i, sums += SumLanes) {
        const Scaler::Span &span = spans[i];
        std::memcpy(&pixel, samples + span.first * stride, sizeof pixel);
        Lanes<Sum> sum = __builtin_convertvector(pixel, Lanes<Sum>) * Sum{span.firstWeight};
        std::memcpy(&pixel, samples + span.last * stride, sizeof pixel);
        sum += __builtin_convertvector(pixel, Lanes<Sum>) * Sum{span.lastWeight};
        if (span.last > span.first + 1) {
            Lanes<Sum> middle = {};
            for (std::size_t k = span.first + 1; k < span.last; ++k) {
                std::memcpy(&pixel, samples + k * stride, sizeof pixel);
                middle += __builtin_convertvector(pixel, Lanes<Sum>);
            }
            sum += middle * Sum{whole};
        }
        std::memcpy(sums, &sum, sizeof sum);
    }
}

// The same where no column holds more than a few source pixels: every column
// as the same number of weighted pixels, some of weight 0, so that each takes
// the same steps.
template <class Sum, std::size_t Taps>
void reduceTaps(const std::uint32_t *samples, const Scaler::Weight *taps, std::size_t columns, Sum *sums)
{
    Lanes<std::uint32_t> pixel;
    for (std::size_t i = 0; i < columns; ++i, sums += SumLanes, taps += Taps) {
        Lanes<Sum> sum = {};
        for (std::size_t k = 0; k < Taps; ++k) {
            std::memcpy(&pixel, samples + taps[k].source, sizeof pixel);
            sum += __builtin_convertvector(pixel, Lanes<Sum>) * Sum{taps[k].weight};
        }
        std::memcpy(sums, &sum, sizeof sum);
    }
}

// The same in 32 bits, two columns at a time in a vector of eight lanes: each
// column's taps are the source pixels from its first on, and a pair's weights
// are one vector, the first column's four (0 past its taps) then the second's,
// spread to the lanes of each tap in turn.
using PairLanes [[gnu::vector_size(2 * SumLanes * sizeof(std::uint32_t))]] = std::uint32_t;

// Adds tap K of a pair of columns to their sums. (Vectors are passed by
// reference: a function that takes or returns one by value would be called
// differently with and without AVX.)
template <std::size_t K>
void addTap(PairLanes &sum, const PairLanes &weights, const std::uint32_t *left, const std::uint32_t *right,
            std::size_t stride)
{
    Lanes<std::uint32_t> first;
    Lanes<std::uint32_t> second;
    std::memcpy(&first, left + K * stride, sizeof first);
    std::memcpy(&second, right + K * stride, sizeof second);
    sum += __builtin_shufflevector(first, second, 0, 1, 2, 3, 4, 5, 6, 7)
           * __builtin_shufflevector(weights, weights, K, K, K, K, K + 4, K + 4, K + 4, K + 4);
}

template <std::size_t... K>
void reduceTapPairsOf(std::index_sequence<K...> /*taps*/, const std::uint32_t *samples, const std::uint32_t *firsts,
                      const std::uint32_t *weights, std::size_t pairs, std::size_t stride, std::uint32_t *sums)
{
    for (std::size_t i = 0; i < pairs; ++i, firsts += 2, weights += 2 * SumLanes, sums += 2 * SumLanes) {
        const std::uint32_t *left = samples + firsts[0];
        const std::uint32_t *right = samples + firsts[1];
        PairLanes pair;
        std::memcpy(&pair, weights, sizeof pair);
        PairLanes sum = {};
        (addTap<K>(sum, pair, left, right, stride), ...);
        std::memcpy(sums, &sum, sizeof sum);
    }
}

template <std::size_t Taps>
void reduceTapPairs(const std::uint32_t *samples, const std::uint32_t *firsts, const std::uint32_t *weights,
                    std::size_t pairs, std::size_t stride, std::uint32_t *sums)
{
    reduceTapPairsOf(std::make_index_sequence<Taps>{}, samples, firsts, weights, pairs, stride, sums);
}

// Both at once, where the closed row's sums go to a row of their own.
template <class Acc, class Whole>
void closeOpenWithWhole(const uchar *pixels, Acc *part, Acc *closed, Whole *whole, std::size_t count, Acc share,
                        Acc rest, Acc height)
{
    for (std::size_t i = 0; i < count; ++i) {
        closed[i] = part[i] + share * pixels[i] + height * whole[i];
        part[i] = rest * pixels[i];
        whole[i] = 0;
    }
}

template <class Acc>
void closeOpen(const uchar *pixels, Acc *part, Acc *closed, std::size_t count, Acc share, Acc rest)
{
    for (std::size_t i = 0; i < count; ++i) {
        closed[i] = part[i] + share * pixels[i];
        part[i] = rest * pixels[i];
    }
}

// A growing axis of rows: the target row between two reduced source rows.
template <class Sum>
void blend(const Sum *above, const Sum *below, Sum *out, std::size_t count, Sum first, Sum second)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = above[i] * first + below[i] * second;
}

template <class Sum>
void scale(const Sum *row, Sum *out, std::size_t count, Sum factor)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = row[i] * factor;
}

// Rows summed into the target's columns first: a target column's blue,
// green, red and a fourth sum of 0, in one vector.
using ColumnLanes = Lanes<std::uint32_t>;

// A row of palette indices reduced to the target's columns, each colour
// looked up as the four sums it adds, never stored as a pixel: a column
// weights its first and last source pixel, and its whole pixels between
// them are added up first and multiplied once. Where columns are long, the
// whole pixels go to four sums in turn, so that each addition need not wait
// for the one before.
template <bool Long>
void reduceIndices(const uchar *indices, const std::uint32_t *palette, const Scaler::Span *spans, std::size_t columns,
                   std::uint32_t *sums, std::uint32_t whole)
{
    ColumnLanes first;
    ColumnLanes last;
    const auto add = [indices, palette](ColumnLanes &sum, std::size_t k) {
        ColumnLanes colour;
        std::memcpy(&colour, palette + SumLanes * indices[k], sizeof colour);
        sum += colour;
    };
    for (std::size_t i = 0; i < columns; ++i, sums += SumLanes) {
        const Scaler::Span &span = spans[i];
        std::memcpy(&first, palette + SumLanes * indices[span.first], sizeof first);
        std::memcpy(&last, palette + SumLanes * indices[span.last], sizeof last);
        std::array<ColumnLanes, 4> middle = {};
        std::size_t k = span.first + 1;
        if constexpr (Long) {
            for (; k + 4 <= span.last; k += 4) {
                add(middle[0], k);
                add(middle[1], k + 1);
                add(middle[2], k + 2);
                add(middle[3], k + 3);
            }
        }
        for (; k < span.last; ++k)
            add(middle[0], k);
        const ColumnLanes whole4 = (middle[0] + middle[1]) + (middle[2] + middle[3]);
        const ColumnLanes sum = first * span.firstWeight + last * span.lastWeight + whole4 * whole;
        std::memcpy(sums, &sum, sizeof sum);
    }
}

// The same from a row of pixels, bytesPerPixel bytes each.
void reducePixels(const uchar *pixels, std::size_t stride, const Scaler::Span *spans, std::size_t columns,
                  std::uint32_t *sums, std::uint32_t whole)
{
    const auto colour = [pixels, stride](std::size_t k) {
        const uchar *pixel = pixels + k * stride;
        return ColumnLanes{pixel[0], pixel[1], pixel[2], 0};
    };
    for (std::size_t i = 0; i < columns; ++i, sums += SumLanes) {
        const Scaler::Span &span = spans[i];
        ColumnLanes middle = {};
        for (std::size_t k = span.first + 1; k < span.last; ++k)
            middle += colour(k);
        const ColumnLanes sum =
            colour(span.first) * span.firstWeight + colour(span.last) * span.lastWeight + middle * whole;
        std::memcpy(sums, &sum, sizeof sum);
    }
}

// Source pixel j covers [j * target, (j + 1) * target) of the row, target
// column i covers [i * source, (i + 1) * source): a run adds its colour times
// its overlap to the columns at its ends and times the source width to each
// column between them. A row's runs follow each other, so a run's first
// column is new unless the last run ended inside it, and all its others are.
void addRunTo(const Scaler::RunColumns *columns, std::uint32_t from, std::uint32_t to, std::uint32_t pixel)
{
    pixel = qFromLittleEndian(pixel);
    const ColumnLanes colour = {pixel & 0xff, (pixel >> 8) & 0xff, (pixel >> 16) & 0xff, 0};
    const std::uint32_t first = columns->columnAt[from];
    const std::uint32_t firstOffset = columns->offsetAt[from];
    const std::uint32_t endOffset = columns->offsetAt[to];
    const std::uint32_t last = endOffset == 0 ? columns->columnAt[to] - 1 : columns->columnAt[to];
    const std::uint32_t source = columns->source;
    std::uint32_t *sums = columns->sums;
    ColumnLanes sum = {};
    if (firstOffset != 0)
        std::memcpy(&sum, sums + SumLanes * first, sizeof sum);
    if (first == last) {
        sum += colour * ((to - from) * columns->target);
        std::memcpy(sums + SumLanes * first, &sum, sizeof sum);
        return;
    }
    sum += colour * (source - firstOffset);
    std::memcpy(sums + SumLanes * first, &sum, sizeof sum);
    const ColumnLanes whole = colour * source;
    for (std::uint32_t column = first + 1; column < last; ++column)
        std::memcpy(sums + SumLanes * column, &whole, sizeof whole);
    const ColumnLanes end = colour * (endOffset == 0 ? source : endOffset);
    std::memcpy(sums + SumLanes * last, &end, sizeof end);
}

// Pixels of their own colours, column by column: each pixel counts with its
// weight in the column, and the whole pixels inside a column are added up
// first and multiplied once.
void addPixelsTo(const Scaler::RunColumns *columns, std::uint32_t from, const std::uint32_t *pixels,
                 std::uint32_t count)
{
    const auto colour = [pixels, from](std::uint32_t j) {
        const std::uint32_t pixel = qFromLittleEndian(pixels[j - from]);
        return ColumnLanes{pixel & 0xff, (pixel >> 8) & 0xff, (pixel >> 16) & 0xff, 0};
    };
    const std::uint32_t end = from + count; // past the last pixel
    const std::uint32_t first = columns->columnAt[from];
    const std::uint32_t last = columns->offsetAt[end] == 0 ? columns->columnAt[end] - 1 : columns->columnAt[end];
    std::uint32_t *sums = columns->sums;
    for (std::uint32_t column = first; column <= last; ++column) {
        const Scaler::Span &span = columns->spans[column];
        ColumnLanes sum = {};
        if (column == first && columns->offsetAt[from] != 0)
            std::memcpy(&sum, sums + SumLanes * column, sizeof sum);
        if (span.first >= from)
            sum += colour(span.first) * span.firstWeight;
        if (span.last < end)
            sum += colour(span.last) * span.lastWeight;
        ColumnLanes middle = {};
        for (std::uint32_t j = std::max(span.first + 1, from); j < std::min(span.last, end); ++j)
            middle += colour(j);
        sum += middle * columns->target;
        std::memcpy(sums + SumLanes * column, &sum, sizeof sum);
    }
}

// A reduced row inside the target row being made is added to the plain sums.
template <class Acc>
void addColumnsWhole(const std::uint32_t *row, Acc *whole, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        whole[i] += row[i];
}

// The reduced row that ends a target row: its share, and the plain sums
// times the full height, close the target row's sums; the rest of it starts
// the next one.
template <class Sum, class Acc>
void closeColumns(const std::uint32_t *row, Acc *part, Acc *whole, Sum *closed, std::size_t count, Sum share, Acc rest,
                  Sum height)
{
    for (std::size_t i = 0; i < count; ++i) {
        closed[i] = static_cast<Sum>(part[i]) + share * row[i] + height * static_cast<Sum>(whole[i]);
        part[i] = rest * row[i];
        whole[i] = 0;
    }
}

} // namespace

Scaler::Scaler(QSize source, QSize target, bool topRowFirst, int bytesPerPixel, Rows form)
    : m_source(source)
    , m_target(target)
    , m_topRowFirst(topRowFirst)
    , m_bytesPerPixel(bytesPerPixel)
    , m_samples(static_cast<std::size_t>(source.width()) * static_cast<std::size_t>(bytesPerPixel))
    , m_shrinkingRows(target.height() <= source.height())
    , m_columnsFirst(form == Rows::Columns && target.width() < source.width() && m_shrinkingRows)
    , m_picture(target, QImage::Format_RGB32)
{
    if (m_picture.isNull() || source == target)
        return;
    makeColumns();
    const auto width = static_cast<std::size_t>(target.width());
    const auto rows = static_cast<std::uint64_t>(m_shrinkingRows ? source.height() : 2 * qint64{target.height()});
    m_divisor = m_columnTotal * rows;
    m_narrowSums = m_divisor <= NarrowDivisor;
    if (m_narrowSums)
        m_factor = divisionFactor(m_divisor);
    makeSpans();
    if (m_narrowSums)
        m_rowSums32.resize((width + 1) * SumLanes); // and an odd last column's partner
    else
        m_rowSums64.resize(width * SumLanes);
    if (m_columnsFirst) {
        makeColumnsFirst();
        return;
    }
    if (m_shrinkingRows) {
        // The vertical sums of one source column fit 32 bits while no channel
        // can add up to more than 255 times the height; a target row holds at
        // most source / target + 1 whole source rows.
        m_wideRowSums = qint64{255} * source.height() > std::numeric_limits<std::uint32_t>::max();
        m_narrowWhole = source.height() / target.height() + 1 <= 256;
        if (m_wideRowSums) {
            m_part64.assign(m_samples, 0);
            m_whole64.assign(m_samples, 0);
        } else {
            m_part32.assign(m_samples, 0);
            // Three vectors more than a row, for the reduction's last pixels.
            m_closed32.assign(m_samples + 3 * SumLanes, 0);
            if (m_narrowWhole)
                m_whole16.assign(m_samples, 0);
            else
                m_whole32.assign(m_samples, 0);
        }
        return;
    }
    if (m_narrowSums)
        m_channels.resize(width * Channels);
    for (std::size_t row = 0; row < 2; ++row) {
        if (m_narrowSums)
            m_reduced32[row].resize(width * Channels);
        else
            m_reduced64[row].resize(width * Channels);
    }
    if (m_narrowSums && target.width() > source.width()) {
        m_growLeft.resize(width);
        m_growRight.resize(width);
        m_growWeight.resize(width);
        for (std::size_t i = 0; i < width; ++i) {
            const Weight &left = m_columnWeights[m_columns[i].first];
            const Weight &right = m_columns[i].count > 1 ? m_columnWeights[m_columns[i].first + 1] : left;
            m_growLeft[i] = left.source;
            m_growRight[i] = right.source;
            m_growWeight[i] = m_columns[i].count > 1 ? right.weight : 0;
        }
    }
}

Scaler::~Scaler() = default;

void Scaler::useWideVectors(bool wide)
{
#ifdef QUILLMARK_AVX2_KERNELS
    useAvx2 = wide && HasAvx2;
#else
    (void)wide;
#endif
}

// The factor is 2^shift / divisor rounded up, too large by error / 2^shift
// for an error below the divisor, which adds less than 1 / divisor to the
// quotient of every n while n * error stays below 2^shift.
Scaler::DivisionFactor Scaler::divisionFactor(std::uint64_t divisor)
{
    const std::uint64_t most = 256 * divisor;
    for (int shift = 63; shift >= 0; --shift) {
        const std::uint64_t power = std::uint64_t{1} << shift;
        const std::uint64_t factor = power / divisor + (power % divisor != 0 ? 1 : 0);
        if (factor > std::numeric_limits<std::uint32_t>::max())
            continue;
        const std::uint64_t error = factor * divisor - power;
        if (error == 0 || error < power / most)
            return {static_cast<std::uint32_t>(factor), shift};
    }
    return {};
}

void Scaler::makeColumns()
{
    const qint64 source = m_source.width();
    const qint64 target = m_target.width();
    m_columns.resize(static_cast<std::size_t>(target));
    if (target <= source) {
        // Source pixel j covers [j * target, (j + 1) * target), target pixel i
        // covers [i * source, (i + 1) * source): every overlap is a whole number.
        m_columnTotal = static_cast<std::uint64_t>(source);
        m_columnWeights.reserve(static_cast<std::size_t>(source + target));
        for (qint64 i = 0; i < target; ++i) {
            const qint64 low = i * source;
            const qint64 high = low + source;
            auto &column = m_columns[static_cast<std::size_t>(i)];
            column.first = static_cast<std::uint32_t>(m_columnWeights.size());
            for (qint64 j = low / target; j * target < high; ++j) {
                const qint64 overlap = std::min(high, (j + 1) * target) - std::max(low, j * target);
                m_columnWeights.push_back(
                    {static_cast<std::uint32_t>(j * m_bytesPerPixel), static_cast<std::uint32_t>(overlap)});
            }
            column.count = static_cast<std::uint32_t>(m_columnWeights.size()) - column.first;
        }
        return;
    }
    m_columnTotal = static_cast<std::uint64_t>(2 * target);
    m_columnWeights.reserve(static_cast<std::size_t>(2 * target));
    for (qint64 i = 0; i < target; ++i) {
        const Between at = between(i, source, target);
        auto &column = m_columns[static_cast<std::size_t>(i)];
        column.first = static_cast<std::uint32_t>(m_columnWeights.size());
        const auto pixelBytes = static_cast<std::uint32_t>(m_bytesPerPixel);
        m_columnWeights.push_back({at.first * pixelBytes, static_cast<std::uint32_t>(m_columnTotal - at.second)});
        if (at.second > 0)
            m_columnWeights.push_back({(at.first + 1) * pixelBytes, static_cast<std::uint32_t>(at.second)});
        column.count = static_cast<std::uint32_t>(m_columnWeights.size()) - column.first;
    }
}

void Scaler::makeSpans()
{
    const auto stride = static_cast<std::uint32_t>(m_bytesPerPixel);
    m_spans.reserve(m_columns.size());
    for (const Column &column : m_columns) {
        const Weight &first = m_columnWeights[column.first];
        const Weight &last = m_columnWeights[column.first + column.count - 1];
        if (column.count == 1) {
            // The pixel after the only one, of no weight.
            m_spans.push_back({first.source / stride, first.source / stride + 1, first.weight, 0});
        } else {
            m_spans.push_back({first.source / stride, last.source / stride, first.weight, last.weight});
        }
    }
    // Columns of three or four source pixels at most: as that many weights.
    std::uint32_t most = 0;
    for (const Column &column : m_columns)
        most = std::max(most, column.count);
    if (most < 3 || most > 4)
        return;
    m_tapCount = most;
    m_taps.reserve(m_columns.size() * most);
    for (const Column &column : m_columns) {
        for (std::uint32_t k = 0; k < most; ++k)
            m_taps.push_back(k < column.count ? m_columnWeights[column.first + k]
                                              : Weight{m_columnWeights[column.first].source, 0});
    }
    // The same two columns at a time, for 32-bit sums; an odd last column
    // has a partner of no weight.
    const std::size_t pairs = (m_columns.size() + 1) / 2;
    m_tapFirsts.reserve(2 * pairs);
    m_tapWeights.reserve(2 * pairs * SumLanes);
    for (std::size_t i = 0; i < pairs; ++i) {
        const std::size_t left = 2 * i;
        const std::size_t right = std::min(left + 1, m_columns.size() - 1);
        for (const std::size_t column : {left, right})
            m_tapFirsts.push_back(m_columnWeights[m_columns[column].first].source);
        for (const std::size_t column : {left, left + 1}) {
            for (std::uint32_t k = 0; k < SumLanes; ++k) {
                const bool counts = column < m_columns.size() && k < m_columns[column].count;
                m_tapWeights.push_back(counts ? m_columnWeights[m_columns[column].first + k].weight : 0);
            }
        }
    }
}

void Scaler::makeColumnsFirst()
{
    const auto source = static_cast<std::uint64_t>(m_source.width());
    const auto target = static_cast<std::uint64_t>(m_target.width());
    m_columnAt.resize(source + 1);
    m_offsetAt.resize(source + 1);
    for (std::uint64_t j = 0; j <= source; ++j) {
        m_columnAt[j] = static_cast<std::uint32_t>(j * target / source);
        m_offsetAt[j] = static_cast<std::uint32_t>(j * target % source);
    }
    m_paletteLanes.assign(256 * SumLanes, 0);
    for (const Span &span : m_spans)
        m_longColumns = m_longColumns || span.last - span.first > 4;
    const std::size_t count = static_cast<std::size_t>(target) * SumLanes;
    m_columnRow.assign(count, 0);
    // A reduced row's sum is at most 255 times the source width; the share
    // of a row that starts a target row at most the target height - 1, the
    // whole rows of a target row at most source / target + 1.
    const auto height = static_cast<std::uint64_t>(m_target.height());
    const std::uint64_t rows = std::max(height - 1, static_cast<std::uint64_t>(m_source.height()) / height + 1);
    m_narrowColumnParts = m_narrowSums || 255 * source * rows <= std::numeric_limits<std::uint32_t>::max();
    if (m_narrowColumnParts) {
        m_columnWhole32.assign(count, 0);
        m_columnPart32.assign(count, 0);
    } else {
        m_columnWhole64.assign(count, 0);
        m_columnPart64.assign(count, 0);
    }
}

void Scaler::setPalette(const std::uint32_t *pixels, std::size_t count)
{
    if (!m_columnsFirst)
        return;
    for (std::size_t i = 0; i < std::min<std::size_t>(count, 256); ++i) {
        for (std::size_t lane = 0; lane < Channels; ++lane)
            m_paletteLanes[SumLanes * i + lane] = (qFromLittleEndian(pixels[i]) >> (8 * lane)) & 0xff;
    }
}

void Scaler::addIndexedRow(const uchar *indices)
{
    if (m_picture.isNull() || !m_columnsFirst || m_rowsAdded >= m_source.height())
        return;
    const auto *palette = static_cast<const std::uint32_t *>(m_paletteLanes.data());
    const auto *spans = static_cast<const Span *>(m_spans.data());
    const auto whole = static_cast<std::uint32_t>(m_target.width());
    if (m_longColumns)
        run<reduceIndices<true>>(indices, palette, spans, m_spans.size(), m_columnRow.data(), whole);
    else
        run<reduceIndices<false>>(indices, palette, spans, m_spans.size(), m_columnRow.data(), whole);
    addColumnRow();
    ++m_rowsAdded;
}

void Scaler::addRun(qint64 from, qint64 to, std::uint32_t pixel)
{
    if (m_picture.isNull() || !m_columnsFirst || from >= to)
        return;
    const RunColumns columns = runColumns();
    run<addRunTo>(&columns, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), pixel);
}

void Scaler::addPixels(qint64 from, const std::uint32_t *pixels, qint64 count)
{
    if (m_picture.isNull() || !m_columnsFirst || count <= 0)
        return;
    const RunColumns columns = runColumns();
    run<addPixelsTo>(&columns, static_cast<std::uint32_t>(from), pixels, static_cast<std::uint32_t>(count));
}

Scaler::RunColumns Scaler::runColumns()
{
    return {m_columnAt.data(),
            m_offsetAt.data(),
            m_spans.data(),
            m_columnRow.data(),
            static_cast<std::uint32_t>(m_source.width()),
            static_cast<std::uint32_t>(m_target.width())};
}

void Scaler::endRunRow()
{
    if (m_picture.isNull() || !m_columnsFirst || m_rowsAdded >= m_source.height())
        return;
    addColumnRow();
    ++m_rowsAdded;
}

void Scaler::addColumnRow()
{
    if (m_narrowSums)
        addColumnRowAs<std::uint32_t, std::uint32_t>();
    else if (m_narrowColumnParts)
        addColumnRowAs<std::uint64_t, std::uint32_t>();
    else
        addColumnRowAs<std::uint64_t, std::uint64_t>();
}

// The reduced rows are summed as addRowShrinking sums pixel rows, at the
// target's width.
template <class Sum, class Acc>
void Scaler::addColumnRowAs()
{
    Acc *part = nullptr;
    Acc *whole = nullptr;
    Sum *closed = nullptr;
    if constexpr (std::is_same_v<Acc, std::uint32_t>) {
        part = m_columnPart32.data();
        whole = m_columnWhole32.data();
    } else {
        part = m_columnPart64.data();
        whole = m_columnWhole64.data();
    }
    if constexpr (std::is_same_v<Sum, std::uint32_t>)
        closed = m_rowSums32.data();
    else
        closed = m_rowSums64.data();
    const std::uint32_t *row = m_columnRow.data();
    const std::size_t count = m_columnRow.size();
    const qint64 start = m_rowsAdded * m_target.height();
    const qint64 end = start + m_target.height();
    const qint64 boundary = (m_targetRow + 1) * m_source.height();
    if (end < boundary) {
        run<addColumnsWhole<Acc>>(row, whole, count);
        return;
    }
    run<closeColumns<Sum, Acc>>(row, part, whole, closed, count, static_cast<Sum>(boundary - start),
                                static_cast<Acc>(end - boundary), static_cast<Sum>(m_target.height()));
    writeRow(m_targetRow, static_cast<const Sum *>(closed), SumLanes);
    ++m_targetRow;
}

QRgb *Scaler::targetLine(qint64 streamRow)
{
    const auto y = static_cast<int>(m_topRowFirst ? streamRow : m_target.height() - 1 - streamRow);
    return reinterpret_cast<QRgb *>(m_picture.scanLine(y));
}

void Scaler::copyRow(const uchar *pixels)
{
    QRgb *line = targetLine(m_rowsAdded);
    const auto stride = static_cast<std::size_t>(m_bytesPerPixel);
    const auto width = static_cast<std::size_t>(m_target.width());
    // Each pixel's four bytes from its first are blue, green, red and one
    // more, which becomes the opaque alpha; the last pixel has no more.
    for (std::size_t x = 0; x + 1 < width; ++x, pixels += stride) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, pixels, sizeof pixel);
        line[x] = pixel | 0xff000000U;
    }
    line[width - 1] = qRgb(pixels[2], pixels[1], pixels[0]);
}

template <class Sum, class Sample>
void Scaler::reduceRow(const Sample *samples, Sum *sums)
{
    const Weight *const weights = m_columnWeights.data();
    if constexpr (std::is_same_v<Sample, std::uint32_t>) {
        if constexpr (std::is_same_v<Sum, std::uint32_t>) {
            if (onWideVectors() && (m_tapCount == 3 || m_tapCount == 4)) {
                const std::uint32_t *firsts = m_tapFirsts.data();
                const std::uint32_t *tapWeights = m_tapWeights.data();
                const std::size_t pairs = m_tapFirsts.size() / 2;
                const auto stride = static_cast<std::size_t>(m_bytesPerPixel);
                if (m_tapCount == 3)
                    run<reduceTapPairs<3>>(samples, firsts, tapWeights, pairs, stride, sums);
                else
                    run<reduceTapPairs<4>>(samples, firsts, tapWeights, pairs, stride, sums);
                return;
            }
        }
        if (m_tapCount == 3) {
            run<reduceTaps<Sum, 3>>(samples, static_cast<const Weight *>(m_taps.data()), m_spans.size(), sums);
            return;
        }
        if (m_tapCount == 4) {
            run<reduceTaps<Sum, 4>>(samples, static_cast<const Weight *>(m_taps.data()), m_spans.size(), sums);
            return;
        }
        run<reduceSpans<Sum>>(samples, static_cast<std::size_t>(m_bytesPerPixel),
                              static_cast<const Span *>(m_spans.data()), m_spans.size(), sums,
                              static_cast<std::uint32_t>(m_target.width()));
    } else {
        for (const Column &column : m_columns) {
            Sum blue = 0;
            Sum green = 0;
            Sum red = 0;
            const Weight *weight = weights + column.first;
            for (const Weight *end = weight + column.count; weight != end; ++weight) {
                const Sample *pixel = samples + weight->source;
                blue += Sum{weight->weight} * pixel[0];
                green += Sum{weight->weight} * pixel[1];
                red += Sum{weight->weight} * pixel[2];
            }
            sums[0] = blue;
            sums[1] = green;
            sums[2] = red;
            sums += Channels;
        }
    }
}

template <class Sum>
[[gnu::always_inline]] inline void Scaler::writeRow(qint64 streamRow, const Sum *sums, std::size_t lanes)
{
    QRgb *line = targetLine(streamRow);
    const auto width = static_cast<std::size_t>(m_target.width());
    if constexpr (std::is_same_v<Sum, std::uint32_t>) {
        const auto half = static_cast<std::uint32_t>(m_divisor / 2);
        const double inverse = std::nextafter(1.0 / static_cast<double>(m_divisor), 2.0);
        const bool byFactor = m_factor.factor != 0 && onWideVectors();
        if (byFactor && lanes == SumLanes)
            run<divideByFactor>(sums, line, width, half, m_factor.factor, m_factor.shift);
        else if (byFactor)
            run<divideByFactorPacked>(sums, m_channels.data(), line, width, half, m_factor.factor, m_factor.shift);
        else if (lanes == SumLanes)
            run<divideNarrow>(sums, line, width, half, inverse);
        else
            run<divideNarrowPacked>(sums, m_channels.data(), line, width, half, inverse);
    } else {
        const Divider divide(m_divisor);
        for (std::size_t x = 0; x < width; ++x, sums += lanes)
            line[x] = qRgb(static_cast<int>(divide(sums[2])), static_cast<int>(divide(sums[1])),
                           static_cast<int>(divide(sums[0])));
    }
}

template <class Sum>
void Scaler::addRowGrowing(const uchar *pixels)
{
    auto &reduced = [this]() -> auto &
    {
        if constexpr (std::is_same_v<Sum, std::uint32_t>)
            return m_reduced32;
        else
            return m_reduced64;
    }
    ();
    std::swap(reduced[0], reduced[1]);
    Sum *sums = reduced[1].data();
    if (m_growLeft.empty()) {
        reduceRow(pixels, sums);
    } else {
        // Columns that grow: each target pixel between two source pixels.
        const auto total = static_cast<Sum>(m_columnTotal);
        const std::size_t width = m_growLeft.size();
        for (std::size_t i = 0; i < width; ++i, sums += Channels) {
            const uchar *left = pixels + m_growLeft[i];
            const uchar *right = pixels + m_growRight[i];
            const Sum second = m_growWeight[i];
            const Sum first = total - second;
            sums[0] = left[0] * first + right[0] * second;
            sums[1] = left[1] * first + right[1] * second;
            sums[2] = left[2] * first + right[2] * second;
        }
    }
    const qint64 source = m_source.height();
    const qint64 target = m_target.height();
    const auto total = static_cast<Sum>(2 * target);
    Sum *out = [this] {
        if constexpr (std::is_same_v<Sum, std::uint32_t>)
            return m_rowSums32.data();
        else
            return m_rowSums64.data();
    }();
    const std::size_t samples = static_cast<std::size_t>(m_target.width()) * Channels;
    // Every target row whose lower neighbour (or only row) is this one.
    for (; m_targetRow < target; ++m_targetRow) {
        const Between at = between(m_targetRow, source, target);
        const qint64 last = at.second > 0 ? qint64{at.first} + 1 : qint64{at.first};
        if (last != m_rowsAdded)
            break;
        const auto second = static_cast<Sum>(at.second);
        if (second == 0)
            run<scale<Sum>>(reduced[1].data(), out, samples, total);
        else
            run<blend<Sum>>(reduced[0].data(), reduced[1].data(), out, samples, static_cast<Sum>(total - second),
                            second);
        writeRow(m_targetRow, out, Channels);
    }
}

template <class Sum, class Acc, class Whole>
void Scaler::closeTargetRow(const uchar *pixels, std::uint64_t share, std::uint64_t rest)
{
    Acc *part = nullptr;
    Whole *whole = nullptr;
    if constexpr (std::is_same_v<Acc, std::uint64_t>)
        part = m_part64.data();
    else
        part = m_part32.data();
    if constexpr (std::is_same_v<Whole, std::uint16_t>)
        whole = m_whole16.data();
    else if constexpr (std::is_same_v<Whole, std::uint32_t>)
        whole = m_whole32.data();
    else
        whole = m_whole64.data();
    const auto height = static_cast<Acc>(m_target.height());
    if constexpr (std::is_same_v<Acc, std::uint32_t>) {
        // One pass over the row, into a row of closed sums.
        Acc *closed = m_closed32.data();
        if (m_wholeRows > 0)
            run<closeOpenWithWhole<Acc, Whole>>(pixels, part, closed, whole, m_samples, static_cast<Acc>(share),
                                                static_cast<Acc>(rest), height);
        else
            run<closeOpen<Acc>>(pixels, part, closed, m_samples, static_cast<Acc>(share), static_cast<Acc>(rest));
        if constexpr (std::is_same_v<Sum, std::uint32_t>) {
            reduceRow(static_cast<const Acc *>(closed), m_rowSums32.data());
            writeRow(m_targetRow, m_rowSums32.data(), SumLanes);
        } else {
            reduceRow(static_cast<const Acc *>(closed), m_rowSums64.data());
            writeRow(m_targetRow, m_rowSums64.data(), SumLanes);
        }
        m_wholeRows = 0;
        ++m_targetRow;
        return;
    }
    if (m_wholeRows > 0)
        run<closeWithWhole<Acc, Whole>>(pixels, part, static_cast<const Whole *>(whole), m_samples,
                                        static_cast<Acc>(share), height);
    else
        run<close<Acc>>(pixels, part, m_samples, static_cast<Acc>(share));
    if constexpr (std::is_same_v<Sum, std::uint32_t>) {
        reduceRow(static_cast<const Acc *>(part), m_rowSums32.data());
        writeRow(m_targetRow, m_rowSums32.data(), SumLanes);
    } else {
        reduceRow(static_cast<const Acc *>(part), m_rowSums64.data());
        writeRow(m_targetRow, m_rowSums64.data(), SumLanes);
    }
    if (m_wholeRows > 0)
        run<openWithWhole<Acc, Whole>>(pixels, part, whole, m_samples, static_cast<Acc>(rest));
    else
        run<open<Acc>>(pixels, part, m_samples, static_cast<Acc>(rest));
    m_wholeRows = 0;
    ++m_targetRow;
}

template <class Sum, class Acc, class Whole>
void Scaler::addRowShrinking(const uchar *pixels)
{
    // Source row j covers [j * target, (j + 1) * target) of the axis, target
    // row t covers [t * source, (t + 1) * source). A row inside one target row
    // counts with its whole height, so those rows are added up unweighted and
    // multiplied once; the row that ends a target row is added with its share,
    // and what it has left over starts the next one.
    const qint64 start = m_rowsAdded * m_target.height();
    const qint64 end = start + m_target.height();
    const qint64 boundary = (m_targetRow + 1) * m_source.height();
    if (end < boundary) {
        Whole *whole = nullptr;
        if constexpr (std::is_same_v<Whole, std::uint16_t>)
            whole = m_whole16.data();
        else if constexpr (std::is_same_v<Whole, std::uint32_t>)
            whole = m_whole32.data();
        else
            whole = m_whole64.data();
        run<addWhole<Whole>>(pixels, whole, m_samples);
        ++m_wholeRows;
        return;
    }
    closeTargetRow<Sum, Acc, Whole>(pixels, static_cast<std::uint64_t>(boundary - start),
                                    static_cast<std::uint64_t>(end - boundary));
}

void Scaler::scaleRow(const uchar *pixels)
{
    if (!m_shrinkingRows) {
        if (m_narrowSums)
            addRowGrowing<std::uint32_t>(pixels);
        else
            addRowGrowing<std::uint64_t>(pixels);
    } else if (m_wideRowSums) {
        addRowShrinking<std::uint64_t, std::uint64_t, std::uint64_t>(pixels);
    } else if (m_narrowSums) {
        if (m_narrowWhole)
            addRowShrinking<std::uint32_t, std::uint32_t, std::uint16_t>(pixels);
        else
            addRowShrinking<std::uint32_t, std::uint32_t, std::uint32_t>(pixels);
    } else if (m_narrowWhole) {
        addRowShrinking<std::uint64_t, std::uint32_t, std::uint16_t>(pixels);
    } else {
        addRowShrinking<std::uint64_t, std::uint32_t, std::uint32_t>(pixels);
    }
}

void Scaler::addRow(const uchar *pixels)
{
    if (m_picture.isNull() || m_rowsAdded >= m_source.height())
        return;
    if (m_columnsFirst) {
        run<reducePixels>(pixels, static_cast<std::size_t>(m_bytesPerPixel), static_cast<const Span *>(m_spans.data()),
                          m_spans.size(), m_columnRow.data(), static_cast<std::uint32_t>(m_target.width()));
        addColumnRow();
    } else if (m_source == m_target) {
        copyRow(pixels); // at its own size a row is only copied
    } else {
        scaleRow(pixels);
    }
    ++m_rowsAdded;
}

QImage Scaler::takePicture()
{
    return std::move(m_picture);
}
