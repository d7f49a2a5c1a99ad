/*
 * Decodes an uncompressed, bit-field or RLE bitmap from a seekable device into a scaled picture,
 * one row at a time. Decoder::run sets the order: the headers are read and checked into a Header,
 * then the palette and the channel tables are built, then a Scaler is made, and only then are rows
 * decoded and passed to it. ChunkReader hands out the stored bytes. The later steps index buffers
 * and tables without testing again what the header checks have settled, so those checks must come
 * first. Any refusal leaves as a thrown PictureError.
 */
#include "picture/bmpdecoder.h"

#include "picture/pictureloader.h"
#include "picture/scaler.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace bmp {

namespace {

// The info header starts at this offset, so field positions in readFields are counted from it.
constexpr qint64 FileHeaderBytes = 14;
// The bit masks of every header that has them begin right after the fields of
// the Windows 3 header; they follow that header, and lie inside the later ones.
constexpr qsizetype MasksAt = FileHeaderBytes + 40;
// OS/2 1.x, Windows 3, OS/2 2.x, Windows 4 and Windows 5.
constexpr std::array<quint32, 5> KnownInfoHeaderBytes = {12, 40, 64, 108, 124};
constexpr std::array<int, 6> KnownBitCounts = {1, 4, 8, 16, 24, 32};
constexpr qint64 Mebibyte = qint64{1024} * 1024;

// The values are the numbers stored in the header. readFields refuses anything above BitFields, so
// that one must stay the largest method accepted.
enum Compression : quint32 { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

// A header that claims more than this many times the pixel data its file
// holds is not a damaged picture but a lie about its size.
constexpr qint64 LiarFactor = 16;
// Below this a claim costs little to check by reading, and a short file is
// only cut short.
constexpr qint64 LiarFloorBytes = qint64{1} << 20;
// No run of an RLE stream draws more than 255 pixels from its two bytes; a
// stream claiming far more pixels than its runs can draw is refused as a liar,
// unless the picture is small enough for any claim to cost nothing.
constexpr qint64 RlePixelsPerByte = 128;
constexpr qint64 AnyRlePixels = qint64{1} << 20;

// A minimum, not a limit: ChunkReader takes a larger buffer when a single row needs more than
// this.
constexpr qsizetype ReadChunkBytes = qsizetype{256} * 1024;
constexpr std::size_t PageBytes = 4096;

// Does not return, so the code after a failed check can rely on the condition that was tested.
[[noreturn]] void refuse(PictureFailure failure, const QString &fileName, const QString &reason)
{
    throw PictureError(failure, fileName, reason);
}

// Tests no bounds: the caller must have made sure that four bytes are there. The offset needs no
// alignment, as qFromLittleEndian reads from any address.
quint32 u32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 u16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// One channel of a bit-field pixel: where it sits and how it widens to 8 bits.
struct Channel
{
    quint32 mask = 0;
    int shift = 0;
    // Maps a channel's raw value to 0..255. Entries past the channel's largest value stay zero.
    std::array<uchar, 256> widen = {};

    // Fills the table by rounding value * 255 / most to nearest. With five bits most is 31, so 16
    // gives (4080 + 15) / 31 = 132 and 31 gives 255, full white. A zero mask takes shift 0,
    // because countr_zero would return 32 for it, and such a channel then reads 0 for any pixel.
    // The table covers channels of up to eight bits, the limit that readMasks enforces.
    explicit Channel(quint32 channelMask = 0)
        : mask(channelMask)
        , shift(channelMask ? std::countr_zero(channelMask) : 0)
    {
        const int bits = std::popcount(channelMask);
        const int most = bits > 0 ? (1 << bits) - 1 : 1;
        for (int value = 0; value <= std::min(most, 255); ++value)
            widen[static_cast<std::size_t>(value)] = static_cast<uchar>((value * 255 + most / 2) / most);
    }
    [[nodiscard]] int of(quint32 pixel) const { return widen[((pixel & mask) >> shift) & 0xff]; }
};

// Everything the headers say, read once.
struct Header
{
    // The size the device reported when the header was read; the checks on the palette and pixel
    // data compare against it.
    qint64 fileBytes = 0;
    quint32 infoBytes = 0;
    qint64 width = 0;
    qint64 height = 0; // rows, whatever their order
    bool topDown = false;
    int bitCount = 0;
    quint32 compression = Rgb;
    quint32 coloursUsed = 0;
    // Counted from the start of the file, as paletteStart is.
    qint64 pixelOffset = 0;
    // Right after the info header, or 12 bytes further on when readMasks finds bit masks between
    // the two.
    qint64 paletteStart = 0;
    qint64 paletteEntries = 0;
    // OS/2 1.x palettes store three bytes a colour; the other headers store four, of which
    // readPalette uses the first three.
    qint64 entryBytes = 4;
    std::array<quint32, 4> masks = {}; // red, green, blue, alpha

