#pragma once

#include <QImage>
#include <QRgb>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

// Scales a picture that arrives one row at a time straight into a picture of
// the size it is shown at, holding no more than a row or two of the source.
//
// Each axis by itself: an axis that shrinks is averaged over exact areas (every
// source pixel counts with the share of its area that falls into the target
// pixel, in integers, and each sum is rounded once at the end); an axis that
// grows is interpolated linearly between the two nearest source pixels, their
// centres aligned; an axis of equal size is copied. All of it on the calling
// thread.
class Scaler
{
public:
    // Rows come in the order the file stores them: from the top when
    // topRowFirst, else from the bottom. Each pixel of a row is bytesPerPixel
    // (3 or 4) bytes, blue, green and red first; a fourth byte is ignored.
    Scaler(QSize source, QSize target, bool topRowFirst, int bytesPerPixel);
    ~Scaler();
    Scaler(const Scaler &) = delete;
    Scaler &operator=(const Scaler &) = delete;

    // Adds the next row: source.width() pixels.
    void addRow(const uchar *pixels);

    // The scaled picture, once every row has been added; null if the memory
    // for it could not be had.
    [[nodiscard]] QImage takePicture();

    // Whether the target picture could be made at all.
    [[nodiscard]] bool hasPicture() const { return !m_picture.isNull(); }

private:
    struct Weight
    {
        std::uint32_t source; // index of a source pixel, or sample
        std::uint32_t weight;
    };
    struct Column
    {
        std::uint32_t first; // into m_columnWeights
        std::uint32_t count;
    };

    void makeColumns();
    template <class Sample>
    void reduceRow(const Sample *samples, std::uint64_t *sums) const;
    void writeRow(qint64 streamRow, const std::uint64_t *sums, std::uint64_t divisor);
    void writeRow(qint64 streamRow, const std::uint32_t *sums, std::uint32_t divisor);
    void reduceGrowingRow(const uchar *pixels, std::uint32_t *sums);
    template <class Acc, class Whole>
    void addRowShrinking(const uchar *pixels, Acc *part, Whole *whole);
    void addRowGrowing(const uchar *pixels);

    QSize m_source;
    QSize m_target;
    bool m_topRowFirst;
    int m_bytesPerPixel;
    bool m_shrinkingRows;        // fewer or as many target rows as source rows
    bool m_wideSums;             // the row sums need 64 bits
    bool m_narrowGrowth = false; // growing rows whose sums fit 32 bits

    std::vector<Column> m_columns;
    std::vector<Weight> m_columnWeights;
    std::uint64_t m_columnTotal = 1; // the weights of every column add up to this

    // Shrinking rows: per byte of a source row, the weighted sums of the rows
    // that share the target row being made with others, and the plain sums of
    // those that lie wholly in it.
    std::vector<std::uint32_t> m_sums32[2];
    std::vector<std::uint64_t> m_sums64[2];
    // The plain sums in 16 bits, where no target row holds more than 256
    // whole source rows.
    std::vector<std::uint16_t> m_whole16;
    qint64 m_targetRow = 0; // in stream order
    // Growing rows: the two latest source rows reduced to the target width.
    std::vector<std::uint64_t> m_reduced[2];
    std::vector<std::uint64_t> m_blend;
    std::vector<std::uint32_t> m_reduced32[2];
    std::vector<std::uint32_t> m_blend32;
    std::vector<std::int32_t> m_quotients;
    // A growing axis of columns, for the fast path: the byte offsets of the
    // two pixels each target pixel lies between, and the second one's weight.
    std::vector<std::uint32_t> m_growLeft;
    std::vector<std::uint32_t> m_growRight;
    std::vector<std::uint32_t> m_growWeight;

    std::vector<std::uint64_t> m_rowSums; // one target row before division
    qint64 m_rowsAdded = 0;
    QImage m_picture;
};
