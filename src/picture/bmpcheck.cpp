#include "picture/bmpcheck.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>

namespace bmpcheck {

namespace {

constexpr qint64 FileHeaderBytes = 14;
// Where the info header's fields and the bit masks after it begin.
constexpr qsizetype InfoAt = FileHeaderBytes;
constexpr qsizetype MasksAt = FileHeaderBytes + 40;
// The info header sizes the decoder reads: OS/2 1.x, Windows 3, OS/2 2.x,
// Windows 4 and Windows 5.
constexpr std::array<quint32, 5> KnownInfoHeaderBytes = {12, 40, 64, 108, 124};
constexpr std::array<int, 6> KnownBitCounts = {1, 4, 8, 16, 24, 32};
constexpr qint64 Mebibyte = qint64{1024} * 1024;

enum Compression : quint32 { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

// A header that claims more than this many times the pixel data its file
// holds is not a damaged picture but a lie about its size.
constexpr qint64 LiarFactor = 16;

quint32 u32(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return static_cast<quint32>(static_cast<uchar>(bytes[at + i])); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

quint16 u16(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return static_cast<quint16>(static_cast<uchar>(bytes[at + i])); };
    return static_cast<quint16>(byte(0) | byte(1) << 8);
}

Verdict invalid(const QString &reason)
{
    return {Verdict::Invalid, reason, {}};
}

Verdict tooLarge(const QString &reason)
{
    return {Verdict::TooLarge, reason, {}};
}

// The fields of the headers that decide whether, and how, the file is read.
struct Header
{
    quint32 infoBytes = 0;
    qint64 width = 0;
    qint64 height = 0; // rows, whatever their order
    bool topDown = false;
    int planes = 0;
    int bitCount = 0;
    quint32 compression = Rgb;
    quint32 coloursUsed = 0;
    qint64 pixelOffset = 0;
    qint64 paletteStart = 0;

