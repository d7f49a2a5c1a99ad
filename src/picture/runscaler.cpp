// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "picture/runscaler.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns runs of colour into a finished scaled picture without drawing the source rows out. Runs
// are recorded as signed differences from the blank colour in one or two accumulators, weighted by
// how much of the source row lies in a target row. Ending rows resolves an accumulator into sums
// over columns, divides them once and writes a scan line. Each axis shrinks by area or grows by
// interpolation, independently of the other, so the tables and units depend on which. A row's runs
// must be given before endRows() closes it, and the picture taken only after the last row is
// ended.
constexpr int Channels = 3; // blue, green, red

// sum / divisor rounded to the nearest integer, ties up, for a quotient that
// is a channel value: a double gives it within one, and one step mends it.
class Divider
{
public:
    explicit Divider(std::uint64_t divisor)
        : m_divisor(divisor)
        , m_inverse(1.0 / static_cast<double>(divisor))
    {
    }
    // Multiplying by the stored inverse avoids a 64-bit division per channel; the comparison
    // afterwards is done in integers, so the result does not depend on how the double was rounded.
    [[nodiscard]] int operator()(std::uint64_t sum) const
    {
        // Adding half the divisor makes the division round to nearest: with divisor 6, a sum of 9
        // becomes 12 and gives 2, while 8 becomes 11 and gives 1.
        const std::uint64_t rounded = sum + m_divisor / 2;
        auto quotient = static_cast<std::uint64_t>(static_cast<double>(rounded) * m_inverse);
        if (quotient * m_divisor > rounded)
            --quotient;
        else if ((quotient + 1) * m_divisor <= rounded)
            ++quotient;
        return static_cast<int>(quotient);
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
    qint64 first;
    qint64 second; // 0 when only first counts
};

// Pixel centres are compared in whole numbers, so nothing is rounded. Growing 2 pixels to 4 gives
// positions -2, 2, 6 and 10 in units of which 8 make a source pixel: target 0 is source 0 alone,
// target 1 mixes in 2/8 of source 1, target 2 mixes in 6/8, and target 3 is source 1 alone.
Between between(qint64 i, qint64 source, qint64 target)
{
    const qint64 position = (2 * i + 1) * source - target; // in halves of 1/target source pixels
    if (position < 0)
        return {0, 0};
    const qint64 first = position / (2 * target);
    // At the last source pixel there is no right neighbour to blend with, so the weight is dropped
    // rather than pointing one past the end.
    if (first >= source - 1)
        return {source - 1, 0};
    return {first, position % (2 * target)};
}

// Adds value to one column of a table of sums.
void addPoint(std::int64_t *sums, qint64 column, const std::array<std::int64_t, 3> &value)
{
    for (int c = 0; c < Channels; ++c)
        sums[column * Channels + c] += value[static_cast<std::size_t>(c)];
}

// Adds value to columns [from, to) of a table of steps.
void addRange(std::int64_t *steps, qint64 from, qint64 to, const std::array<std::int64_t, 3> &value)
{
    // Only the two ends are written; a running sum in resolve() later spreads the value over the
    // columns between. The closing entry is at to itself, which may be one past the last column,
    // so the table needs room there.
    for (int c = 0; c < Channels; ++c) {
        steps[from * Channels + c] += value[static_cast<std::size_t>(c)];
        steps[to * Channels + c] -= value[static_cast<std::size_t>(c)];
    }
}

std::array<std::int64_t, 3> times(const std::array<std::int64_t, 3> &delta, std::int64_t factor)
{
    return {delta[0] * factor, delta[1] * factor, delta[2] * factor};
}

// How many of the columns [from, to] have the parity of parity.
qint64 ofParity(qint64 from, qint64 to, qint64 parity)
{
    // Moves up by one when from has the wrong parity. For 3 to 8 and parity 0 it starts at 4 and
    // counts 4, 6 and 8, which is (8 - 4) / 2 + 1 = 3. An empty range gives 0.
    const qint64 first = from + ((from - parity) & 1);
    return first > to ? 0 : (to - first) / 2 + 1;
}

} // namespace

