#include "picture/scaler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr int Channels = 3; // blue, green, red

// The sums of a shrinking row of the target fit 32 bits while no channel can
// add up to more than 255 times the height.
bool needsWideSums(QSize source)
{
    return qint64{255} * source.height() > std::numeric_limits<std::uint32_t>::max();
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

// The same for sums below 256 times a divisor of at most 2^23, so that every
// rounded sum is a positive 32-bit integer: one multiplication by the inverse
// rounded up, which is exact for all of them (the error it adds stays far below
// 1 / divisor, the least a quotient's fraction can miss a whole number by), and
// which the compiler can do for many sums at once.
class Divider32
{
public:
    explicit Divider32(std::uint32_t divisor)
        : m_half(static_cast<std::int32_t>(divisor / 2))
        , m_inverse(std::nextafter(1.0 / static_cast<double>(divisor), 2.0))
    {
    }
    void operator()(const std::uint32_t *sums, std::int32_t *quotients, std::size_t count) const
    {
        for (std::size_t i = 0; i < count; ++i)
            quotients[i] =
                static_cast<std::int32_t>(static_cast<double>(static_cast<std::int32_t>(sums[i]) + m_half) * m_inverse);
    }

private:
    std::int32_t m_half;
    double m_inverse;
};

// Growing rows can sum in 32 bits while every rounded sum stays below 2^32.
bool growsNarrow(QSize source, QSize target, std::uint64_t columnTotal)
{
    if (target.height() <= source.height())
        return false;
    const std::uint64_t divisor = columnTotal * 2 * static_cast<std::uint64_t>(target.height());
    return divisor <= (std::uint64_t{1} << 23);
}

} // namespace

Scaler::Scaler(QSize source, QSize target, bool topRowFirst, int bytesPerPixel)
    : m_source(source)
    , m_target(target)
    , m_topRowFirst(topRowFirst)
    , m_bytesPerPixel(bytesPerPixel)
    , m_shrinkingRows(target.height() <= source.height())
    , m_wideSums(needsWideSums(source))
    , m_picture(target, QImage::Format_RGB32)
{
    if (m_picture.isNull())
        return;
    makeColumns();
    const auto width = static_cast<std::size_t>(target.width());
    m_rowSums.resize(width * Channels);
    if (m_shrinkingRows) {
        const std::size_t samples = static_cast<std::size_t>(source.width()) * static_cast<std::size_t>(bytesPerPixel);
        // A target row holds at most source / target + 1 whole source rows.
        const bool narrowWhole = source.height() / target.height() + 1 <= 256;
        if (m_wideSums) {
            for (auto &sums : m_sums64)
                sums.assign(samples, 0);
        } else if (narrowWhole) {
            m_sums32[0].assign(samples, 0);
            m_whole16.assign(samples, 0);
        } else {
            for (auto &sums : m_sums32)
                sums.assign(samples, 0);
        }
    } else if ((m_narrowGrowth = growsNarrow(source, target, m_columnTotal))) {
        for (auto &row : m_reduced32)
            row.resize(width * Channels);
        m_blend32.resize(width * Channels);
        m_quotients.resize(width * Channels);
        if (target.width() > source.width()) {
            m_growLeft.resize(width);
            m_growRight.resize(width);
            m_growWeight.resize(width);
            for (std::size_t i = 0; i < width; ++i) {
                const Weight &left = m_columnWeights[m_columns[i].first];
                const Weight &right = m_columns[i].count > 1 ? m_columnWeights[m_columns[i].first + 1] : left;
                m_growLeft[i] = left.source * static_cast<std::uint32_t>(bytesPerPixel);
                m_growRight[i] = right.source * static_cast<std::uint32_t>(bytesPerPixel);
                m_growWeight[i] = m_columns[i].count > 1 ? right.weight : 0;
            }
        }
    } else {
        for (auto &row : m_reduced)
            row.resize(width * Channels);
        m_blend.resize(width * Channels);
    }
}

Scaler::~Scaler() = default;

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
                m_columnWeights.push_back({static_cast<std::uint32_t>(j), static_cast<std::uint32_t>(overlap)});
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
        m_columnWeights.push_back({at.first, static_cast<std::uint32_t>(m_columnTotal - at.second)});
        if (at.second > 0)
            m_columnWeights.push_back({at.first + 1, static_cast<std::uint32_t>(at.second)});
        column.count = static_cast<std::uint32_t>(m_columnWeights.size()) - column.first;
    }
}

