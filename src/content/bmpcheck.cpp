/*
 * Judges a BMP file by its header fields and by how much pixel data follows them, and returns the
 * first failure it meets. check() takes the fields from one read of at most 150 bytes, and its
 * tests build on each other: the header size decides where the fields lie, and the size cap keeps
 * the later products small. Uncompressed and bit-field pictures are then settled by arithmetic on
 * the file's length, while RLE data, whose length the dimensions do not give, is walked by
 * walkRle().
 */
#include "content/bmpcheck.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace bmpcheck {

namespace {

constexpr qint64 FileHeaderBytes = 14;
// The info header sizes the decoder reads: OS/2 1.x, Windows 3, OS/2 2.x,
// Windows 4 and Windows 5.
constexpr std::array<quint32, 5> KnownInfoHeaderBytes = {12, 40, 64, 108, 124};
constexpr std::array<int, 6> KnownBitCounts = {1, 4, 8, 16, 24, 32};

enum Compression : quint32 { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

// A header that claims more than this many times the pixel data its file
// holds is not a damaged picture but a lie about its size.
constexpr qint64 LiarFactor = 16;

// Reads a little-endian value byte by byte, so neither alignment nor the host's byte order
// matters: 28 00 00 00 in hex gives 40. The caller must already know that four bytes exist at this
// position.
quint32 u32(const QByteArray &bytes, qsizetype at)
{
    // The step through uchar stops a byte of 0x80 or more from being sign-extended over the higher
    // bytes.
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
    return {Verdict::Invalid, reason};
}

Verdict tooLarge(const QString &reason)
{
    return {Verdict::TooLarge, reason};
}

// The fields in one form for all header sizes. They are 64 bits wide so that negating a height or
// multiplying the dimensions does not overflow 32 bits.
struct Header
{
    qint64 width = 0;
    qint64 height = 0; // rows, whatever their order
    bool topDown = false;
    int bitCount = 0;
    quint32 compression = Rgb;
    qint64 pixelOffset = 0;
};

// Walks an RLE stream without decoding it: every run and every move must stay
// inside the picture, and the stream must reach its end mark or the last pixel
// before the file ends. Pixels the stream skips (by a move or an early end of
// line or bitmap) are legitimate; the loader shows them in palette colour 0.
Verdict walkRle(const QByteArray &data, const Header &header)
{
    // Run lengths count pixels at both depths; only the bytes taken by a literal run depend on
    // this.
    const bool fourBit = header.compression == Rle4;
    const qsizetype size = data.size();
    const auto at = [&](qsizetype i) { return static_cast<uchar>(data[i]); };
    const QString pastEdge = QStringLiteral("its RLE data runs past the edge of the picture (row %1 of %2)");
    // x is the next column and y the row in stream order. x never exceeds the width and may equal
    // it, since a full row does not wrap by itself: the stream needs an end of line before more
    // pixels.
    qint64 x = 0;
    qint64 y = 0;
    qsizetype i = 0;
    for (;;) {
        // No whole two-byte command is left. That is accepted without an end mark if the last row
        // is full or an end of line has already moved y past it.
        if (i + 2 > size) {
            if (y >= header.height || (y == header.height - 1 && x == header.width))
                return {};
            return invalid(QStringLiteral("its RLE data is cut short: it ends at row %1 of %2 without an end mark")
                               .arg(y + 1)
                               .arg(header.height));
        }
        const uchar count = at(i);
        const uchar code = at(i + 1);
        i += 2;
        if (count > 0) {
            // With a width of 10 and x at 8, a run of 2 fits and leaves x at 10, while a run of 3
            // is refused.
            if (y >= header.height || x + count > header.width)
                return invalid(pastEdge.arg(y + 1).arg(header.height));
            x += count;
            continue;
        }
        switch (code) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of bitmap
            return {};
        case 2: { // move right and up
            if (i + 2 > size)
                return invalid(QStringLiteral("its RLE data is cut short inside a move"));
            const qint64 right = at(i);
            const qint64 up = at(i + 1);
            i += 2;
            // A move may land exactly on the right edge or just past the last row, because it
            // draws nothing; pixels that follow there are refused by the run checks.
            if (x + right > header.width || y + up > header.height)
                return invalid(QStringLiteral("an RLE move leads past the edge of the picture (row %1 of %2)")
                                   .arg(y + up + 1)
                                   .arg(header.height));
            x += right;
            y += up;
            break;
        }
        default: { // a literal run of code pixels, padded to an even byte count
            if (y >= header.height || x + code > header.width)
                return invalid(pastEdge.arg(y + 1).arg(header.height));
            // Two pixels share a byte at four bits, so 5 pixels take 3 bytes; at eight bits they
            // take 5.
            const qsizetype bytes = fourBit ? (code + 1) / 2 : code;
            if (i + bytes > size)
                return invalid(QStringLiteral("its RLE data is cut short inside a run of pixels (row %1 of %2)")
                                   .arg(y + 1)
                                   .arg(header.height));
            // Adds the padding byte after an odd count, so 3 bytes advance the position by 4. If
            // the file ends before that byte, the position passes the end and the test at the top
            // of the loop decides the outcome.
            i += bytes + (bytes & 1);
            x += code;
            break;
        }
        }
    }
}

} // namespace