// Chooses the units for both axes and builds the column tables once, so that a run later finds its
// target columns by lookup instead of division. If the picture cannot be made, the tables stay
// empty, so hasPicture() has to be asked before runs are drawn.
RunScaler::RunScaler(QSize source, QSize target, QRgb blank)
    : m_sourceWidth(source.width())
    , m_sourceHeight(source.height())
    , m_targetWidth(target.width())
    , m_targetHeight(target.height())
    , m_blank{qBlue(blank), qGreen(blank), qRed(blank)}
    , m_shrinkingColumns(target.width() <= source.width())
    , m_shrinkingRows(target.height() <= source.height())
    , m_columnTotal(m_shrinkingColumns ? m_sourceWidth : 2 * m_targetWidth)
    , m_width(m_shrinkingColumns ? m_targetWidth : m_sourceWidth)
    , m_picture(target, QImage::Format_RGB32)
{
    if (m_picture.isNull())
        return;
    // Two spare columns take the closing entries: a range ending at the row's end closes at
    // m_width, and an alternation, which closes two columns after its last pixel, can reach
    // m_width + 1.
    const auto columns = static_cast<std::size_t>(m_width + 2) * Channels;
    for (Accumulator &row : m_rows) {
        row.steps.assign(columns, 0);
        if (m_shrinkingColumns)
            row.points.assign(columns, 0);
        if (!m_shrinkingColumns)
            row.everyOther.assign(columns, 0);
    }
    const auto width = static_cast<std::size_t>(m_targetWidth);
    m_sums.resize(width * Channels);
    if (m_shrinkingColumns) {
        m_firstSource.resize(width);
        m_lastSource.resize(width);
        for (std::size_t i = 0; i < width; ++i) {
            // With 5 source and 2 target columns, column 0 takes source pixels 0 to 2 and column 1
            // takes 2 to 4; pixel 2 is in both because it straddles their border.
            const auto low = static_cast<qint64>(i) * m_sourceWidth;
            m_firstSource[i] = static_cast<std::uint32_t>(low / m_targetWidth);
            m_lastSource[i] = static_cast<std::uint32_t>((low + m_sourceWidth - 1) / m_targetWidth);
        }
        m_columnOf.resize(static_cast<std::size_t>(m_sourceWidth));
        m_firstPart.resize(static_cast<std::size_t>(m_sourceWidth));
        for (qint64 j = 0; j < m_sourceWidth; ++j) {
            // Positions are in units of which a source pixel has m_targetWidth and a target column
            // m_sourceWidth. For 5 to 2, pixel 2 begins at 4 and column 0 ends at 5, so its first
            // part is 1 of 2 units and the other unit falls to column 1.
            const qint64 low = j * m_targetWidth;
            const qint64 column = low / m_sourceWidth;
            m_columnOf[static_cast<std::size_t>(j)] = static_cast<std::uint32_t>(column);
            m_firstPart[static_cast<std::size_t>(j)] =
                static_cast<std::uint32_t>(std::min(m_targetWidth, (column + 1) * m_sourceWidth - low));
        }
    } else {
        m_growFirst.resize(width);
        m_growSecond.resize(width);
        for (std::size_t i = 0; i < width; ++i) {
            const Between at = between(static_cast<qint64>(i), m_sourceWidth, m_targetWidth);
            m_growFirst[i] = static_cast<std::uint32_t>(at.first);
            m_growSecond[i] = at.second;
        }
    }
    if (!m_shrinkingRows) {
        for (auto &row : m_reduced)
            row.resize(width * Channels);
        // Scaled like a row that resolve() makes with a base weight of 1, so that blank and
        // coloured rows can be interpolated with each other directly.
        m_blankRow.resize(width * Channels);
        for (std::size_t i = 0; i < width * Channels; ++i)
            m_blankRow[i] = m_blank[i % Channels] * m_columnTotal;
    }
    startRow();
}

