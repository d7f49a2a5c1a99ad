// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QRgb>
#include <QSize>

#include <array>
#include <cstdint>
#include <vector>

// Scales a picture whose rows arrive as runs of colour over a blank colour, as
// an RLE stream draws them, straight into a picture of the size it is shown
// at. The pixels are the same as Scaler makes from the same rows drawn out
// (exact area averages along a shrinking axis, linear interpolation along a
// growing one), but the work is that of the runs and of the target picture,
// never of the source's size: a run costs the same whatever its length, a row
// the stream skips costs nothing but its count, and each target row is made
// once, at target width.
//
// Rows come bottom row first. Every pixel is blank until a run colours it,
// and within a row runs come from left to right without overlapping.
class RunScaler
{
public:
    RunScaler(QSize source, QSize target, QRgb blank);

    // Whether the target picture could be made at all.
    [[nodiscard]] bool hasPicture() const { return !m_picture.isNull(); }

    // Colours pixels [from, to) of the current row.
    void fill(qint64 from, qint64 to, QRgb colour);
    // Colours pixels [from, to) of the current row with two colours in turn,
    // first at from.
    void alternate(qint64 from, qint64 to, QRgb first, QRgb second);
    // Colours pixels [from, from + count) of the current row, one colour each.
    void pixels(qint64 from, const QRgb *colours, qint64 count);
    // Ends the current row and count - 1 blank rows after it. Rows past the
    // last are not counted.
    void endRows(qint64 count);
    // The rows ended so far.
    [[nodiscard]] qint64 rowsEnded() const { return m_row; }

    // The scaled picture, once every row has been ended.
    [[nodiscard]] QImage takePicture();

private:
    // Per channel (blue, green, red), what the runs add to the blank colour.
    using Delta = std::array<std::int64_t, 3>;
    // A run of alternating colours, kept until its target row is made: the
    // pixels [from, to) of the parity of from get delta more than the rest.
    struct Alternation
    {
        qint64 from;
        qint64 to;
        Delta delta;
    };
    // What the rows add to one target row (or, where rows grow, one source
    // row), over the blank colour.
    struct Accumulator
    {
        // Differences of the sums from one column to the next: a run adds to
        // a whole range of columns in two steps.
        std::vector<std::int64_t> steps;
        // Target columns: what lands in one column alone, added straight.
        std::vector<std::int64_t> points;
        // Source columns growing: the same for every second column.
        std::vector<std::int64_t> everyOther;
        // Target columns: the alternating runs and how many columns they touch.
        std::vector<Alternation> alternations;
        qint64 touched = 0;
        bool empty = true;
    };

    void addFill(Accumulator &to, qint64 from, qint64 end, const Delta &delta) const;
    void addAlternation(Accumulator &to, qint64 from, qint64 end, const Delta &delta);
    void resolve(Accumulator &from, std::int64_t baseWeight, std::int64_t *sums);
    void resolveAlternations(Accumulator &from, std::int64_t *sums);
    void reduceSourceRow(const std::int64_t *values, std::int64_t *sums) const;
    [[nodiscard]] std::int64_t parityOverlap(qint64 column, qint64 from, qint64 end) const;
    void startRow();
    void writeRow(qint64 targetRow, const std::int64_t *sums, std::uint64_t divisor);
    void emitGrowingRows(const std::int64_t *above, const std::int64_t *below);

    qint64 m_sourceWidth;
    qint64 m_sourceHeight;
    qint64 m_targetWidth;
    qint64 m_targetHeight;
    std::array<int, 3> m_blank;
    bool m_shrinkingColumns;
    bool m_shrinkingRows;
    qint64 m_columnTotal; // the weights of a target column add up to this
    qint64 m_width;       // columns of an accumulator: target or source ones

    // Growing columns: the first of the two source columns of each target
    // column, and the second one's weight.
    std::vector<std::uint32_t> m_growFirst;
    std::vector<std::int64_t> m_growSecond;
    // Shrinking columns: for each source column, the target column its left
    // edge lies in, and how much of it lies there (all of it, the target
    // width, unless it straddles that column and the next).
    std::vector<std::uint32_t> m_columnOf;
    std::vector<std::uint32_t> m_firstPart;
    // Shrinking columns: the first and last source columns of each target
    // column.
    std::vector<std::uint32_t> m_firstSource;
    std::vector<std::uint32_t> m_lastSource;

    Accumulator m_rows[2]; // the target row being made and the next
    int m_current = 0;
    std::array<std::int64_t, 2> m_weights = {0, 0}; // of the current row in each
    qint64 m_row = 0;                               // source rows ended
    qint64 m_targetRow = 0;

    std::vector<std::int64_t> m_sums;       // one target row, before division
    std::vector<std::int64_t> m_sourceRow;  // one source row of alternations
    std::vector<std::int64_t> m_reduced[2]; // growing rows: two source rows at target width
    std::vector<std::int64_t> m_blankRow;   // a blank source row at target width
    const std::int64_t *m_below = nullptr;  // growing rows: the latest source row

    QImage m_picture;
};
