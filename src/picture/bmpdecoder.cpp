// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "picture/bmpdecoder.h"

#include "picture/pictureloader.h"
#include "picture/runscaler.h"
#include "picture/scaler.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace bmp {

namespace {

constexpr qint64 FileHeaderBytes = 14;
// The bit masks of the Windows 3 header follow it; the later headers hold
// them, right after the fields of the Windows 3 header.
constexpr qsizetype MasksAt = FileHeaderBytes + 40;
// The largest header.
constexpr qsizetype LongestInfoHeader = 124;
// OS/2 1.x, OS/2 2.x short, Windows 3, Windows 3 with the colour masks and
// with the alpha mask too, OS/2 2.x, Windows 4 and Windows 5.
constexpr std::array<quint32, 8> KnownInfoHeaderBytes = {12, 16, 40, 52, 56, 64, 108, 124};
constexpr std::array<int, 8> KnownBitCounts = {1, 2, 4, 8, 16, 24, 32, 64};
constexpr qint64 Mebibyte = qint64{1024} * 1024;

// Compression methods; 4 is JPEG in a Windows header, RLE24 in an OS/2 2.x one.
enum Compression : quint32 { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, Rle24 = 4, AlphaBitFields = 6 };

// A header that claims more than this many times the pixel data its file
// holds is not a damaged picture but a lie about its size.
constexpr qint64 LiarFactor = 16;
// Below this a claim costs little to check by reading, and a short file is
// only cut short.
constexpr qint64 LiarFloorBytes = qint64{1} << 20;
// No run of an RLE stream draws more than 255 pixels from its two bytes; a
// stream claiming far more pixels than its codes can draw is refused as a
// liar, unless the picture is small enough for any claim to cost nothing.
// Only the codes up to the stream's end mark count: what follows it, padding
// or a hole in a sparse file, draws nothing.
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

// The start of the file, as far as the longest header and the bit masks that
// follow a Windows 3 header reach; past what the file holds, zero.
struct HeaderBytes
{
    std::array<char, FileHeaderBytes + LongestInfoHeader + 16> bytes = {};
    qsizetype have = 0;