    [[nodiscard]] bool rle() const { return compression == Rle8 || compression == Rle4; }
};

// Reads the header fields from the first bytes of the file.
std::optional<Verdict> readHeader(const QByteArray &bytes, qint64 fileBytes, Header &header)
{
    const qsizetype have = bytes.size();
    if (have < FileHeaderBytes + 4)
        return invalid(QStringLiteral("its header is cut short (%1 bytes)").arg(fileBytes));
    header.infoBytes = u32(bytes, InfoAt);
    if (std::find(KnownInfoHeaderBytes.begin(), KnownInfoHeaderBytes.end(), header.infoBytes)
        == KnownInfoHeaderBytes.end())
        return invalid(
            QStringLiteral("its header size of %1 bytes is not one of 12, 40, 64, 108 or 124").arg(header.infoBytes));
    if (have < FileHeaderBytes + header.infoBytes)
        return invalid(QStringLiteral("its header is cut short (%1 of %2 bytes)")
                           .arg(have)
                           .arg(FileHeaderBytes + header.infoBytes));

    header.pixelOffset = u32(bytes, 10);
    header.paletteStart = FileHeaderBytes + header.infoBytes;
    if (header.infoBytes == 12) {
        header.width = u16(bytes, InfoAt + 4);
        header.height = u16(bytes, InfoAt + 6);
        header.planes = u16(bytes, InfoAt + 8);
        header.bitCount = u16(bytes, InfoAt + 10);
        return {};
    }
    header.width = static_cast<qint32>(u32(bytes, InfoAt + 4));
    const auto height = static_cast<qint32>(u32(bytes, InfoAt + 8));
    if (height == std::numeric_limits<qint32>::min())
        return invalid(QStringLiteral("its height of %1 is not a row count").arg(height));
    header.topDown = height < 0;
    header.height = header.topDown ? -qint64{height} : qint64{height};
    header.planes = u16(bytes, InfoAt + 12);
    header.bitCount = u16(bytes, InfoAt + 14);
    header.compression = u32(bytes, InfoAt + 16);
    header.coloursUsed = u32(bytes, InfoAt + 32);
    return {};
}

std::optional<Verdict> checkFields(const Header &header)
{
    if (header.width <= 0)
        return invalid(QStringLiteral("its width of %1 pixels is not positive").arg(header.width));
    if (header.height == 0)
        return invalid(QStringLiteral("its height is zero"));
    if (header.planes != 1)
        return invalid(QStringLiteral("it has %1 colour planes, not 1").arg(header.planes));
    if (std::find(KnownBitCounts.begin(), KnownBitCounts.end(), header.bitCount) == KnownBitCounts.end())
        return invalid(
            QStringLiteral("its %1 bits per pixel are not one of 1, 4, 8, 16, 24 or 32").arg(header.bitCount));
    if (header.compression > BitFields)
        return invalid(QStringLiteral("its compression method %1 is not one of none, RLE8, RLE4 or bit fields")
                           .arg(header.compression));
    const bool fits = (header.compression == Rgb) || (header.compression == Rle8 && header.bitCount == 8)
                      || (header.compression == Rle4 && header.bitCount == 4)
                      || (header.compression == BitFields && (header.bitCount == 16 || header.bitCount == 32));
    if (!fits)
        return invalid(QStringLiteral("its compression %1 does not go with %2 bits per pixel")
                           .arg(header.compression)
                           .arg(header.bitCount));
    if (header.rle() && header.topDown)
        return invalid(QStringLiteral("it is RLE-compressed and top-down, which cannot be"));
    return {};
}

int narrowBits(quint32 mask)
{
    const int bits = std::popcount(mask);
    return bits < 8 ? bits : 0;
}

// Qt's decoder keeps no more than 8 bits of a channel and turns a wider one
// into black or wrong colours, so such a picture is refused rather than shown
// falsely.
std::optional<Verdict> checkChannelWidth(const QString &name, quint32 mask)
{
    const int bits = std::popcount(mask);
    if (bits <= 8)
        return {};
    return invalid(
        QStringLiteral("its %1 channel has %2 bits; channels of more than 8 bits are not shown").arg(name).arg(bits));
}

// Checks the bit masks and notes the channels narrower than a byte.
std::optional<Verdict> checkMasks(const QByteArray &bytes, Header &header, std::array<int, 4> &narrow)
{
    if (header.bitCount == 16 && header.compression == Rgb)
        narrow = {5, 5, 5, 0};
    if (header.compression != BitFields)
        return {};
    if (bytes.size() < MasksAt + 12)
        return invalid(QStringLiteral("its bit masks are cut short"));
    if (header.infoBytes == 40)
        header.paletteStart += 12;
    constexpr std::array<const char *, 3> channels = {"red", "green", "blue"};
    for (std::size_t channel = 0; channel < channels.size(); ++channel) {
        const quint32 mask = u32(bytes, MasksAt + 4 * static_cast<qsizetype>(channel));
        const QString name = QString::fromLatin1(channels.at(channel));
        const QString shown = QStringLiteral("0x%1").arg(mask, 8, 16, QLatin1Char('0'));
        if (mask == 0 || mask == 0xffffffffU)
            return invalid(QStringLiteral("its %1 bit mask %2 selects no usable bits").arg(name, shown));
        if (header.bitCount == 16 && mask > 0xffffU)
            return invalid(QStringLiteral("its %1 bit mask %2 is wider than a 16-bit pixel").arg(name, shown));
        if (auto fault = checkChannelWidth(name, mask))
            return fault;
        narrow.at(channel) = narrowBits(mask);
    }
    if (header.infoBytes >= 108) {
        const quint32 alpha = u32(bytes, MasksAt + 12);
        if (auto fault = checkChannelWidth(QStringLiteral("alpha"), alpha))
            return fault;
        narrow[3] = narrowBits(alpha);
    }
    return {};
}

// Checks the palette's size and where the pixel data starts.
std::optional<Verdict> checkLayout(Header &header)
{
    if (header.bitCount <= 8) {
        const quint32 most = 1U << header.bitCount;
        if (header.coloursUsed > most)
            return invalid(QStringLiteral("its palette claims %1 colours, more than %2 bits per pixel can use")
                               .arg(header.coloursUsed)
                               .arg(header.bitCount));
    }
    if (header.pixelOffset == 0) {
        const qint64 entryBytes = header.infoBytes == 12 ? 3 : 4;
        const qint64 defaultColours = header.bitCount <= 8 ? qint64{1} << header.bitCount : 0;
        const qint64 entries = header.coloursUsed ? header.coloursUsed : defaultColours;
        header.pixelOffset = header.paletteStart + entries * entryBytes;
    }
    if (header.pixelOffset < header.paletteStart)
        return invalid(
            QStringLiteral("its pixel data would start inside its header (at byte %1)").arg(header.pixelOffset));
    return {};
}

struct Walk
{
    const QByteArray &data;
    const Header &header;
    qint64 x = 0;
    qint64 y = 0;
    qsizetype next = 0;

    [[nodiscard]] bool has(qsizetype bytes) const { return next + bytes <= data.size(); }
    uchar take() { return static_cast<uchar>(data[next++]); }
    [[nodiscard]] bool complete() const { return y >= header.height || (y == header.height - 1 && x == header.width); }
    [[nodiscard]] Verdict pastEdge(qint64 row) const
    {
        return invalid(QStringLiteral("its RLE data runs past the edge of the picture (row %1 of %2)")
                           .arg(row + 1)
                           .arg(header.height));
    }
    [[nodiscard]] Verdict cutShort(const char *where) const
    {
        return invalid(QStringLiteral("its RLE data is cut short %1 (row %2 of %3)")
                           .arg(QLatin1String(where))
                           .arg(y + 1)
                           .arg(header.height));
    }