template <class Sample>
void Scaler::reduceRow(const Sample *samples, std::uint64_t *sums) const
{
    const auto stride = static_cast<std::size_t>(m_bytesPerPixel);
    const Weight *const weights = m_columnWeights.data();
    for (const Column &column : m_columns) {
        std::uint64_t blue = 0;
        std::uint64_t green = 0;
        std::uint64_t red = 0;
        const Weight *weight = weights + column.first;
        for (const Weight *end = weight + column.count; weight != end; ++weight) {
            const Sample *pixel = samples + std::size_t{weight->source} * stride;
            blue += std::uint64_t{weight->weight} * pixel[0];
            green += std::uint64_t{weight->weight} * pixel[1];
            red += std::uint64_t{weight->weight} * pixel[2];
        }
        sums[0] = blue;
        sums[1] = green;
        sums[2] = red;
        sums += Channels;
    }
}

void Scaler::writeRow(qint64 streamRow, const std::uint64_t *sums, std::uint64_t divisor)
{
    const auto y = static_cast<int>(m_topRowFirst ? streamRow : m_target.height() - 1 - streamRow);
    auto *line = reinterpret_cast<QRgb *>(m_picture.scanLine(y));
    const Divider divide(divisor);
    for (int x = 0; x < m_target.width(); ++x, sums += Channels)
        line[x] = qRgb(static_cast<int>(divide(sums[2])), static_cast<int>(divide(sums[1])),
                       static_cast<int>(divide(sums[0])));
}

void Scaler::writeRow(qint64 streamRow, const std::uint32_t *sums, std::uint32_t divisor)
{
    const auto y = static_cast<int>(m_topRowFirst ? streamRow : m_target.height() - 1 - streamRow);
    auto *line = reinterpret_cast<QRgb *>(m_picture.scanLine(y));
    std::int32_t *channels = m_quotients.data();
    const Divider32 divide(divisor);
    divide(sums, channels, m_quotients.size());
    for (int x = 0; x < m_target.width(); ++x, channels += Channels)
        line[x] = qRgb(channels[2], channels[1], channels[0]);
}

void Scaler::reduceGrowingRow(const uchar *pixels, std::uint32_t *sums)
{
    if (m_growLeft.empty()) {
        // Columns that shrink or keep their number: the general way.
        reduceRow(pixels, m_rowSums.data());
        std::copy(m_rowSums.begin(), m_rowSums.end(), sums);
        return;
    }
    const auto total = static_cast<std::uint32_t>(m_columnTotal);
    const std::size_t width = m_growLeft.size();
    for (std::size_t i = 0; i < width; ++i, sums += Channels) {
        const uchar *left = pixels + m_growLeft[i];
        const uchar *right = pixels + m_growRight[i];
        const std::uint32_t second = m_growWeight[i];
        const std::uint32_t first = total - second;
        sums[0] = left[0] * first + right[0] * second;
        sums[1] = left[1] * first + right[1] * second;
        sums[2] = left[2] * first + right[2] * second;
    }
}

template <class Acc, class Whole>
void Scaler::addRowShrinking(const uchar *pixels, Acc *part, Whole *whole)
{
    // Source row j covers [j * target, (j + 1) * target) of the axis, target
    // row t covers [t * source, (t + 1) * source). A row inside one target row
    // counts with its whole height, so those rows are added up unweighted and
    // multiplied once; only a row that straddles two target rows is split.
    const qint64 source = m_source.height();
    const qint64 target = m_target.height();
    const qint64 start = m_rowsAdded * target;
    const qint64 end = start + target;
    const qint64 boundary = (m_targetRow + 1) * source;
    const std::size_t samples = static_cast<std::size_t>(m_source.width()) * static_cast<std::size_t>(m_bytesPerPixel);

    if (end <= boundary) {
        for (std::size_t i = 0; i < samples; ++i)
            whole[i] = static_cast<Whole>(whole[i] + pixels[i]);
        if (end < boundary)
            return;
    } else {
        const auto share = static_cast<Acc>(boundary - start);
        for (std::size_t i = 0; i < samples; ++i)
            part[i] += share * pixels[i];
    }
    const auto height = static_cast<Acc>(target);
    for (std::size_t i = 0; i < samples; ++i)
        part[i] += height * whole[i];
    reduceRow(part, m_rowSums.data());
    writeRow(m_targetRow, m_rowSums.data(), m_columnTotal * static_cast<std::uint64_t>(source));
    std::fill(whole, whole + samples, Whole{0});
    if (end > boundary) {
        // The rest of a straddling row starts the next target row.
        const auto rest = static_cast<Acc>(end - boundary);
        for (std::size_t i = 0; i < samples; ++i)
            part[i] = rest * pixels[i];
    } else {
        std::fill(part, part + samples, Acc{0});
    }
    ++m_targetRow;
}