// Sets how much of the current source row goes to the target row being made and to the next one.
// It reads both m_row and m_targetRow, so it must run after the two have been advanced.
void RunScaler::startRow()
{
    // When rows grow, each source row is collected alone in m_rows[0] at full weight, and the
    // vertical blend is left to emitGrowingRows().
    if (!m_shrinkingRows) {
        m_weights = {1, 0};
        return;
    }
    // Source row j covers [j * target, (j + 1) * target) of the axis, target
    // row t covers [t * source, (t + 1) * source): a source row lies in one
    // target row or straddles two.
    const qint64 start = m_row * m_targetHeight;
    const qint64 end = start + m_targetHeight;
    // For 5 source and 2 target rows, source row 2 covers 4 to 6 and the border is at 5, so the
    // weights are 1 and 1. The two add up to m_targetHeight in either case.
    const qint64 boundary = (m_targetRow + 1) * m_sourceHeight;
    if (end <= boundary)
        m_weights = {m_targetHeight, 0};
    else
        m_weights = {boundary - start, end - boundary};
}

// Adds a run in constant time whatever its length. The range must not be empty and must lie within
// the row, since end - 1 is used as an index.
void RunScaler::addFill(Accumulator &to, qint64 from, qint64 end, const Delta &delta) const
{
    to.empty = false;
    std::int64_t *steps = to.steps.data();
    if (!m_shrinkingColumns) {
        addRange(steps, from, end, delta);
        return;
    }
    // Source column j covers [j * target, (j + 1) * target) of the axis,
    // target column i covers [i * source, (i + 1) * source): the run covers
    // whole target columns but for the first and the last.
    const qint64 low = from * m_targetWidth;
    const qint64 high = end * m_targetWidth;
    const qint64 first = m_columnOf[static_cast<std::size_t>(from)];
    const auto lastPixel = static_cast<std::size_t>(end - 1);
    // The last pixel's table entry names the column of its left edge; if part of it spills over,
    // the run reaches one column further.
    const qint64 last = qint64{m_columnOf[lastPixel]} + (m_firstPart[lastPixel] < m_targetWidth ? 1 : 0);
    std::int64_t *points = to.points.data();
    if (first == last) {
        addPoint(points, first, times(delta, high - low));
        return;
    }
    // Partly covered end columns get their exact share, and the whole ones between get a full
    // m_sourceWidth through the steps. For 5 to 2, the run from 1 to 4 covers 2 to 8, so columns 0
    // and 1 get 3 units each, together the 6 units of three pixels.
    addPoint(points, first, times(delta, (first + 1) * m_sourceWidth - low));
    if (last > first + 1)
        addRange(steps, first + 1, last, times(delta, m_sourceWidth));
    addPoint(points, last, times(delta, high - last * m_sourceWidth));
}

void RunScaler::addAlternation(Accumulator &to, qint64 from, qint64 end, const Delta &delta)
{
    to.empty = false;
    if (!m_shrinkingColumns) {
        // Every second column from from on: steps two columns apart.
        const qint64 last = from + 2 * ((end - 1 - from) / 2);
        std::int64_t *steps = to.everyOther.data();
        for (int c = 0; c < Channels; ++c) {
            steps[from * Channels + c] += delta[static_cast<std::size_t>(c)];
            steps[(last + 2) * Channels + c] -= delta[static_cast<std::size_t>(c)];
        }
        return;
    }
    const qint64 first = m_columnOf[static_cast<std::size_t>(from)];
    const auto lastPixel = static_cast<std::size_t>(end - 1);
    const qint64 last = qint64{m_columnOf[lastPixel]} + (m_firstPart[lastPixel] < m_targetWidth ? 1 : 0);
    if (last - first < 4) {
        // A few target columns: added now, each by itself.
        for (qint64 i = first; i <= last; ++i)
            addPoint(to.points.data(), i, times(delta, parityOverlap(i, from, end)));
        return;
    }
    // Wide runs wait until the target row is resolved, when the total number of columns touched
    // tells which way of adding them is cheaper.
    to.alternations.push_back({from, end, delta});
    to.touched += last - first + 1;
}