    [[nodiscard]] bool rle() const { return compression == Rle8 || compression == Rle4; }
    [[nodiscard]] qint64 rowBits() const { return width * bitCount; }
    // Rows are padded to a multiple of four bytes. Five pixels of 24 bits are 120 bits, which
    // round up to four 32-bit words, or 16 bytes, of which 15 hold pixels.
    [[nodiscard]] qint64 rowBytes() const { return (rowBits() + 31) / 32 * 4; }
    // The last row may go without its padding.
    [[nodiscard]] qint64 pixelBytes() const { return rowBytes() * (height - 1) + (rowBits() + 7) / 8; }
    [[nodiscard]] bool hasAlpha() const { return masks[3] != 0; }
};

// Checks in stages, as each read depends on the one before: first that the info header's size
// field is there, then that the size is a known one, then that the whole header is present. Only
// after that are the fields read at fixed offsets. On return width and height are positive and the
// compression suits the bit count.
void readFields(const QByteArray &bytes, const QString &fileName, Header &header)
{
    const qsizetype have = bytes.size();
    if (have < FileHeaderBytes + 4)
        refuse(PictureFailure::CutShort, fileName, QStringLiteral("its header ends after %1 bytes").arg(have));
    header.infoBytes = u32(bytes, FileHeaderBytes);
    if (std::find(KnownInfoHeaderBytes.begin(), KnownInfoHeaderBytes.end(), header.infoBytes)
        == KnownInfoHeaderBytes.end())
        refuse(
            PictureFailure::NotAPicture, fileName,
            QStringLiteral("its header size of %1 bytes is not one of 12, 40, 64, 108 or 124").arg(header.infoBytes));
    if (have < FileHeaderBytes + header.infoBytes)
        refuse(
            PictureFailure::CutShort, fileName,
            QStringLiteral("its header ends after %1 of %2 bytes").arg(have).arg(FileHeaderBytes + header.infoBytes));

    header.pixelOffset = u32(bytes, 10);
    header.paletteStart = FileHeaderBytes + header.infoBytes;
    constexpr qsizetype Info = FileHeaderBytes;
    int planes = 0;
    // The oldest header has 16-bit unsigned sizes and no compression or colour count. Those keep
    // their defaults, so the picture is uncompressed, bottom-up and has a full palette.
    if (header.infoBytes == 12) {
        header.width = u16(bytes, Info + 4);
        header.height = u16(bytes, Info + 6);
        planes = u16(bytes, Info + 8);
        header.bitCount = u16(bytes, Info + 10);
        header.entryBytes = 3;
    } else {
        header.width = static_cast<qint32>(u32(bytes, Info + 4));
        const auto height = static_cast<qint32>(u32(bytes, Info + 8));
        // The most negative value has no positive counterpart in 32 bits. Refusing it keeps the
        // row count within an int, which run needs when it builds the source QSize.
        if (height == std::numeric_limits<qint32>::min())
            refuse(PictureFailure::NotAPicture, fileName,
                   QStringLiteral("its height of %1 is not a row count").arg(height));
        // A negative height marks rows stored from the top; from here on only topDown carries the
        // sign.
        header.topDown = height < 0;
        header.height = header.topDown ? -qint64{height} : qint64{height};
        planes = u16(bytes, Info + 12);
        header.bitCount = u16(bytes, Info + 14);
        header.compression = u32(bytes, Info + 16);
        header.coloursUsed = u32(bytes, Info + 32);
    }

    if (header.width <= 0)
        refuse(PictureFailure::NotAPicture, fileName,
               QStringLiteral("its width of %1 pixels is not positive").arg(header.width));
    if (header.height == 0)
        refuse(PictureFailure::NotAPicture, fileName, QStringLiteral("its height is zero"));
    if (planes != 1)
        refuse(PictureFailure::NotAPicture, fileName, QStringLiteral("it has %1 colour planes, not 1").arg(planes));
    if (std::find(KnownBitCounts.begin(), KnownBitCounts.end(), header.bitCount) == KnownBitCounts.end())
        refuse(PictureFailure::NotAPicture, fileName,
               QStringLiteral("its %1 bits per pixel are not one of 1, 4, 8, 16, 24 or 32").arg(header.bitCount));
    if (header.compression > BitFields)
        refuse(PictureFailure::NotAPicture, fileName,
               QStringLiteral("its compression method %1 is not one of none, RLE8, RLE4 or bit fields")
                   .arg(header.compression));
    // In an OS/2 2.x header, method 3 is Huffman coding, not bit fields.
    if (header.infoBytes == 64 && header.compression == BitFields)
        refuse(PictureFailure::NotAPicture, fileName,
               QStringLiteral("its OS/2 header names Huffman coding, which is not shown"));
    // Later code looks at only one of the two fields and relies on this pairing: decodeRle tells
    // 4-bit from 8-bit codes by the compression alone, and convertRow takes any 32-bit row it gets
    // to be bit fields.
    const bool fits = (header.compression == Rgb) || (header.compression == Rle8 && header.bitCount == 8)
                      || (header.compression == Rle4 && header.bitCount == 4)
                      || (header.compression == BitFields && (header.bitCount == 16 || header.bitCount == 32));
    if (!fits)
        refuse(PictureFailure::NotAPicture, fileName,
               QStringLiteral("its compression %1 does not go with %2 bits per pixel")
                   .arg(header.compression)
                   .arg(header.bitCount));
    if (header.rle() && header.topDown)
        refuse(PictureFailure::NotAPicture, fileName,
               QStringLiteral("it is RLE-compressed and top-down, which cannot be"));
    if (header.width > MaxWidth)
        refuse(PictureFailure::TooLarge, fileName,
               QStringLiteral("it is %1 pixels wide; at most %2 are shown").arg(header.width).arg(MaxWidth));
}

// Sets the channel masks, either the fixed ones of an uncompressed picture or those stored in the
// file. It must run before checkLayout, because masks stored after a 40-byte header move the start
// of the palette.
void readMasks(const QByteArray &bytes, const QString &fileName, Header &header)
{
    // Uncompressed 16-bit pixels hold five bits a channel, with the top bit unused and no alpha.
    if (header.bitCount == 16 && header.compression == Rgb)
        header.masks = {0x7c00, 0x03e0, 0x001f, 0};
    else if (header.bitCount == 32 && header.compression == Rgb)
        header.masks = {0xff0000, 0xff00, 0xff, 0};
    if (header.compression != BitFields)
        return;
    if (bytes.size() < MasksAt + 12)
        refuse(PictureFailure::CutShort, fileName, QStringLiteral("its bit masks are cut short"));
    // The three masks take 12 bytes between header and palette, so the palette starts at 14 + 40 +
    // 12 = 66. In the longer headers they lie inside the header and nothing moves.
    if (header.infoBytes == 40)
        header.paletteStart += 12;
    // Only the 108 and 124-byte headers have an alpha mask. With the shorter one masks[3] stays
    // zero and the picture is opaque.
    const int masks = header.infoBytes >= 108 ? 4 : 3;
    constexpr std::array<const char *, 4> names = {"red", "green", "blue", "alpha"};
    for (int channel = 0; channel < masks; ++channel) {
        const auto index = static_cast<std::size_t>(channel);
        const quint32 mask = u32(bytes, MasksAt + qsizetype{4} * channel);
        header.masks.at(index) = mask;
        const QString name = QString::fromLatin1(names.at(index));
        const QString shown = QStringLiteral("0x%1").arg(mask, 8, 16, QLatin1Char('0'));
        if (channel < 3 && (mask == 0 || mask == 0xffffffffU))
            refuse(PictureFailure::NotAPicture, fileName,
                   QStringLiteral("its %1 bit mask %2 selects no usable bits").arg(name, shown));
        // Only alpha gets here with a zero mask, which means that the picture has none.
        if (mask == 0)
            continue;
        if (header.bitCount == 16 && mask > 0xffffU)
            refuse(PictureFailure::NotAPicture, fileName,
                   QStringLiteral("its %1 bit mask %2 is wider than a 16-bit pixel").arg(name, shown));
        // Channel's table has 256 entries, so a wider channel would not fit it. This also keeps a
        // mask of all 32 bits from reaching the gap test below, where adding one would wrap to
        // zero and let it pass.
        if (std::popcount(mask) > 8)
            refuse(PictureFailure::NotAPicture, fileName,
                   QStringLiteral("its %1 channel has %2 bits; channels of more than 8 bits are not shown")
                       .arg(name)
                       .arg(std::popcount(mask)));
        // A channel whose bits are not side by side has no value of its own.
        const quint32 shifted = mask >> std::countr_zero(mask);
        // A solid block of ones plus one shares no bit with itself: 0x1f & 0x20 is 0. A mask of
        // binary 1010 shifts down to 101, and 101 & 110 leaves 100, so it is refused.
        if ((shifted & (shifted + 1)) != 0)
            refuse(PictureFailure::NotAPicture, fileName,
                   QStringLiteral("its %1 bit mask %2 has gaps").arg(name, shown));
    }
}

// Where the palette ends and the pixel data begins: neither may overlap the
// headers or each other.
void checkLayout(const QString &fileName, Header &header)
{
    // A colour count of zero means a full palette. An 8-bit picture with a 40-byte header then has
    // 256 entries of four bytes, ending at 54 + 1024 = 1078, and its pixel data may not start
    // before that. Since the count is at least one after this, palette colour 0 exists for
    // decodeRle to fill blank pixels with.
    if (header.bitCount <= 8) {
        const qint64 most = qint64{1} << header.bitCount;
        if (header.coloursUsed > most)
            refuse(PictureFailure::NotAPicture, fileName,
                   QStringLiteral("its palette claims %1 colours, more than %2 bits per pixel can use")
                       .arg(header.coloursUsed)
                       .arg(header.bitCount));
        header.paletteEntries = header.coloursUsed ? header.coloursUsed : most;
    } else {
        // A palette beside direct colours is only a hint, but it takes its room.
        header.paletteEntries = header.coloursUsed;
    }
    // Computed in 64 bits: the colour count beside direct colours is an unchecked 32-bit number,
    // and four times that could wrap in 32 bits.
    const qint64 paletteEnd = header.paletteStart + header.paletteEntries * header.entryBytes;
    if (header.pixelOffset < header.paletteStart)
        refuse(PictureFailure::NotAPicture, fileName,
               QStringLiteral("its pixel data would start inside its header (at byte %1)").arg(header.pixelOffset));
    if (header.pixelOffset < paletteEnd)
        refuse(PictureFailure::NotAPicture, fileName,
               QStringLiteral("its pixel data would start inside its palette of %1 colours (at byte %2 of %3)")
                   .arg(header.paletteEntries)
                   .arg(header.pixelOffset)
                   .arg(paletteEnd));
    if (paletteEnd > header.fileBytes)
        refuse(PictureFailure::CutShort, fileName,
               QStringLiteral("its palette of %1 colours ends past the end of the file").arg(header.paletteEntries));
}

// Compares the size claimed with the bytes present before any row buffer is allocated. RLE data
// has no length that follows from the size, so it gets only a plausibility test here, and
// decodeRle finds out whether it is complete.
void checkPixelData(const QString &fileName, const Header &header)
{
    // The pixel offset may lie past the end of the file, which counts as no data rather than as a
    // negative amount.
    const qint64 present = std::max<qint64>(0, header.fileBytes - header.pixelOffset);
    if (header.rle()) {
        if (present == 0)
            refuse(PictureFailure::CutShort, fileName, QStringLiteral("the file ends before its RLE data starts"));
        // Divides instead of multiplying, so that the test itself cannot overflow; the product
        // below is then known to fit.
        if (header.width > (std::numeric_limits<qint64>::max() / 2) / header.height) // cannot be for 2^31 x 2^17
            refuse(PictureFailure::TooLarge, fileName, QStringLiteral("its size cannot be counted"));
        const qint64 pixels = header.width * header.height;
        // With the factors above, one byte may stand for 2048 pixels. A claim of 100000 x 100000
        // pixels therefore needs at least 4882812 bytes of data to get through.
        if (pixels > AnyRlePixels && pixels / (RlePixelsPerByte * LiarFactor) > present)
            refuse(PictureFailure::TooLarge, fileName,
                   QStringLiteral("its header claims %1 x %2 pixels, far more than the %3 bytes of its RLE data draw")
                       .arg(header.width)
                       .arg(header.height)
                       .arg(present));
        return;
    }
    const qint64 needed = header.pixelBytes();
    // Comes before the plain length test so that a wild claim is reported as too large, not as cut
    // short. If 64 MiB are needed, 2 MiB present is refused here, as 16 times 2 is only 32, while
    // 5 MiB present falls through to the test below.
    if (needed > LiarFloorBytes && present * LiarFactor < needed)
        refuse(PictureFailure::TooLarge, fileName,
               QStringLiteral("its header claims %1 x %2 pixels, far more than the %3 bytes of its file hold")
                   .arg(header.width)
                   .arg(header.height)
                   .arg(header.fileBytes));
    if (present < needed)
        refuse(PictureFailure::CutShort, fileName,
               QStringLiteral("its pixel data ends after %1 of %2 bytes").arg(present).arg(needed));
}

// Reads the pixel data in large chunks into one page-aligned buffer, and hands
// out the bytes of a row, or of an RLE code, where they lie in it.
class ChunkReader
{
public:
    // limit is the number of bytes that may be read from the device's current position, so the
    // caller must seek first. longestTake must be at least the largest count passed to take, since
    // the buffer does not grow later.
    ChunkReader(QIODevice &device, qint64 limit, qsizetype longestTake)
        : m_device(device)
        , m_left(limit)
    {
        const auto wanted = static_cast<std::size_t>(std::max(ReadChunkBytes, longestTake));
        // Rounded up to whole pages, because aligned_alloc wants a size that is a multiple of the
        // alignment.
        m_capacity = (wanted + PageBytes - 1) / PageBytes * PageBytes;
#ifdef Q_OS_WIN
        // Windows' C library has no aligned_alloc, but a pair of its own.
        m_buffer.reset(static_cast<uchar *>(_aligned_malloc(m_capacity, PageBytes)));
#else
        m_buffer.reset(static_cast<uchar *>(std::aligned_alloc(PageBytes, m_capacity)));
#endif
        if (!m_buffer)
            throw std::bad_alloc();
    }