    [[nodiscard]] qsizetype size() const { return have; }
    [[nodiscard]] const char *constData() const { return bytes.data(); }
};

quint32 u32(const HeaderBytes &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 u16(const HeaderBytes &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// One channel of a bit-field pixel: where it sits and how it widens or
// narrows to 8 bits, rounded to the nearest. Channels of up to 16 bits are
// looked up in a table of every value, wider ones divided.
struct Channel
{
    static constexpr int MostTableBits = 16;

    quint32 mask = 0;
    int shift = 0;
    std::uint64_t most = 1; // the channel's largest value
    std::vector<uchar> widen;

    explicit Channel(quint32 channelMask = 0)
        : mask(channelMask)
        , shift(channelMask ? std::countr_zero(channelMask) : 0)
    {
        const int bits = std::popcount(channelMask);
        most = bits > 0 ? (std::uint64_t{1} << bits) - 1 : 1;
        if (bits <= MostTableBits) {
            widen.resize(static_cast<std::size_t>(most) + 1);
            for (std::uint64_t value = 0; value <= most; ++value)
                widen[static_cast<std::size_t>(value)] = static_cast<uchar>((value * 255 + most / 2) / most);
        }
    }
    [[nodiscard]] bool tabled() const { return !widen.empty(); }
    [[nodiscard]] int of(quint32 pixel) const
    {
        const quint32 value = (pixel & mask) >> shift;
        if (tabled())
            return widen[value];
        return static_cast<int>((value * std::uint64_t{255} + most / 2) / most);
    }
};

// Whether the alpha of a row's pixels is zero in every one, full in every
// one, or neither.
enum class RowAlpha { None, Full, Mixed };

// Everything the headers say, read once.
struct Header
{
    qint64 fileBytes = 0;
    quint32 infoBytes = 0;
    qint64 width = 0;
    qint64 height = 0; // rows, whatever their order
    bool topDown = false;
    int bitCount = 0;
    quint32 compression = Rgb;
    quint32 coloursUsed = 0;
    qint64 pixelOffset = 0;
    qint64 paletteStart = 0;
    qint64 paletteEntries = 0; // the entries the file holds
    // OS/2 1.x palettes store three bytes a colour; the other headers store four, of which
    // readPalette uses the first three.
    qint64 entryBytes = 4;
    std::array<quint32, 4> masks = {}; // red, green, blue, alpha

    [[nodiscard]] bool os2() const { return infoBytes == 12 || infoBytes == 16 || infoBytes == 64; }
    [[nodiscard]] bool rle() const { return compression == Rle8 || compression == Rle4 || compression == Rle24; }
    [[nodiscard]] bool bitFields() const { return compression == BitFields || compression == AlphaBitFields; }
    [[nodiscard]] bool indexed() const { return bitCount <= 8; }
    [[nodiscard]] qint64 rowBits() const { return width * bitCount; }
    [[nodiscard]] qint64 rowBytes() const { return (rowBits() + 31) / 32 * 4; }
    // The last row may go without its padding.
    [[nodiscard]] qint64 lastRowBytes() const { return (rowBits() + 7) / 8; }
    [[nodiscard]] qint64 pixelBytes() const { return rowBytes() * (height - 1) + lastRowBytes(); }
    [[nodiscard]] bool hasAlpha() const { return masks[3] != 0; }
    // An OS/2 header that states no palette size: the file holds what fits
    // before the pixel data, and the entries it leaves out are black.
    [[nodiscard]] bool paletteMayBeShort() const { return os2() && coloursUsed == 0; }
};

// The fields of the info header of each form: OS/2 1.x has 16-bit sizes and
// nothing after the bit count; every other form 32-bit sizes, and whatever
// its length leaves out is zero.
void readSizes(const HeaderBytes &bytes, const QString &fileName, Header &header, int &planes)
{
    constexpr qsizetype Info = FileHeaderBytes;
    if (header.infoBytes == 12) {
        header.width = u16(bytes, Info + 4);
        header.height = u16(bytes, Info + 6);
        planes = u16(bytes, Info + 8);
        header.bitCount = u16(bytes, Info + 10);
        header.entryBytes = 3;
        return;
    }
    header.width = static_cast<qint32>(u32(bytes, Info + 4));
    const auto height = static_cast<qint32>(u32(bytes, Info + 8));
    if (height == std::numeric_limits<qint32>::min())
        refuse(PictureFailure::NotAPicture, fileName,
               QStringLiteral("its height of %1 is not a row count").arg(height));
    header.topDown = height < 0;
    header.height = header.topDown ? -qint64{height} : qint64{height};
    planes = u16(bytes, Info + 12);
    header.bitCount = u16(bytes, Info + 14);
    if (header.infoBytes >= 40) {
        header.compression = u32(bytes, Info + 16);
        header.coloursUsed = u32(bytes, Info + 32);
    }
}

void checkSizes(const QString &fileName, const Header &header, int planes)
{
    if (header.width <= 0)
        refuse(PictureFailure::NotAPicture, fileName,
               QStringLiteral("its width of %1 pixels is not positive").arg(header.width));
    if (header.height == 0)
        refuse(PictureFailure::NotAPicture, fileName, QStringLiteral("its height is zero"));
    if (planes != 1)
        refuse(PictureFailure::NotAPicture, fileName, QStringLiteral("it has %1 colour planes, not 1").arg(planes));
    if (std::find(KnownBitCounts.begin(), KnownBitCounts.end(), header.bitCount) == KnownBitCounts.end())
        refuse(
            PictureFailure::NotAPicture, fileName,
            QStringLiteral("its %1 bits per pixel are not one of 1, 2, 4, 8, 16, 24, 32 or 64").arg(header.bitCount));
    if (header.width > MaxWidth)
        refuse(PictureFailure::TooLarge, fileName,
               QStringLiteral("it is %1 pixels wide; at most %2 are shown").arg(header.width).arg(MaxWidth));
}

// The compression method, and whether it goes with the depth and the header.
void checkCompression(const QString &fileName, const Header &header)
{
    const quint32 method = header.compression;
    // In an OS/2 2.x header, method 3 is Huffman coding and 4 is RLE24; in a
    // Windows header, 4 and 5 are JPEG and PNG.
    if (header.os2() && method == BitFields)
        refuse(PictureFailure::NotAPicture, fileName,
               QStringLiteral("its OS/2 header names Huffman coding, which is not shown"));
    const bool known =
        method <= BitFields || (method == Rle24 && header.os2()) || (method == AlphaBitFields && !header.os2());
    if (!known)
        refuse(PictureFailure::NotAPicture, fileName,
               QStringLiteral("its compression method %1 is not one of none, RLE8, RLE4, RLE24 or bit fields")
                   .arg(method));
    const int bits = header.bitCount;
    const bool fits = method == Rgb || (method == Rle8 && bits == 8) || (method == Rle4 && bits == 4)
                      || (method == Rle24 && bits == 24) || (header.bitFields() && (bits == 16 || bits == 32));
    if (!fits)
        refuse(PictureFailure::NotAPicture, fileName,
               QStringLiteral("its compression %1 does not go with %2 bits per pixel").arg(method).arg(bits));
    if (header.rle() && header.topDown)
        refuse(PictureFailure::NotAPicture, fileName,
               QStringLiteral("it is RLE-compressed and top-down, which cannot be"));
}

void readFields(const HeaderBytes &bytes, const QString &fileName, Header &header)
{
    const qsizetype have = bytes.size();
    if (have < FileHeaderBytes + 4)
        refuse(PictureFailure::CutShort, fileName, QStringLiteral("its header ends after %1 bytes").arg(have));
    header.infoBytes = u32(bytes, FileHeaderBytes);
    if (std::find(KnownInfoHeaderBytes.begin(), KnownInfoHeaderBytes.end(), header.infoBytes)
        == KnownInfoHeaderBytes.end())
        refuse(PictureFailure::NotAPicture, fileName,
               QStringLiteral("its header size of %1 bytes is not one of 12, 16, 40, 52, 56, 64, 108 or 124")
                   .arg(header.infoBytes));
    if (have < FileHeaderBytes + header.infoBytes)
        refuse(
            PictureFailure::CutShort, fileName,
            QStringLiteral("its header ends after %1 of %2 bytes").arg(have).arg(FileHeaderBytes + header.infoBytes));
    header.pixelOffset = u32(bytes, 10);
    header.paletteStart = FileHeaderBytes + header.infoBytes;
    int planes = 0;
    readSizes(bytes, fileName, header, planes);
    checkSizes(fileName, header, planes);
    checkCompression(fileName, header);
}

// One bit mask: a colour channel must select bits, side by side, inside the
// pixel; an alpha mask outside the pixel selects nothing.
quint32 checkedMask(quint32 mask, int channel, const QString &fileName, const Header &header)
{
    constexpr std::array<const char *, 4> names = {"red", "green", "blue", "alpha"};
    const QString name = QString::fromLatin1(names.at(static_cast<std::size_t>(channel)));
    const QString shown = QStringLiteral("0x%1").arg(mask, 8, 16, QLatin1Char('0'));
    const bool alpha = channel == 3;
    if (!alpha && (mask == 0 || mask == 0xffffffffU))
        refuse(PictureFailure::NotAPicture, fileName,
               QStringLiteral("its %1 bit mask %2 selects no usable bits").arg(name, shown));
    if (header.bitCount == 16 && mask > 0xffffU) {
        if (alpha)
            return 0;
        refuse(PictureFailure::NotAPicture, fileName,
               QStringLiteral("its %1 bit mask %2 is wider than a 16-bit pixel").arg(name, shown));
    }
    if (mask == 0)
        return 0;
    // A channel whose bits are not side by side has no value of its own.
    const quint32 shifted = mask >> std::countr_zero(mask);
    if ((shifted & (shifted + 1)) != 0)
        refuse(PictureFailure::NotAPicture, fileName, QStringLiteral("its %1 bit mask %2 has gaps").arg(name, shown));
    return mask;
}

void readMasks(const HeaderBytes &bytes, const QString &fileName, Header &header)
{
    if (header.bitCount == 16 && header.compression == Rgb)
        header.masks = {0x7c00, 0x03e0, 0x001f, 0};
    else if (header.bitCount == 32 && header.compression == Rgb)
        header.masks = {0xff0000, 0xff00, 0xff, 0};
    if (!header.bitFields())
        return;
    // Method 6 adds the alpha mask; headers from 56 bytes on hold all four.
    const int masks = header.compression == AlphaBitFields || header.infoBytes >= 56 ? 4 : 3;
    if (bytes.size() < MasksAt + qsizetype{4} * masks)
        refuse(PictureFailure::CutShort, fileName, QStringLiteral("its bit masks are cut short"));
    // Those that its header does not hold follow it.
    const qint64 inside = header.infoBytes >= 56 ? 4 : header.infoBytes >= 52 ? 3 : 0;
    header.paletteStart += 4 * std::max<qint64>(0, masks - inside);
    std::array<quint32, 4> stored = {};
    std::memcpy(stored.data(), bytes.constData() + MasksAt, sizeof(quint32) * static_cast<std::size_t>(masks));
    for (int channel = 0; channel < masks; ++channel) {
        const auto index = static_cast<std::size_t>(channel);
        header.masks.at(index) = checkedMask(qFromLittleEndian(stored.at(index)), channel, fileName, header);
    }
}

// Where the palette ends and the pixel data begins: neither may overlap the
// headers, nor the pixel data a palette the header states. An OS/2 header
// states no size of its palette: the file holds what fits before the pixel
// data, and the entries it leaves out are black.
void checkLayout(const QString &fileName, Header &header)
{
    if (header.pixelOffset < header.paletteStart)
        refuse(PictureFailure::NotAPicture, fileName,
               QStringLiteral("its pixel data would start inside its header (at byte %1)").arg(header.pixelOffset));
    if (!header.indexed()) {
        // A palette beside direct colours is only a hint, and may be left out.
        header.paletteEntries = 0;
        return;
    }
    const qint64 most = qint64{1} << header.bitCount;
    const qint64 room = (header.pixelOffset - header.paletteStart) / header.entryBytes;
    if (header.paletteMayBeShort()) {
        header.paletteEntries = std::min(most, room);
    } else {
        // A palette larger than the pixels can index is read as far as they can.
        const qint64 stated = header.coloursUsed ? qint64{header.coloursUsed} : most;
        if (stated > room)
            refuse(PictureFailure::NotAPicture, fileName,
                   QStringLiteral("its pixel data would start inside its palette of %1 colours (at byte %2 of %3)")
                       .arg(stated)
                       .arg(header.pixelOffset)
                       .arg(header.paletteStart + stated * header.entryBytes));
        header.paletteEntries = std::min(stated, most);
    }
    if (header.paletteStart + header.paletteEntries * header.entryBytes > header.fileBytes)
        refuse(PictureFailure::CutShort, fileName,
               QStringLiteral("its palette of %1 colours ends past the end of the file").arg(header.paletteEntries));
}

// A header whose picture is far larger than its file can hold is refused
// before any pixel is read.
void checkPixelData(const QString &fileName, const Header &header)
{
    const qint64 present = std::max<qint64>(0, header.fileBytes - header.pixelOffset);
    if (header.rle()) {
        if (present == 0)
            refuse(PictureFailure::CutShort, fileName, QStringLiteral("the file ends before its RLE data starts"));
        return;
    }
    const qint64 needed = header.pixelBytes();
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

// An RLE stream of bytes codes claiming width x height pixels: refused as a
// liar when its codes cannot draw nearly as many.
void checkRleClaim(const QString &fileName, const Header &header, qint64 bytes)
{
    const qint64 pixels = header.width * header.height; // at most 2^17 * 2^31
    if (pixels > AnyRlePixels && pixels / (RlePixelsPerByte * LiarFactor) > bytes)
        refuse(PictureFailure::TooLarge, fileName,
               QStringLiteral("its header claims %1 x %2 pixels, far more than the %3 bytes of its RLE data draw")
                   .arg(header.width)
                   .arg(header.height)
                   .arg(bytes));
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
void storePixel(uchar *row, qint64 x, quint32 pixel)
{
    std::memcpy(row + 3 * x, &pixel, sizeof pixel);
}

// Lays one channel of a colour over the background's, rounding to nearest.
int blendChannel(int colour, int alpha, int background)
{
    const int mixed = colour * alpha + background * (255 - alpha) + 128;
    return (mixed + (mixed >> 8)) >> 8;
}

// A channel of 16 bits in the fixed-point form of 64-bit bitmaps (2.13: 8192
// is full intensity), which holds linear light: clipped to what a screen
// shows, then encoded as sRGB is.
std::array<uchar, 8193> linearToScreen()
{
    std::array<uchar, 8193> table{};
    for (std::size_t value = 0; value < table.size(); ++value) {
        const double linear = static_cast<double>(value) / 8192.0;
        const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
        table[value] = static_cast<uchar>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
    }
    return table;
}

// A channel of a 64-bit pixel: negative values are black, those past full
// intensity full.
int sixtyFourBitChannel(const std::array<uchar, 8193> &table, const uchar *at)
{
    const auto value = static_cast<qint16>(qFromLittleEndian<quint16>(at));
    return table[static_cast<std::size_t>(std::clamp<int>(value, 0, 8192))];
}

// The file ends, or cannot be read, before the picture does.
[[noreturn]] void refuseCut(const ChunkReader &reader, const QIODevice &device, const QString &fileName,
                            const QString &where)
{
    if (reader.failed())
        refuse(PictureFailure::ReadError, fileName, device.errorString());
    refuse(PictureFailure::CutShort, fileName,
           QStringLiteral("the file ends %1, after %2 bytes of pixel data").arg(where).arg(reader.taken()));
}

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
    void prepareColours();
    [[nodiscard]] quint32 composed(int red, int green, int blue, int alpha) const;
    [[nodiscard]] quint32 colourOf(quint32 pixel) const;
    [[nodiscard]] RowAlpha alphaOfRow(const uchar *stored) const;
    template <bool Tabled, bool Blend>
    void convertBitFields(const uchar *stored, uchar *row) const;
    void blendStored(const uchar *stored, uchar *row) const;
    [[nodiscard]] QImage decodeBitFields();
    template <class Visit>
    void forEachStoredRow(Visit visit);
    bool anyAlpha();
    void checkIndices(const uchar *stored) const;
    void convertIndexed(const uchar *stored, uchar *row) const;
    template <int Bits>
    void convertBytes(const uchar *stored, uchar *row) const;
    void convertRow(const uchar *stored, uchar *row) const;
    [[nodiscard]] QImage decodeRows();
    [[nodiscard]] QImage decodeRle();
    [[noreturn]] void cutShort(const ChunkReader &reader, const QString &where) const;
    void seekPixels();

    QIODevice &m_device;
    const QString &m_fileName;
    QSize m_target;
    QRgb m_background;
    Header m_header;
    std::vector<QRgb> m_palette;           // the entries the file holds
    std::vector<quint32> m_indexed;        // every index the pixels can hold, as pixel bytes; missing entries black
    std::vector<uchar> m_indexedByte;      // below 8 bits: every stored byte, as its pixels' three bytes each
    std::vector<quint32> m_colourOf16Bit;  // every 16-bit pixel, as pixel bytes
    std::array<uchar, 8193> m_linear = {}; // 64-bit channels to 8 bits
    std::array<Channel, 4> m_channels;
    bool m_composite = false;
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
    HeaderBytes bytes;
    bytes.have = m_device.read(bytes.bytes.data(), static_cast<qint64>(bytes.bytes.size()));
    if (bytes.have < 0)
        refuse(PictureFailure::ReadError, m_fileName, m_device.errorString());
    readFields(bytes, m_fileName, m_header);
    readMasks(bytes, m_fileName, m_header);
    checkLayout(m_fileName, m_header);
    checkPixelData(m_fileName, m_header);
    if (m_header.rle())
        checkRleClaim(m_fileName, m_header, m_header.fileBytes - m_header.pixelOffset);
}

void Decoder::readPalette()
{
    if (!m_header.indexed())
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
        m_palette.push_back(qRgb(entry[2], entry[1], entry[0]));
    }
}

// A colour as pixel bytes, laid over the background where the picture has
// alpha.
quint32 Decoder::composed(int red, int green, int blue, int alpha) const
{
    if (m_composite) {
        red = blendChannel(red, alpha, qRed(m_background));
        green = blendChannel(green, alpha, qGreen(m_background));
        blue = blendChannel(blue, alpha, qBlue(m_background));
    }
    return pixelBytes(red, green, blue);
}

// The colour of a bit-field pixel.
quint32 Decoder::colourOf(quint32 pixel) const
{
    return composed(m_channels[0].of(pixel), m_channels[1].of(pixel), m_channels[2].of(pixel), m_channels[3].of(pixel));
}

// The tables the rows are converted with.
void Decoder::prepareColours()
{
    const int bits = m_header.bitCount;
    if (m_header.indexed()) {
        // Entries the file leaves out of an OS/2 palette are black; the
        // indices past a stated palette are refused where they are met.
        m_indexed.assign(std::size_t{1} << bits, pixelBytes(0, 0, 0));
        for (std::size_t i = 0; i < m_palette.size(); ++i)
            m_indexed[i] = pixelBytes(qRed(m_palette[i]), qGreen(m_palette[i]), qBlue(m_palette[i]));
        if (bits < 8) {
            // The pixels of every byte at once, so that a row is converted a
            // stored byte at a time.
            const int perByte = 8 / bits;
            const std::size_t entryBytes = 3 * static_cast<std::size_t>(perByte);
            m_indexedByte.assign(256 * entryBytes + 1, 0);
            for (std::size_t byte = 0; byte < 256; ++byte) {
                for (int k = 0; k < perByte; ++k)
                    storePixel(m_indexedByte.data() + byte * entryBytes, k,
                               m_indexed[(byte >> (8 - bits * (k + 1))) & ((std::size_t{1} << bits) - 1)]);
            }
        }
        return;
    }
    if (bits == 64) {
        m_linear = linearToScreen();
        m_header.masks[3] = 0xffff; // to be found by anyAlpha
        m_composite = anyAlpha();
        return;
    }
    if (bits == 16 || (bits == 32 && m_header.bitFields())) {
        for (std::size_t channel = 0; channel < 4; ++channel)
            m_channels.at(channel) = Channel(m_header.masks.at(channel));
    }
    // 32-bit rows tell whether the picture has alpha as they are read.
    if (bits == 16)
        m_composite = m_header.hasAlpha() && anyAlpha();
    if (bits == 16) {
        m_colourOf16Bit.resize(65536);
        for (quint32 pixel = 0; pixel < 65536; ++pixel)
            m_colourOf16Bit[pixel] = colourOf(pixel);
    }
}

void Decoder::seekPixels()
{
    if (!m_device.seek(m_header.pixelOffset))
        refuse(PictureFailure::ReadError, m_fileName, m_device.errorString());
}

void Decoder::cutShort(const ChunkReader &reader, const QString &where) const
{
    refuseCut(reader, m_device, m_fileName, where);
}

// Reads the rows of uncompressed pixel data in the order they are stored and
// hands each to visit, which returns false to stop.
template <class Visit>
void Decoder::forEachStoredRow(Visit visit)
{
    seekPixels();
    const qint64 rowBytes = m_header.rowBytes();
    ChunkReader reader(m_device, m_header.pixelBytes(), static_cast<qsizetype>(rowBytes));
    for (qint64 y = 0; y < m_header.height; ++y) {
        const bool last = y == m_header.height - 1;
        const uchar *stored = reader.take(static_cast<qsizetype>(last ? m_header.lastRowBytes() : rowBytes));
        if (!stored)
            cutShort(reader, QStringLiteral("in row %1 of %2").arg(y + 1).arg(m_header.height));
        if (!visit(stored))
            return;
    }
}

// Whether any pixel has alpha. A picture whose alpha is zero everywhere was
// written by a program that kept nothing there, and is shown opaque.
bool Decoder::anyAlpha()
{
    const quint32 alpha = m_header.masks[3];
    const int bits = m_header.bitCount;
    const qint64 width = m_header.width;
    bool found = false;
    forEachStoredRow([&](const uchar *stored) {
        for (qint64 x = 0; x < width && !found; ++x) {
            const quint32 pixel = bits == 16   ? qFromLittleEndian<quint16>(stored + 2 * x)
                                  : bits == 64 ? qFromLittleEndian<quint16>(stored + 8 * x + 6)
                                               : qFromLittleEndian<quint32>(stored + 4 * x);
            found = (pixel & alpha) != 0;
        }
        return !found;
    });
    return found;
}

// A stated palette shorter than the depth can index is checked against the
// largest index of the row.
void Decoder::checkIndices(const uchar *stored) const
{
    const int bits = m_header.bitCount;
    const auto colours = static_cast<qint64>(m_palette.size());
    if (colours >= (qint64{1} << bits) || m_header.paletteMayBeShort())
        return;
    int largest = 0;
    const qint64 width = m_header.width;
    const qint64 bytes = (width * bits + 7) / 8;
    const int perByte = 8 / bits;
    for (qint64 i = 0; i < bytes; ++i) {
        const int byte = stored[i];
        const int count = static_cast<int>(std::min<qint64>(perByte, width - i * perByte));
        for (int k = 0; k < count; ++k)
            largest = std::max(largest, (byte >> (8 - bits * (k + 1))) & ((1 << bits) - 1));
    }
    if (largest >= colours)
        refuse(PictureFailure::NotAPicture, m_fileName,
               QStringLiteral("it uses colour %1 of a palette of %2").arg(largest).arg(colours));
}

void Decoder::convertIndexed(const uchar *stored, uchar *row) const
{
    checkIndices(stored);
    const qint64 width = m_header.width;
    const quint32 *palette = m_indexed.data();
    switch (m_header.bitCount) {
    case 8:
        for (qint64 x = 0; x < width; ++x)
            storePixel(row, x, palette[stored[x]]);
        return;
    case 4:
        convertBytes<4>(stored, row);
        return;
    case 2:
        convertBytes<2>(stored, row);
        return;
    default:
        convertBytes<1>(stored, row);
        return;
    }
}

// A row of fewer than 8 bits a pixel: each stored byte that holds pixels only
// is copied from its entry in the table of bytes, the last one pixel by pixel.
template <int Bits>
void Decoder::convertBytes(const uchar *stored, uchar *row) const
{
    constexpr qint64 PerByte = 8 / Bits;
    constexpr std::size_t EntryBytes = 3 * PerByte;
    const qint64 width = m_header.width;
    const uchar *table = m_indexedByte.data();
    const qint64 whole = width / PerByte;
    for (qint64 i = 0; i < whole; ++i)
        std::memcpy(row + static_cast<std::size_t>(i) * EntryBytes, table + stored[i] * EntryBytes, EntryBytes);
    const quint32 *palette = m_indexed.data();
    for (qint64 x = whole * PerByte; x < width; ++x)
        storePixel(row, x, palette[(stored[x / PerByte] >> (8 - Bits * (x % PerByte + 1))) & ((1 << Bits) - 1)]);
}

// A stored row as three bytes a pixel, blue, green and red.
void Decoder::convertRow(const uchar *stored, uchar *row) const
{
    const qint64 width = m_header.width;
    switch (m_header.bitCount) {
    case 16:
        for (qint64 x = 0; x < width; ++x)
            storePixel(row, x, m_colourOf16Bit[qFromLittleEndian<quint16>(stored + 2 * x)]);
        return;
    case 64:
        for (qint64 x = 0; x < width; ++x) {
            const uchar *pixel = stored + 8 * x;
            // Alpha is not light: full at 8192, without the curve.
            const auto alpha = static_cast<qint16>(qFromLittleEndian<quint16>(pixel + 6));
            storePixel(row, x,
                       composed(sixtyFourBitChannel(m_linear, pixel + 4), sixtyFourBitChannel(m_linear, pixel + 2),
                                sixtyFourBitChannel(m_linear, pixel),
                                (std::clamp<int>(alpha, 0, 8192) * 255 + 4096) / 8192));
        }
        return;
    default:
        convertIndexed(stored, row);
        return;
    }
}

// The alpha of a row of 32-bit pixels, by its alpha mask.
RowAlpha Decoder::alphaOfRow(const uchar *stored) const
{
    const quint32 alpha = m_header.masks[3];
    quint32 any = 0;
    quint32 all = alpha;
    for (qint64 x = 0; x < m_header.width; ++x) {
        const auto pixel = qFromLittleEndian<quint32>(stored + 4 * x);
        any |= pixel;
        all &= pixel;
    }
    if ((any & alpha) == 0)
        return RowAlpha::None;
    return all == alpha ? RowAlpha::Full : RowAlpha::Mixed;
}

// A row of 32-bit bit-field pixels as three bytes a pixel, each channel
// shifted and looked up (or divided where it is wider than a table holds),
// laid over the background where Blend.
template <bool Tabled, bool Blend>
void Decoder::convertBitFields(const uchar *stored, uchar *row) const
{
    const auto of = [](const Channel &channel, quint32 pixel) {
        if constexpr (Tabled)
            return static_cast<int>(channel.widen[(pixel & channel.mask) >> channel.shift]);
        else
            return channel.of(pixel);
    };
    const Channel &red = m_channels[0];
    const Channel &green = m_channels[1];
    const Channel &blue = m_channels[2];
    const Channel &alpha = m_channels[3];
    for (qint64 x = 0; x < m_header.width; ++x) {
        const auto pixel = qFromLittleEndian<quint32>(stored + 4 * x);
        int r = of(red, pixel);
        int g = of(green, pixel);
        int b = of(blue, pixel);
        if constexpr (Blend) {
            const int a = of(alpha, pixel);
            r = blendChannel(r, a, qRed(m_background));
            g = blendChannel(g, a, qGreen(m_background));
            b = blendChannel(b, a, qBlue(m_background));
        }
        storePixel(row, x, pixelBytes(r, g, b));
    }
}

// A row of blue, green, red and alpha bytes laid over the background, four
// bytes a pixel as stored.
void Decoder::blendStored(const uchar *stored, uchar *row) const
{
    const int red = qRed(m_background);
    const int green = qGreen(m_background);
    const int blue = qBlue(m_background);
    for (qint64 x = 0; x < m_header.width; ++x) {
        const uchar *pixel = stored + 4 * x;
        const int alpha = pixel[3];
        const quint32 blended = pixelBytes(blendChannel(pixel[2], alpha, red), blendChannel(pixel[1], alpha, green),
                                           blendChannel(pixel[0], alpha, blue));
        std::memcpy(row + 4 * x, &blended, sizeof blended);
    }
}

// 32-bit rows with bit fields, read once. Whether the picture has alpha is
// known only at its end, so each row is taken by its own: a row whose alpha
// is full shows the same either way, one whose alpha is zero shows opaque
// until a pixel with alpha is met. A picture that has alpha only after rows
// without any is read again, every row laid over the background. Blue,
// green and red in their own bytes, with or without alpha in the fourth, go
// to the scaler as stored, as plain 32-bit rows do.
QImage Decoder::decodeBitFields()
{
    const std::array<quint32, 4> &masks = m_header.masks;
    const bool alpha = masks[3] != 0;
    const bool bytes =
        masks[0] == 0xff0000 && masks[1] == 0xff00 && masks[2] == 0xff && (masks[3] == 0 || masks[3] == 0xff000000U);
    const bool tabled = std::all_of(m_channels.begin(), m_channels.end(), [](const Channel &c) { return c.tabled(); });
    const QSize source(static_cast<int>(m_header.width), static_cast<int>(m_header.height));
    m_row.resize(static_cast<std::size_t>(m_header.width) * (bytes ? 4 : 3) + 1);
    for (bool known = false;; known = true) {
        m_composite = known;
        Scaler scaler(source, m_target, m_header.topDown, bytes ? 4 : 3);
        if (!scaler.hasPicture())
            throw std::bad_alloc();
        bool opaqueRows = false; // rows shown opaque before any alpha was met
        bool again = false;
        forEachStoredRow([&](const uchar *stored) {
            const RowAlpha rowAlpha = alpha ? alphaOfRow(stored) : RowAlpha::None;
            if (rowAlpha == RowAlpha::None && !m_composite) {
                opaqueRows = true;
            } else if (!m_composite) {
                m_composite = true;
                again = opaqueRows;
                if (again)
                    return false;
            }
            const bool blend = m_composite && rowAlpha != RowAlpha::Full;
            if (bytes && !blend) {
                scaler.addRow(stored);
                return true;
            }
            if (bytes)
                blendStored(stored, m_row.data());
            else if (tabled)
                blend ? convertBitFields<true, true>(stored, m_row.data())
                      : convertBitFields<true, false>(stored, m_row.data());
            else
                blend ? convertBitFields<false, true>(stored, m_row.data())
                      : convertBitFields<false, false>(stored, m_row.data());
            scaler.addRow(m_row.data());
            return true;
        });
        if (!again)
            return scaler.takePicture();
    }
}

QImage Decoder::decodeRows()
{
    const int bits = m_header.bitCount;
    if (bits == 32 && m_header.bitFields())
        return decodeBitFields();
    // 24-bit rows and 32-bit rows of plain blue, green, red and a spare byte
    // go to the scaler as they are stored.
    const bool asStored = bits == 24 || (bits == 32 && m_header.compression == Rgb);
    const QSize source(static_cast<int>(m_header.width), static_cast<int>(m_header.height));
    // 8-bit indices are summed into the target's columns as they are looked
    // up where both axes shrink, never drawn out as pixels.
    Scaler scaler(source, m_target, m_header.topDown, asStored && bits == 32 ? 4 : 3,
                  bits == 8 ? Scaler::Rows::Columns : Scaler::Rows::Pixels);
    if (!scaler.hasPicture())
        throw std::bad_alloc();
    const bool indices = scaler.sumsColumnsFirst();
    if (indices)
        scaler.setPalette(m_indexed.data(), m_indexed.size());
    else if (!asStored)
        m_row.resize(static_cast<std::size_t>(m_header.width) * 3 + 1);
    forEachStoredRow([&](const uchar *stored) {
        if (indices) {
            checkIndices(stored);
            scaler.addIndexedRow(stored);
        } else if (asStored) {
            scaler.addRow(stored);
        } else {
            convertRow(stored, m_row.data());
            scaler.addRow(m_row.data());
        }
        return true;
    });
    return scaler.takePicture();
}

// An RLE picture of few enough pixels taken row by row by the row scaler:
// faster than scaling run by run where every row is worth drawing out, and
// bounded all the same, as no row is drawn more than once. Where both axes
// shrink, the runs of one colour (RLE8 and RLE24) are summed straight into
// the target's columns; otherwise each row is drawn into a row of colours
// that the scaler takes as the file's other rows. A row's codes draw from
// left to right, so the pixels they pass over are made blank as they are
// passed, and each pixel is drawn or summed once.
class DrawnRows
{
public:
    DrawnRows(QSize source, QSize target, QRgb blank, bool runs)
        : m_scaler(source, target, false, 3, runs ? Scaler::Rows::Columns : Scaler::Rows::Pixels)
        , m_width(source.width())
        , m_height(source.height())
        , m_blank(bytesOf(blank))
    {
        if (m_scaler.sumsColumnsFirst())
            return;
        m_blankRow.resize(static_cast<std::size_t>(source.width()) * 3 + 1);
        for (int x = 0; x < source.width(); ++x)
            storePixel(m_blankRow.data(), x, m_blank);
        m_row = m_blankRow;
    }

    [[nodiscard]] bool hasPicture() const { return m_scaler.hasPicture(); }

    void fill(qint64 from, qint64 to, QRgb colour)
    {
        blankTo(from);
        const quint32 pixel = bytesOf(colour);
        if (m_scaler.sumsColumnsFirst()) {
            m_scaler.addRun(from, to, pixel);
            endAt(to);
            return;
        }
        uchar *row = m_row.data();
        // Eight pixels at a time as three words, then one by one.
        std::array<uchar, 28> eight = {};
        for (qint64 x = 0; x < 8; ++x)
            storePixel(eight.data(), x, pixel);
        qint64 x = from;
        for (; x + 8 <= to; x += 8)
            std::memcpy(row + 3 * x, eight.data(), 24);
        for (; x < to; ++x)
            storePixel(row, x, pixel);
        endAt(to);
    }
    void alternate(qint64 from, qint64 to, QRgb first, QRgb second)
    {
        blankTo(from);
        const std::array<quint32, 2> pixels = {bytesOf(first), bytesOf(second)};
        for (qint64 x = from; x < to; ++x)
            put(x, pixels[static_cast<std::size_t>((x - from) & 1)]);
        endAt(to);
    }
    void pixels(qint64 from, const QRgb *colours, qint64 count)
    {
        blankTo(from);
        if (m_scaler.sumsColumnsFirst()) {
            m_pixels.resize(static_cast<std::size_t>(std::max<qint64>(count, 0)));
            for (qint64 i = 0; i < count; ++i)
                m_pixels[static_cast<std::size_t>(i)] = bytesOf(colours[i]);
            m_scaler.addPixels(from, m_pixels.data(), count);
        } else {
            for (qint64 i = 0; i < count; ++i)
                storePixel(m_row.data(), from + i, bytesOf(colours[i]));
        }
        endAt(from + count);
    }
    void endRows(qint64 count)
    {
        count = std::min(count, m_height - m_rows);
        if (count <= 0)
            return;
        blankTo(m_width);
        endRow();
        m_drawnTo = 0;
        for (qint64 k = 1; k < count; ++k) {
            if (m_scaler.sumsColumnsFirst()) {
                m_scaler.addRun(0, m_width, m_blank);
                m_scaler.endRunRow();
            } else {
                m_scaler.addRow(m_blankRow.data());
            }
        }
        m_rows += count;
    }

    [[nodiscard]] QImage takePicture() { return m_scaler.takePicture(); }

private:
    static quint32 bytesOf(QRgb colour) { return pixelBytes(qRed(colour), qGreen(colour), qBlue(colour)); }

    // Pixel x, the next after those drawn.
    void put(qint64 x, quint32 pixel)
    {
        if (m_scaler.sumsColumnsFirst())
            m_scaler.addRun(x, x + 1, pixel);
        else
            storePixel(m_row.data(), x, pixel);
    }

    void endRow()
    {
        if (m_scaler.sumsColumnsFirst())
            m_scaler.endRunRow();
        else
            m_scaler.addRow(m_row.data());
    }

    // The pixels from the end of the last code's to x are blank. A pixel's
    // fourth byte overwrites the next one's first, which this or the next
    // code writes again.
    void blankTo(qint64 x)
    {
        if (x > m_drawnTo) {
            if (m_scaler.sumsColumnsFirst())
                m_scaler.addRun(m_drawnTo, x, m_blank);
            else
                std::memcpy(m_row.data() + 3 * m_drawnTo, m_blankRow.data() + 3 * m_drawnTo,
                            static_cast<std::size_t>(3 * (x - m_drawnTo)));
        }
        m_drawnTo = std::max(m_drawnTo, x);
    }
    void endAt(qint64 x) { m_drawnTo = x; }

    Scaler m_scaler;
    qint64 m_width;
    qint64 m_height;
    quint32 m_blank;
    qint64 m_drawnTo = 0; // the row's pixels before it are drawn
    qint64 m_rows = 0;
    std::vector<uchar> m_blankRow; // three bytes a pixel and one to spare, as converted rows are
    std::vector<uchar> m_row;
    std::vector<quint32> m_pixels; // of a literal run, summed into the columns
};

// The most pixels an RLE picture is drawn row by row in: at about a
// nanosecond a pixel to draw and scale, a tenth of a second whatever its
// stream holds. Larger ones are scaled run by run.
constexpr qint64 MaxDrawnRlePixels = qint64{8000} * 8000;

// The fewest pixels for each byte of an RLE stream at which its runs are
// summed into the target's columns rather than drawn out.
constexpr qint64 RunPixelsPerByte = 8;

// An RLE stream, code by code, drawn into a RunScaler, where every code costs
// the same whatever it draws or skips but for the pixels a literal run holds,
// or into DrawnRows.
template <class Target>
class RleDecoder
{
public:
    RleDecoder(ChunkReader &reader, const QIODevice &device, Target &scaler, const Header &header,
               const std::vector<QRgb> &palette, const QString &fileName)
        : m_reader(reader)
        , m_device(device)
        , m_scaler(scaler)
        , m_header(header)
        , m_palette(palette)
        , m_fileName(fileName)
        , m_valueBytes(header.compression == Rle24 ? 3 : 1)
    {
    }

    // Reads codes up to the end mark, to the end of the data once the last
    // pixel is drawn, or to an end of line or a move after the last row; ends
    // every row the stream leaves out.
    void decode()
    {
        while (readCode()) {}
        if (m_y < m_header.height)
            m_scaler.endRows(m_header.height - m_y);
        checkRleClaim(m_fileName, m_header, m_reader.taken());
    }

private:
    // Reads and carries out one code; false at the end of the stream.
    bool readCode()
    {
        const uchar *count = m_reader.take(1);
        if (!count)
            return ended(QStringLiteral("inside its RLE data "));
        if (count[0] > 0) {
            const uchar *value = m_reader.take(m_valueBytes);
            if (!value)
                return ended(QStringLiteral("inside its RLE data "));
            drawRun(count[0], value);
            return true;
        }
        const uchar *escape = m_reader.take(1);
        if (!escape)
            return ended(QStringLiteral("inside its RLE data "));
        // An end of line or a move after the last row has nothing left to
        // pass over: the stream has ended without its end mark. Reading on
        // would walk a hole of a sparse file two bytes at a time.
        if ((escape[0] == 0 || escape[0] == 2) && m_y >= m_header.height)
            return false;
        switch (escape[0]) {
        case 0:
            endLine();
            return true;
        case 1:
            return false;
        case 2:
            return move();
        default:
            return drawLiteral(escape[0]);
        }
    }

    // The data ends without its end mark: in order once the last pixel is
    // drawn, cut short before.
    bool ended(const QString &inside)
    {
        if (m_reader.failed())
            refuseCut(m_reader, m_device, m_fileName, {});
        if (m_y >= m_header.height || (m_y == m_header.height - 1 && m_x == m_header.width))
            return false;
        refuseCut(m_reader, m_device, m_fileName, inside + where());
    }

    [[nodiscard]] QString where() const { return QStringLiteral("(row %1 of %2)").arg(m_y + 1).arg(m_header.height); }

    [[noreturn]] void pastEdge(qint64 row) const
    {
        refuse(PictureFailure::NotAPicture, m_fileName,
               QStringLiteral("its RLE data runs past the end of the picture (row %1 of %2)")
                   .arg(row + 1)
                   .arg(m_header.height));
    }

    // Palette entry index; past the palette it states, refused.
    [[nodiscard]] QRgb colour(qint64 index) const
    {
        if (index < static_cast<qint64>(m_palette.size()))
            return m_palette[static_cast<std::size_t>(index)];
        if (m_header.paletteMayBeShort() && index < (qint64{1} << m_header.bitCount))
            return qRgb(0, 0, 0);
        refuse(PictureFailure::NotAPicture, m_fileName,
               QStringLiteral("it uses colour %1 of a palette of %2").arg(index).arg(m_palette.size()));
    }

    // A run of count pixels of one value, clipped at the row's edge, as
    // writers pad rows past it. An RLE4 value holds two colours in turn.
    void drawRun(qint64 count, const uchar *value)
    {
        if (m_y >= m_header.height)
            pastEdge(m_y);
        const qint64 drawn = std::min(count, m_header.width - m_x);
        if (drawn > 0) {
            if (m_header.compression == Rle24) {
                m_scaler.fill(m_x, m_x + drawn, qRgb(value[2], value[1], value[0]));
            } else if (m_header.compression == Rle4) {
                const QRgb first = colour(value[0] >> 4);
                m_scaler.alternate(m_x, m_x + drawn, first, drawn > 1 ? colour(value[0] & 0xf) : first);
            } else {
                m_scaler.fill(m_x, m_x + drawn, colour(value[0]));
            }
        }
        m_x += drawn;
    }

    // A literal run of count pixels, its bytes padded to an even number.
    bool drawLiteral(qint64 count)
    {
        if (m_y >= m_header.height)
            pastEdge(m_y);
        const bool four = m_header.compression == Rle4;
        const qint64 bytes = four ? (count + 1) / 2 : count * m_valueBytes;
        const uchar *literal = m_reader.take(static_cast<qsizetype>(bytes));
        if (!literal)
            refuseCut(m_reader, m_device, m_fileName, QStringLiteral("inside a run of pixels ") + where());
        const qint64 drawn = std::min(count, m_header.width - m_x);
        m_colours.resize(static_cast<std::size_t>(std::max<qint64>(drawn, 0)));
        for (qint64 i = 0; i < drawn; ++i) {
            QRgb &pixel = m_colours[static_cast<std::size_t>(i)];
            if (m_header.compression == Rle24)
                pixel = qRgb(literal[3 * i + 2], literal[3 * i + 1], literal[3 * i]);
            else
                pixel = colour(four ? (literal[i / 2] >> ((i & 1) ? 0 : 4)) & 0xf : literal[i]);
        }
        m_scaler.pixels(m_x, m_colours.data(), drawn);
        m_x += std::max<qint64>(drawn, 0);
        if ((bytes & 1) && !m_reader.take(1) && m_reader.failed())
            refuseCut(m_reader, m_device, m_fileName, {});
        return true;
    }

    // Moves right and up; the rows it passes are blank, and so are the
    // pixels it skips in the row it reaches.
    bool move()
    {
        const uchar *step = m_reader.take(2);
        if (!step)
            refuseCut(m_reader, m_device, m_fileName, QStringLiteral("inside a move ") + where());
        const qint64 right = step[0];
        const qint64 up = step[1];
        if (m_x + right > m_header.width)
            refuse(PictureFailure::NotAPicture, m_fileName,
                   QStringLiteral("its RLE data moves past the end of row %1 of %2 (to column %3 of %4)")
                       .arg(std::min(m_y + up, m_header.height - 1) + 1)
                       .arg(m_header.height)
                       .arg(m_x + right + 1)
                       .arg(m_header.width));
        if (m_y + up > m_header.height)
            pastEdge(m_y + up);
        if (up > 0)
            m_scaler.endRows(up);
        m_y += up;
        m_x += right;
        return true;
    }

    void endLine()
    {
        m_scaler.endRows(1);
        ++m_y;
        m_x = 0;
    }

    ChunkReader &m_reader;
    const QIODevice &m_device;
    Target &m_scaler;
    const Header &m_header;
    const std::vector<QRgb> &m_palette;
    const QString &m_fileName;
    qsizetype m_valueBytes;
    qint64 m_x = 0;
    qint64 m_y = 0;              // rows from the bottom, as they are stored
    std::vector<QRgb> m_colours; // of a literal run
};

QImage Decoder::decodeRle()
{
    const QSize source(static_cast<int>(m_header.width), static_cast<int>(m_header.height));
    // Pixels the stream skips show palette colour 0.
    const QRgb blank = m_palette.empty() ? qRgb(0, 0, 0) : m_palette.front();
    const auto decode = [&](auto &scaler) {
        if (!scaler.hasPicture())
            throw std::bad_alloc();
        seekPixels();
        // The longest code: a literal run of 255 pixels of three bytes.
        ChunkReader reader(m_device, m_header.fileBytes - m_header.pixelOffset, 1024);
        RleDecoder(reader, m_device, scaler, m_header, m_palette, m_fileName).decode();
        return scaler.takePicture();
    };
    if (m_header.width * m_header.height <= MaxDrawnRlePixels) {
        // Runs of one colour are summed where they are long: where the
        // stream holds at most a byte for every 8 pixels. Shorter runs and
        // literal runs cost more summed than drawn.
        const qint64 stream = m_header.fileBytes - m_header.pixelOffset;
        const bool runs = m_header.compression != Rle4 && stream * RunPixelsPerByte <= m_header.width * m_header.height;
        DrawnRows rows(source, m_target, blank, runs);
        return decode(rows);
    }
    RunScaler scaler(source, m_target, blank);
    return decode(scaler);
}

QImage Decoder::run()
{
    readHeader();
    readPalette();
    if (m_target.isEmpty()) {
        if (m_header.height > std::numeric_limits<int>::max() || m_header.width * m_header.height > MaxPictureBytes / 4)
            refuse(PictureFailure::TooLarge, m_fileName,
                   QStringLiteral("%1 x %2 pixels take more than the %3 MB a picture may take at its own size")
                       .arg(m_header.width)
                       .arg(m_header.height)
                       .arg(MaxPictureBytes / Mebibyte));
        m_target = QSize(static_cast<int>(m_header.width), static_cast<int>(m_header.height));
    }
    // Rows are streamed, so the height needs no cap: any that fits the header does.
    if (m_header.rle())
        return decodeRle();
    prepareColours();
    return decodeRows();
}

} // namespace

// The device must be seekable, and its position afterwards is wherever decoding stopped.
QImage decode(QIODevice &device, const QString &fileName, QSize target, QRgb background)
{
    Decoder decoder(device, fileName, target, background);
    return decoder.run();
}

} // namespace bmp