// Records a solid run in the one or two target rows the source row reaches. The caller keeps the
// range within the row, as only an empty range and rows past the last are turned away here.
void RunScaler::fill(qint64 from, qint64 to, QRgb colour)
{
    if (from >= to || m_row >= m_sourceHeight)
        return;
    // Storing the difference from blank lets untouched pixels cost nothing, and a run in the blank
    // colour is dropped at once. The difference may be negative.
    const Delta delta = {qBlue(colour) - m_blank[0], qGreen(colour) - m_blank[1], qRed(colour) - m_blank[2]};
    if (delta == Delta{0, 0, 0})
        return;
    for (int k = 0; k < 2; ++k) {
        // Index 0 is the target row being made and index 1 the next; flipping m_current with the
        // exclusive or swaps their roles without moving data.
        if (const std::int64_t weight = m_weights[static_cast<std::size_t>(k)])
            addFill(m_rows[m_current ^ k], from, to, times(delta, weight));
    }
}

void RunScaler::alternate(qint64 from, qint64 to, QRgb first, QRgb second)
{
    // With equal colours or a single pixel there is no alternation left, and at most two plain
    // fills do the same. Both ignore an empty range.
    if (first == second || to - from <= 1) {
        fill(from, std::min(to, from + 1), first);
        fill(from + 1, to, second);
        return;
    }
    if (m_row >= m_sourceHeight)
        return;
    // With first at 200 and second at 50, the run is 50 throughout plus 150 on from, from + 2 and
    // so on.
    const Delta delta = {qBlue(first) - qBlue(second), qGreen(first) - qGreen(second), qRed(first) - qRed(second)};
    if (m_shrinkingColumns) {
        const qint64 firstColumn = m_columnOf[static_cast<std::size_t>(from)];
        const auto lastPixel = static_cast<std::size_t>(to - 1);
        const qint64 lastColumn = qint64{m_columnOf[lastPixel]} + (m_firstPart[lastPixel] < m_targetWidth ? 1 : 0);
        if (lastColumn - firstColumn < 4) {
            // A few target columns: both colours added to each at once.
            const Delta base = {qBlue(second) - m_blank[0], qGreen(second) - m_blank[1], qRed(second) - m_blank[2]};
            const qint64 low = from * m_targetWidth;
            const qint64 high = to * m_targetWidth;
            for (int k = 0; k < 2; ++k) {
                const std::int64_t weight = m_weights[static_cast<std::size_t>(k)];
                if (weight == 0)
                    continue;
                Accumulator &row = m_rows[m_current ^ k];
                row.empty = false;
                for (qint64 i = firstColumn; i <= lastColumn; ++i) {
                    const std::int64_t covered =
                        std::min(high, (i + 1) * m_sourceWidth) - std::max(low, i * m_sourceWidth);
                    // The whole overlap carries the second colour, and the overlap of the first
                    // colour's pixels carries the difference on top, which gives the same sums as
                    // the two-step way below.
                    const std::int64_t everyOther = parityOverlap(i, from, to);
                    for (int c = 0; c < Channels; ++c) {
                        const auto channel = static_cast<std::size_t>(c);
                        row.points[static_cast<std::size_t>(i * Channels + c)] +=
                            weight * (base[channel] * covered + delta[channel] * everyOther);
                    }
                }
            }
            return;
        }
    }
    // The second colour throughout, and the difference on every other pixel.
    fill(from, to, second);
    for (int k = 0; k < 2; ++k) {
        if (const std::int64_t weight = m_weights[static_cast<std::size_t>(k)])
            addAlternation(m_rows[m_current ^ k], from, to, times(delta, weight));
    }
}