    // The next count bytes, or null when the file ends first; throws on a
    // failure of the device.
    const uchar *take(qsizetype count)
    {
        if (m_end - m_next < count && !refill(count))
            return nullptr;
        const uchar *bytes = m_buffer.get() + m_next;
        m_next += count;
        return bytes;
    }

    [[nodiscard]] bool failed() const
    {
        return m_failed;
    }
    // Counts the bytes handed out, not those read ahead into the buffer, so that messages name the
    // place decoding had reached.
    [[nodiscard]] qint64 taken() const
    {
        return m_consumed + m_next;
    }

private:
    bool refill(qsizetype count)
    {
        // Bytes not yet handed out move to the front, so that a row lying across two chunks ends
        // up in one piece. The ranges may overlap, hence memmove. m_consumed takes over what
        // m_next had counted, which leaves taken unchanged.
        const qsizetype kept = m_end - m_next;
        std::memmove(m_buffer.get(), m_buffer.get() + m_next, static_cast<std::size_t>(kept));
        m_consumed += m_next;
        m_next = 0;
        m_end = kept;
        // A device may return less than was asked for, so reading goes on until count bytes are
        // there. Each read asks for all the free room, which keeps the number of reads low.
        while (m_end < count && m_left > 0) {
            const qint64 room = std::min<qint64>(static_cast<qint64>(m_capacity) - m_end, m_left);
            const qint64 got = m_device.read(reinterpret_cast<char *>(m_buffer.get() + m_end), room);
            if (got < 0) {
                m_failed = true;
                return false;
            }
            if (got == 0)
                return false; // the file is shorter than it was
            m_end += static_cast<qsizetype>(got);
            m_left -= got;
        }
        return m_end >= count;
    }

