// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QRgb>
#include <QSize>

#include <cstdint>
#include <vector>

// Scales a picture that arrives one row at a time straight into a picture of
// the size it is shown at, holding no more than a row or two of the source.
//
// Each axis by itself: an axis that shrinks is averaged over exact areas (every
// source pixel counts with the share of its area that falls into the target
// pixel, in integers, and each sum is rounded once at the end); an axis that
// grows is interpolated linearly between the two nearest source pixels, their
// centres aligned; an axis of equal size is copied. All of it on the calling
// thread. Every sum is exact, so the width of the integers it is made in (32
// bits where the largest sum fits them, else 64) and the processor's vector
// instructions never change a pixel.
class Scaler
{
public:
    // Rows come in the order the file stores them: from the top when
    // topRowFirst, else from the bottom. Each pixel of a row is bytesPerPixel
    // (3 or 4) bytes, blue, green and red first; a fourth byte is ignored.
    //
    // With Rows::Columns, where both axes shrink, rows may instead be given
    // as palette indices (addIndexedRow) or as runs of one colour (addRun),
    // which are summed straight into the target's columns without being
    // drawn out as pixels; each source row is then reduced to the target's
    // width first and those rows are summed as pixel rows are.
    enum class Rows { Pixels, Columns };
    Scaler(QSize source, QSize target, bool topRowFirst, int bytesPerPixel, Rows form = Rows::Pixels);
    ~Scaler();
    Scaler(const Scaler &) = delete;
    Scaler &operator=(const Scaler &) = delete;

    // Whether scalers run their loops with the processor's AVX2 instructions
    // where it has them (the default), or with the portable ones, which give
    // the same pixels. Not for use while a scaler works on another thread.
    static void useWideVectors(bool wide);

    // A factor below 2^32 and a shift for which (n * factor) >> shift is n /
    // divisor rounded down for every n below 256 times the divisor, as the
    // rounded sums of a target pixel are; a factor of 0 where the divisor has
    // none.
    struct DivisionFactor
    {
        std::uint32_t factor = 0;
        int shift = 0;
    };
    [[nodiscard]] static DivisionFactor divisionFactor(std::uint64_t divisor);

    // Adds the next row: source.width() pixels.
    void addRow(const uchar *pixels);

    // Whether rows may be given as indices and runs: asked for, and both axes
    // shrink, the columns strictly.
    [[nodiscard]] bool sumsColumnsFirst() const { return m_columnsFirst; }

    // The colours of up to 256 palette indices, each as a pixel's bytes
    // (blue, green, red and a fourth that is ignored), for addIndexedRow.
    void setPalette(const std::uint32_t *pixels, std::size_t count);

    // Adds the next row as source.width() indices into that palette.
    void addIndexedRow(const uchar *indices);

    // Adds pixels from up to to of the row being made, all of one colour
    // (pixel bytes). A row's runs come left to right, the first from 0, each
    // from where the last ended; endRunRow adds the row once a run has
    // reached its end.
    void addRun(qint64 from, qint64 to, std::uint32_t pixel);
    // The same for count pixels of their own colours.
    void addPixels(qint64 from, const std::uint32_t *pixels, qint64 count);
    void endRunRow();

    // The scaled picture, once every row has been added; null if the memory
    // for it could not be had.
    [[nodiscard]] QImage takePicture();

    // Whether the target picture could be made at all.
    [[nodiscard]] bool hasPicture() const { return !m_picture.isNull(); }

    // How the source's columns make the target's, as the kernels read them.
    struct Weight
    {
        std::uint32_t source; // the first sample of a source pixel in its row
        std::uint32_t weight;
    };
    struct Column
    {
        std::uint32_t first; // into m_columnWeights
        std::uint32_t count;
    };
    // The same for the sums of a row: a column is its first and last source
    // pixel, each with its weight, and the whole pixels between them.
    struct Span
    {
        std::uint32_t first;
        std::uint32_t last;
        std::uint32_t firstWeight;
        std::uint32_t lastWeight;
    };