    // Pixels drawn at the current place, by a run or a literal.
    std::optional<Verdict> draw(qint64 pixels)
    {
        if (y >= header.height || x + pixels > header.width)
            return pastEdge(y);
        x += pixels;
        return {};
    }

    std::optional<Verdict> move()
    {
        if (!has(2))
            return cutShort("inside a move");
        const qint64 right = take();
        const qint64 up = take();
        if (x + right > header.width || y + up > header.height)
            return pastEdge(y + up);
        x += right;
        y += up;
        return {};
    }

    // A literal run of count pixels, its bytes padded to an even number.
    std::optional<Verdict> literal(qint64 count)
    {
        if (auto fault = draw(count))
            return fault;
        const qsizetype bytes = header.compression == Rle4 ? (count + 1) / 2 : count;
        if (!has(bytes))
            return cutShort("inside a run of pixels");
        next = std::min(data.size(), next + bytes + (bytes & 1));
        return {};
    }
};

// Walks an RLE stream without decoding it: every run and every move must stay
// inside the picture, and the stream must reach its end mark or the last pixel
// before the file ends. Pixels the stream skips (by a move or an early end of
// line or bitmap) are legitimate; the loader shows them in palette colour 0.
Verdict walkRle(const QByteArray &data, const Header &header)
{
    Walk walk{data, header};
    for (;;) {
        if (!walk.has(2))
            return walk.complete() ? Verdict{} : walk.cutShort("without an end mark");
        const uchar count = walk.take();
        const uchar code = walk.take();
        std::optional<Verdict> fault;
        if (count > 0) {
            fault = walk.draw(count);
        } else if (code == 0) { // end of line
            walk.x = 0;
            ++walk.y;
        } else if (code == 1) { // end of bitmap
            return {};
        } else if (code == 2) {
            fault = walk.move();
        } else {
            fault = walk.literal(code);
        }
        if (fault)
            return *fault;
    }
}

// Checks that the file holds the pixel data its header promises.
Verdict checkPixelData(QIODevice &device, const Header &header, qint64 fileBytes)
{
    const qint64 present = std::max<qint64>(0, fileBytes - header.pixelOffset);
    if (header.rle()) {
        if (header.pixelOffset >= fileBytes || !device.seek(header.pixelOffset))
            return invalid(QStringLiteral("its RLE data is cut short: the file ends before it starts"));
        // No stream of a picture this size needs more than two bytes a pixel
        // and a few a row; a file that goes on past that is not read further.
        const qint64 longest = 2 * header.width * header.height + 4 * header.height + 16;
        return walkRle(device.read(std::min(present, longest)), header);
    }

    const qint64 rowBits = header.width * header.bitCount;
    const qint64 rowBytes = (rowBits + 31) / 32 * 4;
    // The last row may go without its padding.
    const qint64 needed = rowBytes * (header.height - 1) + (rowBits + 7) / 8;
    if (present * LiarFactor < needed)
        return tooLarge(QStringLiteral("its header claims %1 x %2 pixels, far more than the %3 bytes of its file hold")
                            .arg(header.width)
                            .arg(header.height)
                            .arg(fileBytes));
    if (present < needed)
        return invalid(
            QStringLiteral("its pixel data is cut short: %1 of %2 bytes are there").arg(present).arg(needed));
    return {};
}

} // namespace

Verdict check(QIODevice &device, qint64 maxDecodedBytes)
{
    const qint64 fileBytes = device.size();
    if (!device.seek(0))
        return invalid(QStringLiteral("it cannot be read from the start"));
    // The largest header, plus the bit masks that may follow a Windows 3 header.
    const QByteArray bytes = device.read(FileHeaderBytes + 124 + 12);

    Header header;
    std::array<int, 4> narrow = {};
    if (auto fault = readHeader(bytes, fileBytes, header))
        return *fault;
    if (auto fault = checkFields(header))
        return *fault;
    if (auto fault = checkMasks(bytes, header, narrow))
        return *fault;
    if (auto fault = checkLayout(header))
        return *fault;
    if (header.width > maxDecodedBytes / 4 / header.height)
        return tooLarge(QStringLiteral("%1 x %2 pixels take more than the %3 MB a picture may take")
                            .arg(header.width)
                            .arg(header.height)
                            .arg(maxDecodedBytes / Mebibyte));
    Verdict verdict = checkPixelData(device, header, fileBytes);
    if (verdict.kind == Verdict::Fine)
        verdict.narrowChannelBits = narrow;
    return verdict;
}

} // namespace bmpcheck