    // Must match the allocation in the constructor: memory from _aligned_malloc may not go to
    // free.
    struct Free
    {
        void operator()(uchar *bytes) const
        {
#ifdef Q_OS_WIN
            _aligned_free(bytes);
#else
            std::free(bytes);
#endif
        }
    };

    QIODevice &m_device;
    qint64 m_left;
    std::size_t m_capacity = 0;
    std::unique_ptr<uchar, Free> m_buffer;
    // The bytes from m_next up to m_end are read but not yet handed out.
    qsizetype m_next = 0;
    qsizetype m_end = 0;
    // Bytes handed out that have since been dropped from the front of the buffer.
    qint64 m_consumed = 0;
    bool m_failed = false;
};

// A pixel laid out as the scaler takes it: blue, green, red and a fourth byte.
quint32 pixelBytes(int red, int green, int blue)
{
    return qToLittleEndian(static_cast<quint32>(blue) | static_cast<quint32>(green) << 8
                           | static_cast<quint32>(red) << 16 | 0xff000000U);
}

// Stores pixel x of a converted row: its four bytes, of which the next pixel
// overwrites the fourth.
void put(uchar *row, qint64 x, quint32 pixel)
{
    std::memcpy(row + 3 * x, &pixel, sizeof pixel);
}

// Lays a colour over the background, channel by channel, rounding to nearest.
int over(int colour, int alpha, int background)
{
    const int mixed = colour * alpha + background * (255 - alpha) + 128;
    return (mixed + (mixed >> 8)) >> 8;
}

// Holds the state of one decoding. run is meant to be called once, as readPalette appends to
// m_palette. The device and the file name are kept by reference and must outlive the object.
class Decoder
{
public:
    Decoder(QIODevice &device, const QString &fileName, QSize target, QRgb background)
        : m_device(device)
        , m_fileName(fileName)
        , m_target(target)
        , m_background(background)
    {
    }