    // Where each source pixel falls among the target's columns, for runs.
    struct RunColumns
    {
        const std::uint32_t *columnAt;
        const std::uint32_t *offsetAt;
        const Span *spans;
        std::uint32_t *sums;
        std::uint32_t source; // widths
        std::uint32_t target;
    };

private:
    [[nodiscard]] RunColumns runColumns();
    void makeColumns();
    void makeSpans();
    [[nodiscard]] QRgb *targetLine(qint64 streamRow);
    void copyRow(const uchar *pixels);
    template <class Sum, class Sample>
    void reduceRow(const Sample *samples, Sum *sums);
    template <class Sum>
    void writeRow(qint64 streamRow, const Sum *sums, std::size_t lanes);
    template <class Sum>
    void addRowGrowing(const uchar *pixels);
    template <class Sum, class Acc, class Whole>
    void addRowShrinking(const uchar *pixels);
    template <class Sum, class Acc, class Whole>
    void closeTargetRow(const uchar *pixels, std::uint64_t share, std::uint64_t rest);
    void scaleRow(const uchar *pixels);
    void makeColumnsFirst();
    void addColumnRow();
    template <class Sum, class Acc>
    void addColumnRowAs();

    QSize m_source;
    QSize m_target;
    bool m_topRowFirst;
    int m_bytesPerPixel;
    std::size_t m_samples;       // bytes of a source row
    bool m_shrinkingRows;        // fewer or as many target rows as source rows
    bool m_narrowSums = false;   // every sum of a target pixel fits 32 bits
    bool m_wideRowSums = false;  // the vertical sums of a source column need 64 bits
    bool m_narrowWhole = false;  // the plain sums fit 16 bits
    std::uint64_t m_divisor = 1; // the weights of every target pixel add up to this
    DivisionFactor m_factor;     // for 32-bit sums, where the divisor has one

    std::vector<Column> m_columns;
    std::vector<Weight> m_columnWeights;
    std::uint64_t m_columnTotal = 1; // the weights of every column add up to this
    std::vector<Span> m_spans;
    // The same as a number of weights for every column, where that is small.
    std::vector<Weight> m_taps;
    std::uint32_t m_tapCount = 0;
    // For 32-bit sums, two columns at a time: the first sample of each, and
    // the weights of each tap as the lanes of both take them.
    std::vector<std::uint32_t> m_tapFirsts;
    std::vector<std::uint32_t> m_tapWeights;

    // Shrinking rows: per byte of a source row, the weighted sums of the rows
    // that share the target row being made with others (m_part*), the plain
    // sums of those that lie wholly in it (m_whole*), and, in 32 bits, the
    // target row's vertical sums once it is complete (m_closed32).
    std::vector<std::uint32_t> m_part32;
    std::vector<std::uint32_t> m_closed32;
    std::vector<std::uint64_t> m_part64;
    // The plain sums in 16 bits, where no target row holds more than 256
    // whole source rows, else in the width of the weighted ones.
    std::vector<std::uint16_t> m_whole16;
    std::vector<std::uint32_t> m_whole32;
    std::vector<std::uint64_t> m_whole64;
    qint64 m_wholeRows = 0; // whole source rows in the target row being made
    qint64 m_targetRow = 0; // in stream order
    qint64 m_rowsAdded = 0;

    // Growing rows: the two latest source rows reduced to the target width.
    std::vector<std::uint32_t> m_reduced32[2];
    std::vector<std::uint64_t> m_reduced64[2];
    // A growing axis of columns, for the fast path: the byte offsets of the
    // two pixels each target pixel lies between, and the second one's weight.
    std::vector<std::uint32_t> m_growLeft;
    std::vector<std::uint32_t> m_growRight;
    std::vector<std::uint32_t> m_growWeight;

    // Growing rows: a target row's channels once divided.
    std::vector<uchar> m_channels;
    // One target row before division: four sums a pixel where rows shrink,
    // three where they grow.
    std::vector<std::uint32_t> m_rowSums32;
    std::vector<std::uint64_t> m_rowSums64;

    // Summing each source row into the target's columns first (Rows::Columns).
    bool m_columnsFirst = false;
    bool m_narrowColumnParts = false; // the vertical sums at target width fit 32 bits
    // The target column that source pixel j's left edge lies in, and how far
    // into it, in units of 1 / (source width * target width) of the row.
    std::vector<std::uint32_t> m_columnAt;
    std::vector<std::uint32_t> m_offsetAt;
    bool m_longColumns = false; // some column holds four whole source pixels or more
    // The palette as four 32-bit sums each: blue, green, red and 0.
    std::vector<std::uint32_t> m_paletteLanes;
    // The source row being made, four sums a target column; then the sums of
    // the rows inside the target row being made (m_columnWhole*) and those
    // of the rows it shares with another (m_columnPart*).
    std::vector<std::uint32_t> m_columnRow;
    std::vector<std::uint32_t> m_columnWhole32;
    std::vector<std::uint32_t> m_columnPart32;
    std::vector<std::uint64_t> m_columnWhole64;
    std::vector<std::uint64_t> m_columnPart64;

    QImage m_picture;
};