// Adds single pixels one by one, at a cost that grows with count; blank ones are skipped. The
// range from from to from + count must lie within the row.
void RunScaler::pixels(qint64 from, const QRgb *colours, qint64 count)
{
    if (count <= 0 || m_row >= m_sourceHeight)
        return;
    for (int k = 0; k < 2; ++k) {
        const std::int64_t weight = m_weights[static_cast<std::size_t>(k)];
        if (weight == 0)
            continue;
        Accumulator &to = m_rows[m_current ^ k];
        to.empty = false;
        std::int64_t *steps = to.steps.data();
        for (qint64 i = 0; i < count; ++i) {
            const QRgb colour = colours[i];
            const Delta delta = {qBlue(colour) - m_blank[0], qGreen(colour) - m_blank[1], qRed(colour) - m_blank[2]};
            if (delta == Delta{0, 0, 0})
                continue;
            const qint64 pixel = from + i;
            if (!m_shrinkingColumns) {
                addRange(steps, pixel, pixel + 1, times(delta, weight));
                continue;
            }
            // A source pixel lies in one target column or straddles two.
            const qint64 first = m_columnOf[static_cast<std::size_t>(pixel)];
            const qint64 part = m_firstPart[static_cast<std::size_t>(pixel)];
            std::int64_t *points = to.points.data();
            addPoint(points, first, times(delta, weight * part));
            // The two parts add up to m_targetWidth, so a straddling pixel still counts exactly
            // once in total. A pixel lying wholly in its column must not touch the next one.
            if (part < m_targetWidth)
                addPoint(points, first + 1, times(delta, weight * (m_targetWidth - part)));
        }
    }
}

// The part of target column column that the pixels [from, end) of the parity
// of from cover.
std::int64_t RunScaler::parityOverlap(qint64 column, qint64 from, qint64 end) const
{
    const qint64 low = column * m_sourceWidth;
    const qint64 high = low + m_sourceWidth;
    // Clips the run to the source pixels that reach into this column; the result stays in the
    // units of which a pixel has m_targetWidth.
    const qint64 firstPixel = std::max<qint64>(from, m_firstSource[static_cast<std::size_t>(column)]);
    const qint64 lastPixel = std::min<qint64>(end - 1, m_lastSource[static_cast<std::size_t>(column)]);
    if (firstPixel > lastPixel)
        return 0;
    const qint64 parity = from & 1;
    const auto overlap = [&](qint64 pixel) {
        return std::min(high, (pixel + 1) * m_targetWidth) - std::max(low, pixel * m_targetWidth);
    };
    std::int64_t covered = 0;
    // Only the outermost pixels can be cut by the column's borders, so they are measured and the
    // inner ones merely counted. For 10 columns to 2, a run from 1 to 10 meets column 0 in pixels
    // 1 to 4; pixels 1 and 3 have the right parity and give 2 + 2 = 4 units.
    if ((firstPixel & 1) == parity)
        covered += overlap(firstPixel);
    // Without this test a column that meets the run in a single pixel would count that pixel
    // twice.
    if (lastPixel > firstPixel) {
        if ((lastPixel & 1) == parity)
            covered += overlap(lastPixel);
        covered += ofParity(firstPixel + 1, lastPixel - 1, parity) * m_targetWidth;
    }
    return covered;
}

// Reduces a source row of values to target columns by exact areas.
void RunScaler::reduceSourceRow(const std::int64_t *values, std::int64_t *sums) const
{
    for (qint64 i = 0; i < m_targetWidth; ++i, sums += Channels) {
        const qint64 low = i * m_sourceWidth;
        const qint64 high = low + m_sourceWidth;
        // Starts at the source pixel holding the column's left edge and stops at its right edge,
        // so a pixel on a border is visited for both columns, each time with its own share.
        for (qint64 j = low / m_targetWidth; j * m_targetWidth < high; ++j) {
            const qint64 overlap = std::min(high, (j + 1) * m_targetWidth) - std::max(low, j * m_targetWidth);
            for (int c = 0; c < Channels; ++c)
                sums[c] += overlap * values[j * Channels + c];
        }
    }
}