void Scaler::addRowGrowing(const uchar *pixels)
{
    if (m_narrowGrowth) {
        std::swap(m_reduced32[0], m_reduced32[1]);
        reduceGrowingRow(pixels, m_reduced32[1].data());
    } else {
        std::swap(m_reduced[0], m_reduced[1]);
        reduceRow(pixels, m_reduced[1].data());
    }
    const qint64 source = m_source.height();
    const qint64 target = m_target.height();
    const auto total = static_cast<std::uint64_t>(2 * target);
    const std::size_t samples = m_rowSums.size();
    // Every target row whose lower neighbour (or only row) is this one.
    for (; m_targetRow < target; ++m_targetRow) {
        const Between at = between(m_targetRow, source, target);
        const qint64 last = at.second > 0 ? qint64{at.first} + 1 : qint64{at.first};
        if (last != m_rowsAdded)
            break;
        if (m_narrowGrowth) {
            const std::uint32_t *below = m_reduced32[1].data();
            const std::uint32_t *above = m_reduced32[0].data();
            const auto second = static_cast<std::uint32_t>(at.second);
            const auto first = static_cast<std::uint32_t>(total - at.second);
            std::uint32_t *blend = m_blend32.data();
            if (second == 0) {
                for (std::size_t i = 0; i < samples; ++i)
                    blend[i] = below[i] * first;
            } else {
                for (std::size_t i = 0; i < samples; ++i)
                    blend[i] = above[i] * first + below[i] * second;
            }
            writeRow(m_targetRow, m_blend32.data(), static_cast<std::uint32_t>(m_columnTotal * total));
            continue;
        }
        const std::uint64_t *below = m_reduced[1].data();
        const std::uint64_t *above = m_reduced[0].data();
        if (at.second == 0) {
            for (std::size_t i = 0; i < samples; ++i)
                m_blend[i] = below[i] * total;
        } else {
            for (std::size_t i = 0; i < samples; ++i)
                m_blend[i] = above[i] * (total - at.second) + below[i] * at.second;
        }
        writeRow(m_targetRow, m_blend.data(), m_columnTotal * total);
    }
}

void Scaler::addRow(const uchar *pixels)
{
    if (m_picture.isNull() || m_rowsAdded >= m_source.height())
        return;
    if (m_source == m_target) {
        // At its own size a row is only copied.
        const auto y = static_cast<int>(m_topRowFirst ? m_rowsAdded : m_target.height() - 1 - m_rowsAdded);
        auto *line = reinterpret_cast<QRgb *>(m_picture.scanLine(y));
        const auto stride = static_cast<std::size_t>(m_bytesPerPixel);
        for (int x = 0; x < m_target.width(); ++x, pixels += stride)
            line[x] = qRgb(pixels[2], pixels[1], pixels[0]);
    } else if (!m_shrinkingRows) {
        addRowGrowing(pixels);
    } else if (m_wideSums) {
        addRowShrinking(pixels, m_sums64[0].data(), m_sums64[1].data());
    } else if (!m_whole16.empty()) {
        addRowShrinking(pixels, m_sums32[0].data(), m_whole16.data());
    } else {
        addRowShrinking(pixels, m_sums32[0].data(), m_sums32[1].data());
    }
    ++m_rowsAdded;
}

QImage Scaler::takePicture()
{
    return std::move(m_picture);
}