Verdict check(QIODevice &device, qint64 maxDecodedBytes)
{
    // Kept as the true length, since the read below covers only the headers.
    const qint64 fileBytes = device.size();
    if (!device.seek(0))
        return invalid(QStringLiteral("it cannot be read from the start"));
    // The largest header, plus the bit masks that may follow a Windows 3 header.
    const QByteArray bytes = device.read(FileHeaderBytes + 124 + 12);
    const qsizetype have = bytes.size();
    // Eighteen bytes are the least that hold the info header's own size field at byte 14.
    if (have < FileHeaderBytes + 4)
        return invalid(QStringLiteral("its header is cut short (%1 bytes)").arg(fileBytes));

    const quint32 infoBytes = u32(bytes, 14);
    if (std::find(KnownInfoHeaderBytes.begin(), KnownInfoHeaderBytes.end(), infoBytes) == KnownInfoHeaderBytes.end())
        return invalid(QStringLiteral("its header size of %1 bytes is not one of 12, 40, 64, 108 or 124").arg(infoBytes));
    // From here on, every fixed field of the stated header can be read without a further length
    // test.
    if (have < FileHeaderBytes + infoBytes)
        return invalid(QStringLiteral("its header is cut short (%1 of %2 bytes)").arg(have).arg(FileHeaderBytes + infoBytes));

    Header header;
    header.pixelOffset = u32(bytes, 10);
    int planes = 0;
    quint32 coloursUsed = 0;
    // This short form has unsigned 16-bit dimensions and neither a compression nor a colour count
    // field, so those keep their defaults: uncompressed, and zero for a full palette.
    if (infoBytes == 12) {
        header.width = u16(bytes, 18);
        header.height = u16(bytes, 20);
        planes = u16(bytes, 22);
        header.bitCount = u16(bytes, 24);
    } else {
        // Read as signed, so that a value with the top bit set becomes negative and fails the
        // width test below.
        header.width = static_cast<qint32>(u32(bytes, 18));
        const auto height = static_cast<qint32>(u32(bytes, 22));
        // The one negative height whose row count does not fit a signed 32-bit number.
        if (height == std::numeric_limits<qint32>::min())
            return invalid(QStringLiteral("its height of %1 is not a row count").arg(height));
        // The sign gives only the row order: -480 means 480 rows stored from the top.
        header.topDown = height < 0;
        header.height = header.topDown ? -qint64{height} : qint64{height};
        planes = u16(bytes, 26);
        header.bitCount = u16(bytes, 28);
        header.compression = u32(bytes, 30);
        coloursUsed = u32(bytes, 46);
    }

    if (header.width <= 0)
        return invalid(QStringLiteral("its width of %1 pixels is not positive").arg(header.width));
    if (header.height == 0)
        return invalid(QStringLiteral("its height is zero"));
    if (planes != 1)
        return invalid(QStringLiteral("it has %1 colour planes, not 1").arg(planes));
    if (std::find(KnownBitCounts.begin(), KnownBitCounts.end(), header.bitCount) == KnownBitCounts.end())
        return invalid(QStringLiteral("its %1 bits per pixel are not one of 1, 4, 8, 16, 24 or 32").arg(header.bitCount));

    if (header.compression > BitFields)
        return invalid(QStringLiteral("its compression method %1 is not one of none, RLE8, RLE4 or bit fields")
                           .arg(header.compression));
    // Each RLE method belongs to one depth and bit fields to 16 or 32 bits; uncompressed data goes
    // with every depth accepted above.
    const bool fits = (header.compression == Rgb) || (header.compression == Rle8 && header.bitCount == 8)
        || (header.compression == Rle4 && header.bitCount == 4)
        || (header.compression == BitFields && (header.bitCount == 16 || header.bitCount == 32));
    if (!fits)
        return invalid(QStringLiteral("its compression %1 does not go with %2 bits per pixel")
                           .arg(header.compression)
                           .arg(header.bitCount));
    const bool rle = header.compression == Rle8 || header.compression == Rle4;
    if (rle && header.topDown)
        return invalid(QStringLiteral("it is RLE-compressed and top-down, which cannot be"));

    // Bits per channel in the order red, green, blue, alpha. Zero means that there is nothing
    // narrow to report: the channel is absent or has eight bits or more.
    std::array<int, 4> narrow = {};
    // Counts the set bits, so 0xF800 gives 5, while 0xFF00 has eight and gives 0.
    const auto bitsOf = [](quint32 mask) {
        const int bits = std::popcount(mask);
        return bits < 8 ? bits : 0;
    };
    // Uncompressed 16-bit pixels carry no masks; their layout is five bits a channel with the top
    // bit unused.
    if (header.bitCount == 16 && header.compression == Rgb)
        narrow = {5, 5, 5, 0};

    qint64 paletteStart = FileHeaderBytes + infoBytes;
    if (header.compression == BitFields) {
        // The masks begin at byte 54 either way: straight after a 40-byte header, or within a
        // longer one.
        const qsizetype masksAt = FileHeaderBytes + 40;
        if (have < masksAt + 12)
            return invalid(QStringLiteral("its bit masks are cut short"));
        // Only here do the masks lie outside the header, which moves the earliest palette position
        // from byte 54 to 66.
        if (infoBytes == 40)
            paletteStart += 12;
        const std::array<const char *, 3> channels = {"red", "green", "blue"};
        for (qsizetype channel = 0; channel < 3; ++channel) {
            const quint32 mask = u32(bytes, masksAt + 4 * channel);
            const QString name = QString::fromLatin1(channels[static_cast<std::size_t>(channel)]);
            if (mask == 0 || mask == 0xffffffffu)
                return invalid(QStringLiteral("its %1 bit mask 0x%2 selects no usable bits")
                                   .arg(name)
                                   .arg(mask, 8, 16, QLatin1Char('0')));
            if (header.bitCount == 16 && mask > 0xffffu)
                return invalid(QStringLiteral("its %1 bit mask 0x%2 is wider than a 16-bit pixel")
                                   .arg(name)
                                   .arg(mask, 8, 16, QLatin1Char('0')));
            narrow[static_cast<std::size_t>(channel)] = bitsOf(mask);
        }
        // The fourth mask is a field of the 108- and 124-byte headers; with a 40-byte header,
        // other data would stand at that position.
        if (infoBytes >= 108)
            narrow[3] = bitsOf(u32(bytes, masksAt + 12));
    }

    if (header.bitCount <= 8) {
        const quint32 most = 1u << header.bitCount;
        if (coloursUsed > most)
            return invalid(QStringLiteral("its palette claims %1 colours, more than %2 bits per pixel can use")
                               .arg(coloursUsed)
                               .arg(header.bitCount));
    }
    // A zero offset is replaced by the end of the palette. For 8 bits, a 40-byte header and no
    // stated colour count, that is 54 + 256 * 4 = 1078; a 12-byte header has 3-byte entries,
    // giving 26 + 256 * 3 = 794.
    if (header.pixelOffset == 0) {
        const qint64 entryBytes = infoBytes == 12 ? 3 : 4;
        const qint64 entries = header.bitCount <= 8 ? (coloursUsed ? coloursUsed : 1u << header.bitCount) : coloursUsed;
        header.pixelOffset = paletteStart + entries * entryBytes;
    }
    if (header.pixelOffset < paletteStart)
        return invalid(QStringLiteral("its pixel data would start inside its header (at byte %1)").arg(header.pixelOffset));

    // Divides the cap rather than multiplying the dimensions, which could overflow. The height is
    // known to be positive here. With a cap of 400 bytes and 10 rows, 400 / 4 / 10 allows a width
    // of 10 and refuses 11.
    if (header.width > maxDecodedBytes / 4 / header.height)
        return tooLarge(QStringLiteral("%1 x %2 pixels take more than the %3 MB a picture may take")
                            .arg(header.width)
                            .arg(header.height)
                            .arg(maxDecodedBytes / (1024 * 1024)));

    // An offset beyond the end of the file counts as no data instead of a negative amount.
    const qint64 present = std::max<qint64>(0, fileBytes - header.pixelOffset);
    if (rle) {
        if (header.pixelOffset >= fileBytes || !device.seek(header.pixelOffset))
            return invalid(QStringLiteral("its RLE data is cut short: the file ends before it starts"));
        // No stream of a picture this size needs more than two bytes a pixel
        // and a few a row; a file that goes on past that is not read further.
        const qint64 longest = 2 * header.width * header.height + 4 * header.height + 16;
        return walkRle(device.read(std::min(present, longest)), header);
    }

    const qint64 rowBits = header.width * header.bitCount;
    // Rows are padded to whole groups of 32 bits. Ten pixels at 24 bits are 240 bits, so a row
    // takes 32 bytes; three such rows need 32 * 2 + 30 = 94 bytes.
    const qint64 rowBytes = (rowBits + 31) / 32 * 4;
    // The last row may go without its padding.
    const qint64 needed = rowBytes * (header.height - 1) + (rowBits + 7) / 8;
    // Must precede the plain shortage test, which would also catch these files but call them
    // damaged. If 1600 bytes are needed, 99 present make the picture too large, while 100 make it
    // cut short.
    if (present * LiarFactor < needed)
        return tooLarge(QStringLiteral("its header claims %1 x %2 pixels, far more than the %3 bytes of its file hold")
                            .arg(header.width)
                            .arg(header.height)
                            .arg(fileBytes));
    if (present < needed)
        return invalid(QStringLiteral("its pixel data is cut short: %1 of %2 bytes are there").arg(present).arg(needed));
    Verdict fine;
    fine.narrowChannelBits = narrow;
    return fine;
}

} // namespace bmpcheck