void RunScaler::resolveAlternations(Accumulator &from, std::int64_t *sums)
{
    if (from.alternations.empty())
        return;
    // Compares the columns touched with the cost of a pass over the source row. At a source width
    // of 1000, 200 touched columns are added singly, while 300 make one shared pass cheaper.
    if (from.touched * 4 <= m_sourceWidth) {
        // Few target columns: each by itself.
        for (const Alternation &run : from.alternations) {
            const qint64 first = m_columnOf[static_cast<std::size_t>(run.from)];
            const auto lastPixel = static_cast<std::size_t>(run.to - 1);
            const qint64 last = qint64{m_columnOf[lastPixel]} + (m_firstPart[lastPixel] < m_targetWidth ? 1 : 0);
            for (qint64 i = first; i <= last; ++i) {
                const std::int64_t covered = parityOverlap(i, run.from, run.to);
                for (int c = 0; c < Channels; ++c)
                    sums[i * Channels + c] += covered * run.delta[static_cast<std::size_t>(c)];
            }
        }
    } else {
        // Many: drawn out at source width once, then reduced.
        m_sourceRow.assign(static_cast<std::size_t>(m_sourceWidth + 2) * Channels, 0);
        std::int64_t *steps = m_sourceRow.data();
        for (const Alternation &run : from.alternations) {
            const qint64 last = run.from + 2 * ((run.to - 1 - run.from) / 2);
            for (int c = 0; c < Channels; ++c) {
                steps[run.from * Channels + c] += run.delta[static_cast<std::size_t>(c)];
                steps[(last + 2) * Channels + c] -= run.delta[static_cast<std::size_t>(c)];
            }
        }
        // Sums at a stride of two, so odd and even columns carry separate running values. Columns
        // 0 and 1 already hold their own starting values.
        for (qint64 j = 2; j < m_sourceWidth; ++j)
            for (int c = 0; c < Channels; ++c)
                steps[j * Channels + c] += steps[(j - 2) * Channels + c];
        reduceSourceRow(steps, sums);
    }
    from.alternations.clear();
    from.touched = 0;
}

// The sums of one target row (or, where rows grow, of one source row at
// target width): the blank colour at baseWeight, and what the runs add.
void RunScaler::resolve(Accumulator &from, std::int64_t baseWeight, std::int64_t *sums)
{
    const auto width = static_cast<std::size_t>(m_targetWidth);
    for (std::size_t i = 0; i < width * Channels; ++i)
        sums[i] = m_blank[i % Channels] * baseWeight * m_columnTotal;
    if (from.empty)
        return;
    std::int64_t *steps = from.steps.data();
    const auto columns = static_cast<std::size_t>(m_width);
    // Undoes the differences in place: afterwards each column holds its full value, which is why
    // the table has to be cleared before it can collect again.
    for (std::size_t j = 1; j < columns; ++j)
        for (std::size_t c = 0; c < Channels; ++c)
            steps[j * Channels + c] += steps[(j - 1) * Channels + c];
    if (m_shrinkingColumns) {
        for (std::size_t i = 0; i < width * Channels; ++i)
            sums[i] += steps[i] + from.points[i];
        std::fill(from.points.begin(), from.points.end(), 0);
        resolveAlternations(from, sums);
    } else {
        std::int64_t *other = from.everyOther.data();
        for (std::size_t j = 2; j < columns; ++j)
            for (std::size_t c = 0; c < Channels; ++c)
                other[j * Channels + c] += other[(j - 2) * Channels + c];
        // Plain runs and alternations are joined at source width first, so that the interpolation
        // below is done once for both.
        for (std::size_t j = 0; j < columns * Channels; ++j)
            steps[j] += other[j];
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t first = m_growFirst[i] * std::size_t{Channels};
            const std::int64_t second = m_growSecond[i];
            for (std::size_t c = 0; c < Channels; ++c) {
                // The two weights add up to m_columnTotal, matching the scale of the blank part.
                // At the edges second is 0 and only the first column counts.
                sums[i * Channels + c] += steps[first + c] * (m_columnTotal - second);
                if (second > 0)
                    sums[i * Channels + c] += steps[first + Channels + c] * second;
            }
        }
        std::fill(from.everyOther.begin(), from.everyOther.end(), 0);
    }
    std::fill(from.steps.begin(), from.steps.end(), 0);
    from.empty = true;
}