    QImage run();

private:
    void readHeader();
    void readPalette();
    bool anyAlpha();
    void decodeRows();
    void decodeRle();
    void emitRow(const uchar *pixels);
    void convertRow(const uchar *stored, uchar *row) const;
    [[noreturn]] void cutShort(const ChunkReader &reader, const QString &where) const;
    void seekPixels();

    QIODevice &m_device;
    const QString &m_fileName;
    // An empty size asks for the picture's own size, which run fills in once the header is known.
    QSize m_target;
    QRgb m_background;
    Header m_header;
    std::vector<quint32> m_palette; // as pixel bytes
    std::vector<quint32> m_sixteen; // every 16-bit pixel, as pixel bytes
    std::array<Channel, 4> m_channels;
    // True only if the header has an alpha mask and some pixel uses it. It must be settled before
    // m_sixteen is filled, as the blending goes into that table.
    bool m_composite = false;
    std::unique_ptr<Scaler> m_scaler;
    // A converted row: three bytes a pixel, and one more that the last
    // pixel's fourth byte is written into.
    std::vector<uchar> m_row;
};

void Decoder::readHeader()
{
    m_header.fileBytes = m_device.size();
    if (!m_device.seek(0))
        refuse(PictureFailure::ReadError, m_fileName, m_device.errorString());
    // The largest header, and the bit masks that follow a Windows 3 header.
    const QByteArray bytes = m_device.read(FileHeaderBytes + 124 + 12);
    readFields(bytes, m_fileName, m_header);
    readMasks(bytes, m_fileName, m_header);
    checkLayout(m_fileName, m_header);
    checkPixelData(m_fileName, m_header);
}

void Decoder::readPalette()
{
    // Direct-colour pictures may carry a palette too, but nothing looks colours up in it, so it is
    // not read.
    if (m_header.bitCount > 8)
        return;
    const qint64 entries = m_header.paletteEntries;
    if (!m_device.seek(m_header.paletteStart))
        refuse(PictureFailure::ReadError, m_fileName, m_device.errorString());
    const QByteArray bytes = m_device.read(entries * m_header.entryBytes);
    if (bytes.size() < entries * m_header.entryBytes)
        refuse(PictureFailure::CutShort, m_fileName,
               QStringLiteral("its palette ends before its %1 colours").arg(entries));
    m_palette.reserve(static_cast<std::size_t>(entries));
    for (qint64 i = 0; i < entries; ++i) {
        const auto *entry = reinterpret_cast<const uchar *>(bytes.constData() + i * m_header.entryBytes);
        // Entries are stored as blue, green, red. They are turned into pixel bytes once, so that a
        // row needs only a lookup per pixel.
        m_palette.push_back(pixelBytes(entry[2], entry[1], entry[0]));
    }
}

void Decoder::seekPixels()
{
    if (!m_device.seek(m_header.pixelOffset))
        refuse(PictureFailure::ReadError, m_fileName, m_device.errorString());
}

// Ends decoding after take returned null. A device failure is reported as a read error, and
// anything else as a file that is cut short.
void Decoder::cutShort(const ChunkReader &reader, const QString &where) const
{
    if (reader.failed())
        refuse(PictureFailure::ReadError, m_fileName, m_device.errorString());
    refuse(PictureFailure::CutShort, m_fileName,
           QStringLiteral("the file ends %1, after %2 bytes of pixel data").arg(where).arg(reader.taken()));
}

// Whether any pixel has alpha. A picture whose alpha is zero everywhere was
// written by a program that kept nothing there, and is shown opaque.
bool Decoder::anyAlpha()
{
    // This pass moves the device, so decodeRows seeks to the pixel data again before its own.
    seekPixels();
    const qint64 rowBytes = m_header.rowBytes();
    const qint64 lastRow = (m_header.rowBits() + 7) / 8;
    ChunkReader reader(m_device, m_header.pixelBytes(), static_cast<qsizetype>(rowBytes));
    const quint32 alpha = m_header.masks[3];
    for (qint64 y = 0; y < m_header.height; ++y) {
        const bool last = y == m_header.height - 1;
        // The last row is taken without its padding, because checkPixelData does not demand those
        // bytes and the reader's limit excludes them.
        const uchar *stored = reader.take(static_cast<qsizetype>(last ? lastRow : rowBytes));
        if (!stored)
            cutShort(reader, QStringLiteral("in row %1 of %2").arg(y + 1).arg(m_header.height));
        for (qint64 x = 0; x < m_header.width; ++x) {
            const quint32 pixel = m_header.bitCount == 16 ? qFromLittleEndian<quint16>(stored + 2 * x)
                                                          : qFromLittleEndian<quint32>(stored + 4 * x);
            // One pixel settles the question, so an ordinary picture with alpha is left early;
            // only one with zero alpha throughout is read in full here.
            if (pixel & alpha)
                return true;
        }
    }
    return false;
}

// Turns one stored row into three bytes a pixel. Rows of 24 bits and uncompressed 32-bit rows do
// not come here, as decodeRows passes them on unchanged, so the default case sees only 32-bit bit
// fields.
void Decoder::convertRow(const uchar *stored, uchar *row) const
{
    const qint64 width = m_header.width;
    switch (m_header.bitCount) {
    case 1:
    case 4:
    case 8: {
        const int bits = m_header.bitCount;
        const auto colours = static_cast<qint64>(m_palette.size());
        // A full palette has a colour for every index; a shorter one is
        // checked against the largest index of the row.
        if (colours < (qint64{1} << bits)) {
            int largest = 0;
            const qint64 bytes = (width * bits + 7) / 8;
            const int perByte = 8 / bits;
            for (qint64 i = 0; i < bytes; ++i) {
                const int byte = stored[i];
                // Counts only real pixels in the last byte, so that padding bits cannot cause a
                // refusal. Three 4-bit pixels take two bytes, and for the second the count is
                // min(2, 3 - 2) = 1, its high half.
                const int count = static_cast<int>(std::min<qint64>(perByte, width - i * perByte));
                for (int k = 0; k < count; ++k)
                    largest = std::max(largest, (byte >> (8 - bits * (k + 1))) & ((1 << bits) - 1));
            }
            if (largest >= colours)
                refuse(PictureFailure::NotAPicture, m_fileName,
                       QStringLiteral("it uses colour %1 of a palette of %2").arg(largest).arg(colours));
        }
        const quint32 *palette = m_palette.data();
        // In all packed formats the leftmost pixel sits in the highest bits. For 1-bit pixels x =
        // 10 is bit 7 - 2 = 5 of byte 1.
        if (bits == 8) {
            for (qint64 x = 0; x < width; ++x)
                put(row, x, palette[stored[x]]);
        } else if (bits == 4) {
            for (qint64 x = 0; x + 1 < width; x += 2) {
                put(row, x, palette[stored[x / 2] >> 4]);
                put(row, x + 1, palette[stored[x / 2] & 0xf]);
            }
            if (width & 1)
                put(row, width - 1, palette[stored[width / 2] >> 4]);
        } else {
            for (qint64 x = 0; x < width; ++x)
                put(row, x, palette[(stored[x / 8] >> (7 - x % 8)) & 1]);
        }
        return;
    }
    case 16:
        // The table already contains widening and blending, and covers all values of a 16-bit
        // pixel, so no index can fall outside it.
        for (qint64 x = 0; x < width; ++x)
            put(row, x, m_sixteen[qFromLittleEndian<quint16>(stored + 2 * x)]);
        return;
    default:
        break;
    }
    // 32-bit bit fields.
    const int red = 0;
    const int green = 1;
    const int blue = 2;
    for (qint64 x = 0; x < width; ++x) {
        const auto pixel = qFromLittleEndian<quint32>(stored + 4 * x);
        int r = m_channels[red].of(pixel);
        int g = m_channels[green].of(pixel);
        int b = m_channels[blue].of(pixel);
        if (m_composite) {
            const int a = m_channels[3].of(pixel);
            r = over(r, a, qRed(m_background));
            g = over(g, a, qGreen(m_background));
            b = over(b, a, qBlue(m_background));
        }
        put(row, x, pixelBytes(r, g, b));
    }
}

// Rows pass through here in stored order. The bytes lie in the reader's buffer or in m_row, both
// reused for the next row, so the pointer is good only during the call.
void Decoder::emitRow(const uchar *pixels)
{
    m_scaler->addRow(pixels);
}

void Decoder::decodeRows()
{
    const int bits = m_header.bitCount;
    // 24-bit rows and 32-bit rows of plain blue, green, red and a spare byte
    // go to the scaler as they are stored.
    const bool asStored = bits == 24 || (bits == 32 && m_header.compression == Rgb);
    const qint64 rowBytes = m_header.rowBytes();
    const qint64 lastRow = (m_header.rowBits() + 7) / 8;
    seekPixels();
    ChunkReader reader(m_device, m_header.pixelBytes(), static_cast<qsizetype>(rowBytes));
    for (qint64 y = 0; y < m_header.height; ++y) {
        const bool last = y == m_header.height - 1;
        const uchar *stored = reader.take(static_cast<qsizetype>(last ? lastRow : rowBytes));
        if (!stored)
            cutShort(reader, QStringLiteral("in row %1 of %2").arg(y + 1).arg(m_header.height));
        if (asStored) {
            emitRow(stored);
        } else {
            convertRow(stored, m_row.data());
            emitRow(m_row.data());
        }
    }
}

// Draws palette indices into one row at a time and converts the row when the stream leaves it. x
// stays within 0..width, and exactly height rows are emitted, including those the stream skips or
// never reaches.
void Decoder::decodeRle()
{
    const qint64 width = m_header.width;
    const qint64 height = m_header.height;
    const bool four = m_header.compression == Rle4;
    const auto colours = static_cast<qint64>(m_palette.size());
    seekPixels();
    // The header gives no length to rely on, so the stream may run to the end of the file. The
    // longest take is a literal run of 255 bytes, within the 256 allowed for.
    ChunkReader reader(m_device, m_header.fileBytes - m_header.pixelOffset, 256);
    std::vector<uchar> indices(static_cast<std::size_t>(width), 0);
    qint64 x = 0;
    qint64 y = 0; // rows from the bottom, as they are stored

    const auto where = [&] { return QStringLiteral("(row %1 of %2)").arg(y + 1).arg(height); };
    const auto pastEdge = [&](qint64 row) {
        refuse(PictureFailure::NotAPicture, m_fileName,
               QStringLiteral("its RLE data runs past the end of the picture (row %1 of %2)").arg(row + 1).arg(height));
    };
    // Each index is checked before it is stored, so endRow can look colours up without a test.
    const auto colour = [&](qint64 index) {
        if (index >= colours)
            refuse(PictureFailure::NotAPicture, m_fileName,
                   QStringLiteral("it uses colour %1 of a palette of %2").arg(index).arg(colours));
        return static_cast<uchar>(index);
    };
    // Ends the current row and starts the next, blank.
    const auto endRow = [&] {
        // Row ends past the last row emit nothing, but y still counts up; a run or literal after
        // that is refused by pastEdge.
        if (y < height) {
            for (qint64 i = 0; i < width; ++i)
                put(m_row.data(), i, m_palette[indices[static_cast<std::size_t>(i)]]);
            emitRow(m_row.data());
            std::fill(indices.begin(), indices.end(), uchar{0});
        }
        ++y;
        x = 0;
    };

    for (;;) {
        const uchar *code = reader.take(2);
        if (!code) {
            if (reader.failed())
                cutShort(reader, {});
            // A stream may end without its end mark once its last pixel is drawn.
            if (y >= height || (y == height - 1 && x == width))
                break;
            cutShort(reader, QStringLiteral("inside its RLE data ") + where());
        }
        const qint64 count = code[0];
        const qint64 second = code[1];
        if (count > 0) {
            // A run: clipped at the row's edge, as writers pad rows past it.
            if (y >= height)
                pastEdge(y);
            // Can be zero when the row is already full. The run is then skipped without looking at
            // its colour.
            const qint64 drawn = std::min(count, width - x);
            if (drawn > 0) {
                const uchar high = colour(four ? second >> 4 : second);
                const uchar low = four ? colour(second & 0xf) : high;
                // A 4-bit run alternates between two colours: the codes 05 1A draw 1, A, 1, A, 1.
                // For 8 bits high and low are the same.
                for (qint64 i = 0; i < drawn; ++i)
                    indices[static_cast<std::size_t>(x + i)] = (i & 1) ? low : high;
            }
            x += drawn;
        } else if (second == 0) {
            endRow();
        } else if (second == 1) {
            break;
        } else if (second == 2) {
            const uchar *move = reader.take(2);
            if (!move)
                cutShort(reader, QStringLiteral("inside a move ") + where());
            const qint64 right = move[0];
            const qint64 up = move[1];
            // A move may end exactly at the right edge or just above the top row, but not beyond.
            if (x + right > width || y + up > height)
                pastEdge(y + up);
            // Leaves the current row and emits the skipped ones blank. endRow sets x to zero, so
            // the column is put back each time. From column 10 of row 3, a move of 5 right and 2
            // up emits rows 3 and 4 and goes on at column 15 of row 5.
            for (qint64 i = 0; i < up; ++i) {
                const qint64 keep = x;
                endRow();
                x = keep;
            }
            x += right;
        } else {
            // A literal run of pixels, its bytes padded to an even number.
            if (y >= height)
                pastEdge(y);
            // Two 4-bit pixels share a byte, so five of them take three bytes and one of padding.
            const qint64 bytes = four ? (second + 1) / 2 : second;
            const uchar *literal = reader.take(static_cast<qsizetype>(bytes));
            if (!literal)
                cutShort(reader, QStringLiteral("inside a run of pixels ") + where());
            // Pixels past the edge are dropped, but their bytes have been taken, so that the next
            // code is read from the right place.
            const qint64 drawn = std::min(second, width - x);
            for (qint64 i = 0; i < drawn; ++i) {
                const qint64 index = four ? (literal[i / 2] >> ((i & 1) ? 0 : 4)) & 0xf : literal[i];
                indices[static_cast<std::size_t>(x + i)] = colour(index);
            }
            x += drawn;
            // A missing padding byte at the very end of the file is let through; the next turn of
            // the loop decides whether the picture was complete. Only a device failure stops here.
            if ((bytes & 1) && !reader.take(1) && reader.failed())
                cutShort(reader, {});
        }
    }
    // What the stream leaves out shows in palette colour 0.
    while (y < height)
        endRow();
}

QImage Decoder::run()
{
    readHeader();
    readPalette();
    if (m_target.isEmpty()) {
        // The cap applies only when the picture is wanted at its own size, counted at four bytes a
        // pixel; with a target given, the source may have more pixels than this.
        if (m_header.height > std::numeric_limits<int>::max() || m_header.width * m_header.height > MaxPictureBytes / 4)
            refuse(PictureFailure::TooLarge, m_fileName,
                   QStringLiteral("%1 x %2 pixels take more than the %3 MB a picture may take at its own size")
                       .arg(m_header.width)
                       .arg(m_header.height)
                       .arg(MaxPictureBytes / Mebibyte));
        m_target = QSize(static_cast<int>(m_header.width), static_cast<int>(m_header.height));
    }
    if (m_header.bitCount == 16 || (m_header.bitCount == 32 && m_header.compression == BitFields)) {
        for (std::size_t channel = 0; channel < 4; ++channel)
            m_channels.at(channel) = Channel(m_header.masks.at(channel));
        // The scan reads pixel data, so it is made only if there is an alpha mask at all.
        m_composite = m_header.hasAlpha() && anyAlpha();
    }
    if (m_header.bitCount == 16) {
        // Works out all 65536 possible pixels once, so that convertRow needs a single lookup for
        // each.
        m_sixteen.resize(65536);
        for (quint32 pixel = 0; pixel < 65536; ++pixel) {
            int r = m_channels[0].of(pixel);
            int g = m_channels[1].of(pixel);
            int b = m_channels[2].of(pixel);
            if (m_composite) {
                const int a = m_channels[3].of(pixel);
                r = over(r, a, qRed(m_background));
                g = over(g, a, qGreen(m_background));
                b = over(b, a, qBlue(m_background));
            }
            m_sixteen[pixel] = pixelBytes(r, g, b);
        }
    }

    // Decides how far apart the scaler finds its pixels: four bytes for uncompressed 32-bit rows
    // passed on as stored, three for 24-bit rows and for all converted ones.
    const bool asStored = m_header.bitCount == 24 || (m_header.bitCount == 32 && m_header.compression == Rgb);
    const int bytesPerPixel = asStored && m_header.bitCount == 32 ? 4 : 3;
    // Rows are streamed, so the height needs no cap: any that fits the header does.
    const QSize source(static_cast<int>(m_header.width), static_cast<int>(m_header.height));
    // Rows arrive in the order they are stored, so the scaler is told whether the first one is the
    // top or the bottom of the picture.
    m_scaler = std::make_unique<Scaler>(source, m_target, m_header.topDown, bytesPerPixel);
    if (!m_scaler->hasPicture())
        throw std::bad_alloc();
    if (!asStored)
        m_row.resize(static_cast<std::size_t>(m_header.width) * 3 + 1);
    if (m_header.rle())
        decodeRle();
    else
        decodeRows();
    return m_scaler->takePicture();
}

} // namespace

// The device must be seekable, and its position afterwards is wherever decoding stopped.
QImage decode(QIODevice &device, const QString &fileName, QSize target, QRgb background)
{
    Decoder decoder(device, fileName, target, background);
    return decoder.run();
}

} // namespace bmp