// Divides once at the very end, so no rounding builds up on the way. The cast to unsigned relies
// on sums that are not negative, which holds as long as runs in a row do not overlap: two black
// runs on the same white pixel would take 255 off twice.
void RunScaler::writeRow(qint64 targetRow, const std::int64_t *sums, std::uint64_t divisor)
{
    // Rows come bottom row first.
    auto *line = reinterpret_cast<QRgb *>(m_picture.scanLine(static_cast<int>(m_targetHeight - 1 - targetRow)));
    const Divider divide(divisor);
    for (qint64 x = 0; x < m_targetWidth; ++x, sums += Channels)
        line[x] = qRgb(divide(static_cast<std::uint64_t>(sums[2])), divide(static_cast<std::uint64_t>(sums[1])),
                       divide(static_cast<std::uint64_t>(sums[0])));
}

// Every target row whose lower neighbour (or only row) is the latest source
// row, interpolated between it and the one before.
void RunScaler::emitGrowingRows(const std::int64_t *above, const std::int64_t *below)
{
    const qint64 total = 2 * m_targetHeight;
    const std::size_t samples = m_sums.size();
    // Resumes where the previous source row stopped and breaks at the first target row that needs
    // a later one. Growing 2 rows to 4, source row 0 yields target row 0, and source row 1 yields
    // rows 1, 2 and 3.
    for (; m_targetRow < m_targetHeight; ++m_targetRow) {
        const Between at = between(m_targetRow, m_sourceHeight, m_targetHeight);
        const qint64 last = at.second > 0 ? at.first + 1 : at.first;
        if (last != m_row)
            break;
        // For the first source row above is still null; it is not read then, because a blend needs
        // a lower neighbour of at least row 1.
        if (at.second == 0) {
            for (std::size_t i = 0; i < samples; ++i)
                m_sums[i] = below[i] * total;
        } else {
            for (std::size_t i = 0; i < samples; ++i)
                m_sums[i] = above[i] * (total - at.second) + below[i] * at.second;
        }
        writeRow(m_targetRow, m_sums.data(), static_cast<std::uint64_t>(m_columnTotal * total));
    }
}

// Closes the current row and writes whichever target rows are now complete. Runs given afterwards
// belong to the row after the count rows ended here.
void RunScaler::endRows(qint64 count)
{
    if (m_picture.isNull() || count <= 0 || m_row >= m_sourceHeight)
        return;
    // Keeps m_row from passing the source height, however large the count is.
    count = std::min(count, m_sourceHeight - m_row);
    if (m_shrinkingRows) {
        // Every target row whose span ends by the end of the last row ended.
        m_row += count;
        const qint64 reached = m_row * m_targetHeight;
        const auto divisor = static_cast<std::uint64_t>(m_columnTotal * m_sourceHeight);
        // For 5 rows to 2, two ended rows reach 4 and complete nothing; the third reaches 6, past
        // the border at 5, and target row 0 is written. In a long skip, the later rounds find
        // empty accumulators and write plain blank rows.
        while (m_targetRow < m_targetHeight && (m_targetRow + 1) * m_sourceHeight <= reached) {
            resolve(m_rows[m_current], m_sourceHeight, m_sums.data());
            writeRow(m_targetRow, m_sums.data(), divisor);
            // The next accumulator already holds the share of a source row that straddled the
            // border, so it becomes the current one, and the one just emptied takes the following
            // row.
            m_current ^= 1;
            ++m_targetRow;
        }
        startRow();
        return;
    }
    // Rows grow: fewer source rows than target rows, each made at target width.
    for (qint64 k = 0; k < count; ++k) {
        const std::int64_t *above = m_below;
        // Only the first of the rows ended can have been coloured; the others are blank by
        // definition and share m_blankRow.
        if (k == 0 && !m_rows[0].empty) {
            // Picks the buffer that above does not point to, since the previous row is still
            // needed for the blend.
            std::vector<std::int64_t> &row = (above == m_reduced[0].data()) ? m_reduced[1] : m_reduced[0];
            resolve(m_rows[0], 1, row.data());
            m_below = row.data();
        } else {
            m_below = m_blankRow.data();
        }
        emitGrowingRows(above, m_below);
        ++m_row;
    }
}

// Hands the picture over by moving it, so it can be taken once. QImage does not clear its pixels
// when created, so rows not yet ended would hold undefined content.
QImage RunScaler::takePicture()
{
    return std::move(m_picture);
}
