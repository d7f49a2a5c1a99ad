// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// The BMP decoder of the picture library on its own: what it refuses, what it
// shows, the pixels it makes at every size, on one thread and in bounded
// memory.

#include "bmpcorpus.h"
#include "bmpwriter.h"
#include "fixturecolours.h"
#include "prerequisite.h"
#include "reference.h"

#include "picture/bmpdecoder.h"
#include "picture/pictureloader.h"
#include "picture/runscaler.h"
#include "picture/scaler.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// A picture of noise, the same for the same seed.
QImage noise(QSize size, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xff000000U);
    return image;
}

// The palette of the ramp pictures: as many colours as the depth has.
QList<QRgb> rampPalette(int bitCount)
{
    QList<QRgb> palette;
    const int colours = 1 << bitCount;
    for (int i = 0; i < colours; ++i)
        palette.append(qRgb((i * 255) / (colours - 1), (i * 97) & 0xff, 255 - (i * 31) % 256));
    return palette;
}

// The stored rows of image (given top row first) as indices into its palette.
QList<QList<quint32>> indexRows(const QImage &image, const QList<QRgb> &palette)
{
    QList<QList<quint32>> rows;
    for (int y = 0; y < image.height(); ++y) {
        QList<quint32> row;
        for (int x = 0; x < image.width(); ++x)
            row.append(static_cast<quint32>(palette.indexOf(image.pixel(x, y))));
        rows.append(row);
    }
    return rows;
}

// A picture that uses only the palette's colours, chosen at random.
QImage paletteNoise(QSize size, const QList<QRgb> &palette, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, palette[static_cast<qsizetype>(random.bounded(static_cast<quint32>(palette.size())))]);
    return image;
}

// Rows of palette indices (top row first) as an RLE8 or RLE4 stream that uses
// every code: runs (of two colours in turn in RLE4), literal runs, moves over
// blank pixels and blank rows, ends of line before the row's end and the end
// of the bitmap before its last rows.
QByteArray rleStream(const QList<QList<quint32>> &rows, int bitCount)
{
    const auto height = static_cast<int>(rows.size());
    const auto width = static_cast<int>(rows[0].size());
    const auto blankFrom = [&](int y, int x) {
        const QList<quint32> &row = rows[height - 1 - y];
        return std::all_of(row.begin() + x, row.end(), [](quint32 index) { return index == 0; });
    };
    const auto code = [](int first, int second) {
        return QByteArray(1, static_cast<char>(first)) + static_cast<char>(second);
    };
    QByteArray stream;
    int y = 0; // stored rows, from the bottom
    int x = 0;
    while (y < height) {
        const QList<quint32> &row = rows[height - 1 - y];
        if (x == 0 && blankFrom(y, 0)) {
            int blank = 0;
            while (y + blank < height && blank < 255 && blankFrom(y + blank, 0))
                ++blank;
            if (y + blank == height)
                return stream + code(0, 1);
            stream += code(0, 2) + code(0, blank);
            y += blank;
            continue;
        }
        if (blankFrom(y, x)) {
            stream += code(0, 0);
            ++y;
            x = 0;
            continue;
        }
        int skip = 0;
        while (x + skip < width && skip < 255 && row[x + skip] == 0)
            ++skip;
        if (skip >= 4) {
            stream += code(0, 2) + code(skip, 0);
            x += skip;
            continue;
        }
        // The longest run from x: one index, or in RLE4 two in turn.
        const auto runFrom = [&](int at) {
            const quint32 second = bitCount == 4 && at + 1 < width ? row[at + 1] : row[at];
            int length = 0;
            while (at + length < width && length < 255 && row[at + length] == ((length & 1) ? second : row[at]))
                ++length;
            return length;
        };
        const int run = runFrom(x);
        if (run >= 3 || width - x < 3) {
            const int length = std::max(1, std::min(run, 255));
            const quint32 second = bitCount == 4 && length > 1 ? row[x + 1] : row[x];
            stream += code(length, bitCount == 4 ? static_cast<int>(row[x] << 4 | second) : static_cast<int>(row[x]));
            x += length;
            continue;
        }
        int literal = 0;
        while (x + literal < width && literal < 255 && (literal < 3 || runFrom(x + literal) < 3))
            ++literal;
        QByteArray bytes;
        for (int i = 0; i < literal; ++i) {
            if (bitCount == 8)
                bytes += static_cast<char>(row[x + i]);
            else if (i % 2 == 0)
                bytes += static_cast<char>(row[x + i] << 4);
            else
                bytes[bytes.size() - 1] = static_cast<char>(bytes.back() | static_cast<char>(row[x + i]));
        }
        if (bytes.size() % 2)
            bytes += '\0';
        stream += code(0, literal) + bytes;
        x += literal;
    }
    return stream + code(0, 1);
}

// A picture of palette colours as an RLE stream draws them: runs of random
// lengths, many of colour 0, which the stream leaves blank, and blank rows.
QImage rlePicture(QSize size, const QList<QRgb> &palette, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGB32);
    const auto colours = static_cast<quint32>(palette.size());
    for (int y = 0; y < size.height(); ++y) {
        const bool blankRow = random.bounded(7) == 0;
        for (int x = 0; x < size.width();) {
            const int length = static_cast<int>(random.bounded(random.bounded(4) == 0 ? 300U : 12U)) + 1;
            const quint32 first = blankRow || random.bounded(3) == 0 ? 0 : random.bounded(colours);
            const quint32 second = random.bounded(2) == 0 ? first : random.bounded(colours);
            for (int i = 0; i < length && x < size.width(); ++i, ++x)
                image.setPixel(x, y, palette[static_cast<qsizetype>(blankRow || i % 2 == 0 ? first : second)]);
        }
    }
    return image;
}

struct Fixture
{
    QByteArray bytes;
    QImage pixels; // what the file holds, as the eye sees it
};

// image written in one of the stored forms.
Fixture written(const QImage &image, const QString &form, bool topDown)
{
    BmpFile file;
    file.width = image.width();
    file.height = topDown ? -image.height() : image.height();
    QList<QList<quint32>> rows;
    for (int y = 0; y < image.height(); ++y) {
        QList<quint32> row;
        for (int x = 0; x < image.width(); ++x)
            row.append(image.pixel(x, y) & 0xffffff);
        rows.append(row);
    }
    QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    if (form == "24-bit") {
        file.pixels = packRows(rows, 24, topDown);
    } else if (form == "32-bit") {
        file.bitCount = 32;
        file.pixels = packRows(rows, 32, topDown);
    } else if (form == "32-bit bit fields") {
        file.bitCount = 32;
        file.compression = 3;
        file.masks = {0xff000000, 0x00ff0000, 0x0000ff00};
        for (auto &row : rows)
            for (auto &value : row)
                value <<= 8;
        file.pixels = packRows(rows, 32, topDown);
    } else if (form == "16-bit 5-6-5") {
        // Only colours that 5 and 6 bits hold exactly: each channel 0 or full.
        file.bitCount = 16;
        file.compression = 3;
        file.masks = {0xf800, 0x07e0, 0x001f};
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb colour = image.pixel(x, y);
                const int r = qRed(colour) >= 128 ? 255 : 0;
                const int g = qGreen(colour) >= 128 ? 255 : 0;
                const int b = qBlue(colour) >= 128 ? 255 : 0;
                pixels.setPixel(x, y, qRgb(r, g, b));
                rows[y][x] = (r ? 0xf800U : 0U) | (g ? 0x07e0U : 0U) | (b ? 0x001fU : 0U);
            }
        }
        file.pixels = packRows(rows, 16, topDown);
    } else if (form.startsWith("RLE")) {
        const int bitCount = form.mid(3).toInt();
        file.bitCount = static_cast<quint16>(bitCount);
        file.compression = bitCount == 8 ? 1 : 2;
        file.palette = rampPalette(bitCount);
        pixels = rlePicture(image.size(), file.palette, static_cast<quint32>(image.width() * 5 + image.height()));
        file.pixels = rleStream(indexRows(pixels, file.palette), bitCount);
    } else {
        const int bitCount = form.left(form.indexOf('-')).toInt();
        file.bitCount = static_cast<quint16>(bitCount);
        file.palette = rampPalette(bitCount);
        pixels = paletteNoise(image.size(), file.palette, static_cast<quint32>(image.width() * 7 + image.height()));
        file.pixels = packRows(indexRows(pixels, file.palette), bitCount, topDown);
    }
    return {file.bytes(), pixels};
}

// The pictures written in every stored form, at sizes that take each axis
// through shrinking, keeping and growing, with the size each is shown at.
struct WrittenCase
{
    QString name;
    Fixture fixture;
    QSize target;
};

QList<WrittenCase> writtenCases()
{
    const QList<QPair<QSize, QSize>> sizes = {
        {{37, 29}, {11, 7}},    // smaller both ways
        {{37, 29}, {37, 29}},   // its own size
        {{37, 29}, {80, 61}},   // larger both ways
        {{37, 29}, {12, 70}},   // narrower and taller
        {{37, 29}, {90, 5}},    // wider and lower
        {{1, 1}, {13, 9}},      // one pixel spread over many
        {{301, 3}, {7, 2}},     // long and low, into few
        {{3, 257}, {1, 17}},    // tall and thin, into one column
        {{640, 480}, {13, 11}}, // ratios with remainders
    };
    const QStringList forms = {
        "24-bit", "32-bit", "32-bit bit fields", "16-bit 5-6-5", "8-bit", "4-bit", "2-bit", "1-bit", "RLE8", "RLE4"};
    QList<WrittenCase> cases;
    // The forms added later draw their own seeds, so that the pictures of
    // the others stay as they were.
    const QStringList later = {"2-bit", "RLE8", "RLE4"};
    quint32 seed = 1;
    quint32 laterSeed = 1000;
    for (const auto &[source, target] : sizes) {
        for (const QString &form : forms) {
            for (const bool topDown : {false, true}) {
                // RLE pictures are stored bottom-up only.
                if (topDown && form.startsWith("RLE"))
                    continue;
                cases.append(
                    {QString::asprintf("%dx%d %s %s into %dx%d", source.width(), source.height(), qPrintable(form),
                                       topDown ? "top-down" : "bottom-up", target.width(), target.height()),
                     written(noise(source, later.contains(form) ? laterSeed++ : seed++), form, topDown), target});
            }
        }
    }
    return cases;
}

QImage decoded(QByteArray bytes, QSize size = {}, QRgb background = Black)
{
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return decodePicture(buffer, "view.bmp", {size, background});
}

// What a decode of bytes comes to: "shown" or the failure's kind and words.
QString outcomeOf(QIODevice &device)
{
    try {
        const QImage picture = decodePicture(device, "view.bmp");
        return picture.isNull() ? QStringLiteral("a null picture") : QStringLiteral("shown");
    } catch (const PictureError &error) {
        return QStringLiteral("refused %1: %2").arg(static_cast<int>(error.failure())).arg(error.what());
    }
}

QString outcomeOf(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return outcomeOf(buffer);
}

// A device over bytes that says it is as long as the file it once was: the
// file shrank after its size was taken.
class ShrunkFile : public QBuffer
{
public:
    ShrunkFile(const QByteArray &bytes, qint64 claimedSize)
        : m_claimedSize(claimedSize)
    {
        setData(bytes);
        open(QIODevice::ReadOnly);
    }
    [[nodiscard]] qint64 size() const override { return m_claimedSize; }

private:
    qint64 m_claimedSize;
};

QImage rows(const QList<QList<QRgb>> &lines)
{
    QImage image(static_cast<int>(lines[0].size()), static_cast<int>(lines.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, lines[y][x]);
    return image;
}

// A 32-bit bitmap with an alpha mask in a Windows 4 header, pixels given as
// 0xAARRGGBB.
QByteArray withAlpha(const QList<QList<quint32>> &pixels, quint16 bitCount = 32)
{
    BmpFile file;
    file.infoBytes = 108;
    file.width = static_cast<qint32>(pixels[0].size());
    file.height = -static_cast<qint32>(pixels.size());
    file.bitCount = bitCount;
    file.compression = 3;
    if (bitCount == 32) {
        file.masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
        file.pixels = packRows(pixels, 32, true);
    } else {
        // 4-4-4-4, from the top four bits of each channel.
        file.masks = {0x0f00, 0x00f0, 0x000f, 0xf000};
        QList<QList<quint32>> packed = pixels;
        for (auto &row : packed)
            for (auto &value : row)
                value = ((value >> 28) << 12) | (((value >> 20) & 0xf) << 8) | (((value >> 12) & 0xf) << 4)
                        | ((value >> 4) & 0xf);
        file.pixels = packRows(packed, 16, true);
    }
    return file.bytes();
}

// A fixture and the picture it must show.
struct ExpectedCase
{
    QString name;
    QByteArray content;
    QImage expected;
    QRgb background = Black;
};

// RLE runs that pass the row's edge, as writers that pad rows write them.
QList<ExpectedCase> clippedRuns()
{
    // Three pixels a row; the bottom row is stored first.
    return {
        {"RLE8 run of 4 in a row of 3", rle8(QByteArray("\x04\x01\x00\x00\x02\x02\x01\x03\x00\x01", 10), 3, 2),
         rows({{Blue, Blue, Yellow}, {Green, Green, Green}})},
        {"RLE8 literal of 4 in a row of 3, padded to 4 pixels as a writer pads",
         rle8(QByteArray("\x00\x04\x01\x02\x03\x00\x00\x00\x03\x02\x00\x01", 12), 3, 2),
         rows({{Blue, Blue, Blue}, {Green, Blue, Yellow}})},
        {"RLE8 two runs past the edge", rle8(QByteArray("\x02\x03\x02\x02\x00\x00\x05\x01\x00\x01", 10), 3, 2),
         rows({{Green, Green, Green}, {Yellow, Yellow, Blue}})},
        {"RLE4 run of 6 in a row of 3", rle4(QByteArray("\x06\x12\x00\x00\x03\x33\x00\x01", 8), 3, 2),
         rows({{Yellow, Yellow, Yellow}, {Green, Blue, Green}})},
        {"RLE4 literal of 5 in a row of 3",
         rle4(QByteArray("\x00\x05\x32\x10\x00\x00\x00\x00\x03\x11\x00\x01", 12), 3, 2),
         rows({{Green, Green, Green}, {Yellow, Blue, Green}})},
    };
}

// Bit fields with an alpha mask, over the background they are shown on.
QList<ExpectedCase> alphaCases()
{
    return {
        {"32-bit, alpha zero everywhere: opaque", withAlpha({{0x00ff0000, 0x0000ff00}, {0x000000ff, 0x00ffffff}}),
         rows({{Red, Green}, {Blue, White}}), Blue},
        {"16-bit 4-4-4-4, alpha zero everywhere: opaque",
         withAlpha({{0x00ff0000, 0x0000ff00}, {0x000000ff, 0x00ffffff}}, 16), rows({{Red, Green}, {Blue, White}}),
         Blue},
        // Red at alpha 128 over blue: red 255 * 128 / 255 = 128, blue
        // 255 * 127 / 255 = 127; alpha 0 shows the background alone, 255 the
        // pixel alone, even where other pixels have alpha.
        {"32-bit, real alpha over blue", withAlpha({{0x80ff0000, 0x00ff0000}, {0xff00ff00, 0x40ffffff}}),
         rows({{qRgb(128, 0, 127), Blue}, {Green, qRgb(64, 64, 255)}}), Blue},
        {"32-bit, real alpha over grey", withAlpha({{0x80ff0000, 0x01000000}}),
         rows({{qRgb(228, 100, 100), qRgb(199, 199, 199)}}), qRgb(200, 200, 200)},
        // 0x8 of 0xf is 136 of 255: red 255 * 136 / 255 = 136, blue 119.
        {"16-bit 4-4-4-4, real alpha over blue", withAlpha({{0x80ff0000, 0xff00ff00}}, 16),
         rows({{qRgb(136, 0, 119), Green}}), Blue},
    };
}

// Pictures at the edge of a rule that decides how they are shown. They are
// held here rather than in the digest table, which stays as it was.
QList<ExpectedCase> edgeCases()
{
    QList<ExpectedCase> cases;
    {
        // Blue, green, red, alpha in the fixed point 2.13; whether any alpha
        // is set decides it, not any colour.
        const auto deep = [](std::initializer_list<int> values) {
            QByteArray bytes;
            for (const int value : values) {
                bytes += static_cast<char>(value & 0xff);
                bytes += static_cast<char>((value >> 8) & 0xff);
            }
            BmpFile file;
            file.width = 2;
            file.height = 1;
            file.bitCount = 64;
            file.pixels = bytes;
            return file.bytes();
        };
        cases.append({"64-bit, red set and alpha zero everywhere: opaque", deep({8192, 0, 8192, 0, 0, 8192, 0, 0}),
                      rows({{qRgb(255, 0, 255), Green}}), Blue});
        // Half alpha is 128 of 255: green 255 * 128 / 255 = 128 over red.
        cases.append({"64-bit, red zero and alpha set in one pixel", deep({0, 8192, 0, 4096, 0, 8192, 0, 0}),
                      rows({{qRgb(127, 128, 0), Red}}), Red});
    }
    // Rows are read once where they can be: the alpha of a later row still
    // decides how the earlier ones, without any, are shown.
    cases.append({"32-bit, alpha only after a row without any",
                  withAlpha({{0x00ff0000, 0x0000ff00}, {0xff00ff00, 0x80ff0000}}),
                  rows({{Blue, Blue}, {Green, qRgb(128, 0, 127)}}), Blue});
    {
        // 10-10-10-2: alpha 2 of 3 is 170 of 255, red over blue 170, blue 85.
        BmpFile wide;
        wide.infoBytes = 108;
        wide.width = 2;
        wide.height = -2;
        wide.bitCount = 32;
        wide.compression = 3;
        wide.masks = {0x3ff00000, 0x000ffc00, 0x000003ff, 0xc0000000};
        wide.pixels = packRows({{0x3ff00000, 0x000003ff}, {0xc00ffc00, 0xbff00000}}, 32, true);
        cases.append({"10-10-10-2, alpha only after a row without any", wide.bytes(),
                      rows({{Blue, Blue}, {Green, qRgb(170, 0, 85)}}), Blue});
        wide.pixels = packRows({{0xfff00000, 0xc00003ff}, {0xc00ffc00, 0xc0000000}}, 32, true);
        cases.append({"10-10-10-2, alpha full everywhere", wide.bytes(), rows({{Red, Blue}, {Green, Black}}), Blue});
    }
    // A palette shorter than the depth can index, and rows whose padding,
    // the bits after the last pixel and the bytes after them, are all ones:
    // the padding holds no colour to check.
    const auto padded = [](int bitCount, const QList<QRgb> &palette, QByteArray row) {
        BmpFile file;
        file.width = 3;
        file.height = 1;
        file.bitCount = static_cast<quint16>(bitCount);
        file.palette = palette;
        file.pixels = row.append(QByteArray(4 - row.size(), '\xff'));
        return file.bytes();
    };
    cases.append({"1-bit, a palette of one, the padding bits set", padded(1, {Red}, QByteArray("\x1f", 1)),
                  rows({{Red, Red, Red}})});
    cases.append({"2-bit, a palette of three, the padding bits set", padded(2, {Red, Green, Blue}, "\x1b"),
                  rows({{Red, Green, Blue}})});
    cases.append({"4-bit, a palette of two, the padding bits set", padded(4, {Red, Green}, "\x10\x1f"),
                  rows({{Green, Red, Green}})});
    return cases;
}

// The picture area of the main window, the size views are mostly shown at.
constexpr QSize PictureArea(801, 817);
// A size smaller than most pictures here both ways, so that their shrinking
// is held too.
constexpr QSize Small(29, 19);

// What the decoder makes of content at size over a fixed background: the
// SHA-256 of the picture's size and pixels, or the kind of its refusal.
QString digestOf(QByteArray content, QSize size)
{
    QImage picture;
    try {
        picture = decoded(std::move(content), size, 0xff285ac8);
    } catch (const PictureError &error) {
        return QStringLiteral("refused-%1").arg(static_cast<int>(error.failure()));
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(
        QStringLiteral("%1x%2 %3:").arg(picture.width()).arg(picture.height()).arg(picture.format()).toLatin1());
    for (int y = 0; y < picture.height(); ++y)
        hash.addData(
            QByteArrayView(reinterpret_cast<const char *>(picture.constScanLine(y)), qsizetype{picture.width()} * 4));
    return QString::fromLatin1(hash.result().toHex());
}

// Each header form and depth that writers use, with the picture it holds.
QList<ExpectedCase> headerForms()
{
    const QList<QRgb> four = {Red, Green, Blue, Yellow};
    QList<ExpectedCase> cases;
    const auto add = [&](const char *name, const BmpFile &file, const QImage &expected, QRgb background = Black) {
        cases.append({QString::fromLatin1(name), file.bytes(), expected, background});
    };
    {
        // No palette size in the header: what fits before the pixel data.
        BmpFile os2;
        os2.infoBytes = 12;
        os2.width = 3;
        os2.height = 2;
        os2.bitCount = 8;
        os2.palette = four;
        os2.pixels = packRows({{0, 1, 2}, {3, 200, 1}}, 8);
        add("OS/2 1.x header, a palette of 4: the entries left out are black", os2,
            rows({{Red, Green, Blue}, {Yellow, Black, Green}}));
        os2.infoBytes = 16;
        add("OS/2 2.x short header, a palette of 4: the entries left out are black", os2,
            rows({{Red, Green, Blue}, {Yellow, Black, Green}}));
        os2.infoBytes = 64;
        os2.bitCount = 24;
        os2.palette.clear();
        os2.pixels = packRows({{0xff0000, 0x00ff00, 0x0000ff}, {0xffffff, 0, 0xffff00}}, 24);
        add("OS/2 2.x header, 24 bits", os2, rows({{Red, Green, Blue}, {White, Black, Yellow}}));
    }
    {
        BmpFile masks;
        masks.infoBytes = 52;
        masks.width = 2;
        masks.height = 2;
        masks.bitCount = 16;
        masks.compression = 3;
        masks.masks = {0xf800, 0x07e0, 0x001f};
        masks.pixels = packRows({{0xf800, 0x07e0}, {0x001f, 0xffff}}, 16);
        add("52-byte header, its masks inside", masks, rows({{Red, Green}, {Blue, White}}));
        masks.infoBytes = 124;
        masks.masks = {0xf800, 0x07e0, 0x001f, 0xff000000};
        add("16-bit Windows 5 header whose alpha mask lies outside the pixel: opaque", masks,
            rows({{Red, Green}, {Blue, White}}), Blue);
    }
    {
        BmpFile alpha;
        alpha.width = 2;
        alpha.height = 1;
        alpha.bitCount = 32;
        alpha.compression = 3;
        alpha.infoBytes = 56;
        alpha.masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
        alpha.pixels = packRows({{0x80ff0000, 0xff00ff00}}, 32);
        const QImage over = rows({{qRgb(128, 0, 127), Green}});
        add("56-byte header, its alpha mask inside", alpha, over, Blue);
        alpha.infoBytes = 40;
        alpha.compression = 6;
        add("Windows 3 header with alpha bit fields (method 6)", alpha, over, Blue);
        alpha.compression = 3;
        alpha.masks = {0x3ff00000, 0x000ffc00, 0x000003ff};
        // 0x200 of 0x3ff is 127.6 of 255, 0x155 is 85.0.
        alpha.pixels = packRows({{0x3ff80000, 0x155}}, 32);
        add("10 bits a channel, narrowed to 8", alpha, rows({{qRgb(255, 128, 0), qRgb(0, 0, 85)}}));
    }
    {
        BmpFile two;
        two.width = 5;
        two.height = 2;
        two.bitCount = 2;
        two.palette = four;
        two.pixels = packRows({{0, 1, 2, 3, 1}, {3, 2, 1, 0, 0}}, 2);
        add("2 bits a pixel", two, rows({{Red, Green, Blue, Yellow, Green}, {Yellow, Blue, Green, Red, Red}}));
    }
    {
        // Fixed point 2.13, linear light: 8192 is full, 4096 half the light
        // (188 in sRGB), what lies outside 0 to 8192 clipped. Alpha is there,
        // so alpha 0 shows the background.
        const auto channels = [](std::initializer_list<int> values) {
            QByteArray bytes;
            for (const int value : values) {
                bytes += static_cast<char>(value & 0xff);
                bytes += static_cast<char>((value >> 8) & 0xff);
            }
            return bytes;
        };
        BmpFile deep;
        deep.width = 2;
        deep.height = 1;
        deep.bitCount = 64;
        deep.pixels = channels({0xffff, 4096, 8192, 8192, 0, 0, 0x7fff, 0});
        add("64 bits a pixel", deep, rows({{qRgb(255, 188, 0), Blue}}), Blue);
    }
    {
        BmpFile oversize;
        oversize.width = 2;
        oversize.height = 1;
        oversize.bitCount = 8;
        oversize.palette = rampPalette(8);
        for (int i = 0; i < 44; ++i)
            oversize.palette.append(White);
        oversize.pixels = packRows({{255, 1}}, 8);
        add("a palette of 300 colours: the 256 the pixels index", oversize,
            rows({{rampPalette(8)[255], rampPalette(8)[1]}}));
    }
    {
        BmpFile hint;
        hint.width = 2;
        hint.height = 1;
        hint.coloursUsed = 256;
        hint.pixels = packRows({{0xff0000, 0x0000ff}}, 24);
        add("24 bits, a colour count as a hint and no palette written", hint, rows({{Red, Blue}}));
    }
    {
        // Bottom row first: two red and a green, then a literal of blue,
        // white and yellow padded to an even length; then a red, a move one
        // right and one up (keeping the column), and a green.
        BmpFile rle24;
        rle24.infoBytes = 64;
        rle24.width = 3;
        rle24.height = 2;
        rle24.compression = 4;
        rle24.pixels = QByteArray("\x02\x00\x00\xff\x01\x00\xff\x00\x00\x00"
                                  "\x00\x03\xff\x00\x00\xff\xff\xff\x00\xff\xff\x00\x00\x01",
                                  24);
        add("OS/2 RLE24", rle24, rows({{Blue, White, Yellow}, {Red, Red, Green}}));
        rle24.pixels = QByteArray("\x01\x00\x00\xff\x00\x02\x01\x01\x01\x00\xff\x00\x00\x01", 14);
        add("OS/2 RLE24 with a move", rle24, rows({{Black, Black, Green}, {Red, Black, Black}}));
    }
    cases.append({"RLE4 run of one pixel whose unused colour is past the palette",
                  rle4(QByteArray("\x01\x1f\x02\x23\x00\x01", 6), 3, 1), rows({{Green, Blue, Yellow}})});
    return cases;
}

// RLE codes, each drawing where it says; pixels left out are palette colour
// 0, red.
QList<ExpectedCase> rleCodes()
{
    return {
        // Two green, a move one right and one up, a blue: the move keeps the
        // column it starts from.
        {"RLE8 move up keeps the column", rle8(QByteArray("\x02\x01\x00\x02\x01\x01\x01\x02\x00\x01", 10), 4, 2),
         rows({{Red, Red, Red, Blue}, {Green, Green, Red, Red}})},
        {"RLE4 move up keeps the column", rle4(QByteArray("\x02\x11\x00\x02\x01\x01\x01\x22\x00\x01", 10), 4, 2),
         rows({{Red, Red, Red, Blue}, {Green, Green, Red, Red}})},
        {"RLE8 move right in the row", rle8(QByteArray("\x01\x01\x00\x02\x02\x00\x01\x03\x00\x01", 10), 4, 1),
         rows({{Green, Red, Red, Yellow}})},
        {"RLE8 move over two rows", rle8(QByteArray("\x01\x03\x00\x02\x00\x03\x01\x02\x00\x01", 10), 2, 4),
         rows({{Red, Blue}, {Red, Red}, {Red, Red}, {Yellow, Red}})},
        {"RLE8 end of line before the row's end", rle8(QByteArray("\x01\x03\x00\x00\x03\x02\x00\x01", 8), 3, 2),
         rows({{Blue, Blue, Blue}, {Yellow, Red, Red}})},
        {"RLE8 move up past the last row, then the end", rle8(QByteArray("\x01\x01\x00\x02\x00\x02\x00\x01", 8), 2, 2),
         rows({{Red, Red}, {Green, Red}})},
        {"RLE8 end of bitmap before the last rows", rle8(QByteArray("\x02\x02\x00\x01", 4), 2, 3),
         rows({{Red, Red}, {Red, Red}, {Blue, Blue}})},
        {"RLE8 without its end mark once its last pixel is drawn",
         rle8(QByteArray("\x02\x02\x00\x00\x02\x01", 6), 2, 2), rows({{Green, Green}, {Blue, Blue}})},
        {"RLE4 runs of two colours in turn", rle4(QByteArray("\x05\x12\x00\x01", 4), 5, 1),
         rows({{Green, Blue, Green, Blue, Green}})},
    };
}

// Feeds a picture of palette colours to the run scaler as an RLE stream
// would (bottom row first; runs of one colour, runs of two colours in turn,
// single pixels; blank rows passed in one step), and the same rows drawn out
// to the row scaler.
QPair<QImage, QImage> scaledBothWays(const QImage &picture, QSize target, QRgb blank)
{
    const QSize source = picture.size();
    RunScaler runs(source, target, blank);
    Scaler rows(source, target, false, 3);
    std::vector<uchar> drawn(static_cast<std::size_t>(source.width()) * 3);
    qint64 blankRows = 0;
    for (int stored = 0; stored < source.height(); ++stored) {
        const int y = source.height() - 1 - stored;
        const auto at = [&](int x) { return picture.pixel(x, y) | 0xff000000U; };
        for (int x = 0; x < source.width(); ++x) {
            drawn[3 * static_cast<std::size_t>(x)] = static_cast<uchar>(qBlue(at(x)));
            drawn[3 * static_cast<std::size_t>(x) + 1] = static_cast<uchar>(qGreen(at(x)));
            drawn[3 * static_cast<std::size_t>(x) + 2] = static_cast<uchar>(qRed(at(x)));
        }
        rows.addRow(drawn.data());
        bool empty = true;
        for (int x = 0; x < source.width() && empty; ++x)
            empty = at(x) == (blank | 0xff000000U);
        if (empty) {
            ++blankRows;
            continue;
        }
        runs.endRows(blankRows); // the blank rows before this one, at once
        blankRows = 0;
        for (int x = 0; x < source.width();) {
            int same = 1;
            while (x + same < source.width() && at(x + same) == at(x))
                ++same;
            int turns = 1;
            while (x + turns < source.width() && at(x + turns) == at(x + (turns & 1)))
                ++turns;
            if (same == 1 && turns >= 3) {
                runs.alternate(x, x + turns, at(x), at(x + 1));
                x += turns;
            } else if (at(x) == (blank | 0xff000000U)) {
                x += same;
            } else if (same >= 2) {
                runs.fill(x, x + same, at(x));
                x += same;
            } else {
                const QRgb one = at(x);
                runs.pixels(x, &one, 1);
                ++x;
            }
        }
        runs.endRows(1);
    }
    runs.endRows(blankRows);
    return {runs.takePicture(), rows.takePicture()};
}

// The threads of this process, as the system counts them.
int threadCount()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Writes a bottom-up 24-bit or 8-bit bitmap of width x height row by row, so
// that it never sits in memory whole: horizontal bands of colour.
bool writeLarge(const QString &path, int width, int height, int bitCount)
{
    BmpFile header;
    header.width = width;
    header.height = height;
    header.bitCount = static_cast<quint16>(bitCount);
    if (bitCount == 8)
        header.palette = rampPalette(8);
    const qint64 rowBytes = (qint64{width} * bitCount + 31) / 32 * 4;
    QByteArray head = header.bytes();
    qToLittleEndian(static_cast<quint32>(head.size() + rowBytes * height), head.data() + 2);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size())
        return false;
    QList<QByteArray> bands;
    for (int band = 0; band < 8; ++band) {
        QByteArray row(rowBytes, '\0');
        for (qint64 x = 0; x < qint64{width} * bitCount / 8; ++x)
            row[x] = static_cast<char>(band * 32 + static_cast<int>(x % 3) * 7);
        bands.append(row);
    }
    for (int y = 0; y < height; ++y) {
        if (file.write(bands[static_cast<qsizetype>(qint64{y} * 8 / height)]) != rowBytes)
            return false;
    }
    return true;
}

} // namespace

class BmpDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
    void everyCutIsRefusedAsCutShort_data();
    void everyCutIsRefusedAsCutShort();
    void rleRunsAreClippedAtTheRowEdge_data();
    void rleRunsAreClippedAtTheRowEdge();
    void alpha_data();
    void alpha();
    void headerFormsAndDepths_data();
    void headerFormsAndDepths();
    void rleCodesDrawWhereTheySay_data();
    void rleCodesDrawWhereTheySay();
    void picturesAtTheEdgeOfARule_data();
    void picturesAtTheEdgeOfARule();
    void rulesHoldAtTheirThresholds_data();
    void rulesHoldAtTheirThresholds();
    void rleStreamOverAHoleEndsAfterItsLastRow_data();
    void rleStreamOverAHoleEndsAfterItsLastRow();
    void scaledPixelsAreTheExactReference_data();
    void scaledPixelsAreTheExactReference();
    void longRleRunsShowTheExactReference_data();
    void longRleRunsShowTheExactReference();
    void runScalerMakesTheRowScalersPixels_data();
    void runScalerMakesTheRowScalersPixels();
    void outputsKeepTheirDigests();
    void decodesOnOneThread();
#ifdef Q_OS_UNIX
    // A limit on the address space that a process may map is POSIX's.
    void memoryStaysWithinTheBudget_data();
    void memoryStaysWithinTheBudget();
#endif

private:
    QTemporaryDir m_dir;
};

void BmpDecoderTest::refusals_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("words");

    const auto notAPicture = static_cast<int>(PictureFailure::NotAPicture);
    const auto cutShort = static_cast<int>(PictureFailure::CutShort);
    const auto tooLarge = static_cast<int>(PictureFailure::TooLarge);

    BmpFile pal8;
    pal8.bitCount = 8;
    pal8.palette = rampPalette(8);
    pal8.pixels = packRows(QList<QList<quint32>>(4, QList<quint32>(4, 9)), 8);
    const qint64 paletteStart = 14 + 40;
    pal8.pixelOffset = static_cast<quint32>(paletteStart + qint64{4} * 100);
    QTest::newRow("pixel data inside the palette") << pal8.bytes() << notAPicture << "inside its palette";
    pal8.pixelOffset = 0;
    QTest::newRow("pixel offset 0") << pal8.bytes() << notAPicture << "inside its header";
    pal8.pixelOffset = 30;
    QTest::newRow("pixel offset inside the header") << pal8.bytes() << notAPicture << "inside its header";
    pal8.pixelOffset.reset();
    {
        // A palette of 16 colours declared, 256 present in the pixels' place.
        BmpFile overlap = pal8;
        overlap.coloursUsed = 256;
        overlap.palette = rampPalette(4);
        QTest::newRow("palette overlapping the pixel data") << overlap.bytes() << notAPicture << "inside its palette";
    }
    {
        BmpFile os2 = pal8;
        os2.infoBytes = 64;
        os2.bitCount = 16;
        os2.compression = 3;
        os2.palette.clear();
        os2.masks = {0xf800, 0x07e0, 0x001f};
        QTest::newRow("OS/2 2.x header with method 3") << os2.bytes() << notAPicture << "Huffman";
    }
    {
        BmpFile gaps;
        gaps.bitCount = 16;
        gaps.compression = 3;
        gaps.masks = {0xf00f, 0x00f0, 0x0f00};
        gaps.pixels = QByteArray(32, '\0');
        QTest::newRow("bit mask with gaps") << gaps.bytes() << notAPicture << "gaps";
    }
    {
        BmpFile wide;
        wide.width = bmp::MaxWidth + 1;
        wide.height = 1;
        wide.pixels = QByteArray((qint64{wide.width} * 3 + 3) / 4 * 4, '\x40');
        QTest::newRow("wider than the widest shown") << wide.bytes() << tooLarge << "at most 131072";
    }
    {
        BmpFile liar;
        liar.width = 5000;
        liar.height = 5000;
        liar.pixels = QByteArray(16, '\x7f');
        QTest::newRow("70 bytes claiming 5000 x 5000") << liar.bytes() << tooLarge << "far more";
        liar.width = 1;
        liar.height = 0x7fffffff;
        QTest::newRow("1 x 2^31-1 over a short file") << liar.bytes() << tooLarge << "far more";
    }
    QTest::newRow("RLE claiming 100000 x 100000 in four bytes")
        << rle8(QByteArray("\x00\x00\x00\x01", 4), 100000, 100000) << tooLarge << "RLE data draw";
    QTest::newRow("RLE run past the last row") << rle8(QByteArray("\x00\x00\x00\x00\x02\x01\x00\x01", 8), 3, 2)
                                               << notAPicture << "past the end of the picture (row 3 of 2)";
    QTest::newRow("RLE literal past the last row")
        << rle8(QByteArray("\x00\x00\x00\x00\x00\x03\x01\x02\x03\x00", 10), 3, 2) << notAPicture
        << "past the end of the picture (row 3 of 2)";
    QTest::newRow("RLE move past the right edge")
        << rle8(QByteArray("\x01\x01\x00\x02\x03\x00", 6), 3, 2) << notAPicture
        << "moves past the end of row 1 of 2 (to column 5 of 3)";
    QTest::newRow("RLE move up and past the right edge")
        << rle8(QByteArray("\x01\x01\x00\x02\x03\x01", 6), 3, 2) << notAPicture
        << "moves past the end of row 2 of 2 (to column 5 of 3)";
    QTest::newRow("RLE move past the top")
        << rle8(QByteArray("\x00\x02\x00\x03", 4), 3, 2) << notAPicture << "past the end of the picture (row 4 of 2)";
    QTest::newRow("RLE8 colour past the palette")
        << rle8(QByteArray("\x03\x04\x00\x01", 4), 3, 2) << notAPicture << "colour 4 of a palette of 4";
    QTest::newRow("RLE4 colour past the palette")
        << rle4(QByteArray("\x03\x15\x00\x01", 4), 3, 2) << notAPicture << "colour 5 of a palette of 4";
    {
        // Colours one past the palette.
        BmpFile equal;
        equal.width = 3;
        equal.height = 1;
        equal.bitCount = 8;
        equal.palette = {Red, Green, Blue, Yellow};
        equal.pixels = packRows({{0, 4, 1}}, 8);
        QTest::newRow("8-bit colour equal to the palette's size")
            << equal.bytes() << notAPicture << "colour 4 of a palette of 4";
        equal.bitCount = 1;
        equal.palette = {Red};
        equal.pixels = packRows({{0, 0, 1}}, 1);
        QTest::newRow("1-bit colour equal to the palette's size")
            << equal.bytes() << notAPicture << "colour 1 of a palette of 1";
    }
    QTest::newRow("RLE4 colour equal to the palette's size, second in a run")
        << rle4(QByteArray("\x03\x14\x00\x01", 4), 3, 2) << notAPicture << "colour 4 of a palette of 4";
    QTest::newRow("RLE stream one pixel short of its last row")
        << rle8(QByteArray("\x03\x01\x00\x00\x02\x02", 6), 3, 2) << cutShort << "inside its RLE data (row 2 of 2)";
    {
        // 2048 x 1024 pixels from the two bytes of an end mark; the zeros
        // after it draw nothing.
        BmpFile zeros;
        zeros.width = 2048;
        zeros.height = 1024;
        zeros.bitCount = 8;
        zeros.compression = 1;
        zeros.palette = {Red, Green};
        zeros.pixels = QByteArray("\x00\x01", 2) + QByteArray(4096, '\0');
        QTest::newRow("RLE end mark, then zeros")
            << zeros.bytes() << tooLarge << "far more than the 2 bytes of its RLE data draw";
    }
    {
        // Method 4 is RLE24 only in an OS/2 2.x header; in a Windows one JPEG.
        BmpFile jpeg;
        jpeg.compression = 4;
        jpeg.pixels = QByteArray("\x04\x00\x00\xff\x00\x01", 6);
        QTest::newRow("method 4 in a Windows header") << jpeg.bytes() << notAPicture << "compression method 4";
        // A palette that the end of the file cuts.
        BmpFile cut;
        cut.bitCount = 8;
        cut.palette = {Red, Green, Blue, Yellow};
        QTest::newRow("palette cut by the end of the file")
            << cut.bytes().chopped(2) << cutShort << "its palette of 4 colours ends past the end of the file";
    }
    QTest::newRow("RLE stream without its last row")
        << rle8(QByteArray("\x03\x01\x00\x00", 4), 3, 2) << cutShort << "inside its RLE data (row 2 of 2)";
    QTest::newRow("BM alone") << QByteArray("BM") << cutShort << "its header ends after 2 bytes";
    QTest::newRow("a PNG") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << notAPicture
                           << "it holds a PNG picture; only BMP pictures are shown";
}

// Each is refused with its kind and words that say why, naming the file.
void BmpDecoderTest::refusals()
{
    QFETCH(QByteArray, content);
    QFETCH(int, failure);
    QFETCH(QString, words);

    const QString seen = outcomeOf(content);
    QVERIFY2(seen.startsWith(QStringLiteral("refused %1: The picture \"view.bmp\" cannot be shown: ").arg(failure)),
             qPrintable(seen));
    QVERIFY2(seen.contains(words), qPrintable(seen));
}

void BmpDecoderTest::everyCutIsRefusedAsCutShort_data()
{
    QTest::addColumn<QByteArray>("content");
    // How many bytes at the end the file can go without: the padding of its
    // last row, or the end of an RLE stream after its last pixel.
    QTest::addColumn<int>("spare");

    const QImage picture = noise({7, 5}, 3);
    for (const auto &[form, spare] :
         {std::pair{"24-bit", 3}, std::pair{"8-bit", 1}, std::pair{"4-bit", 0}, std::pair{"1-bit", 3},
          std::pair{"16-bit 5-6-5", 2}, std::pair{"32-bit bit fields", 0}})
        QTest::newRow(form) << written(picture, QString::fromLatin1(form), false).bytes << spare;
    // A row of three green, then a literal of three padded to an even length.
    QTest::newRow("RLE8") << rle8(QByteArray("\x03\x01\x00\x00\x00\x03\x01\x02\x03\x00\x00\x01", 12), 3, 2) << 3;
    QTest::newRow("RLE4") << rle4(QByteArray("\x03\x12\x00\x00\x00\x03\x12\x30\x00\x01", 10), 3, 2) << 2;
}

// A file cut anywhere, or one that shrinks while it is read, is refused as
// cut short: never shown with rows it does not hold.
void BmpDecoderTest::everyCutIsRefusedAsCutShort()
{
    QFETCH(QByteArray, content);
    QFETCH(int, spare);
    QCOMPARE(outcomeOf(content), "shown");
    const QString prefix = QStringLiteral("refused %1: The picture \"view.bmp\" cannot be shown: it is cut short (")
                               .arg(static_cast<int>(PictureFailure::CutShort));
    // From past the "BM" that tells a bitmap.
    for (qsizetype cut = 2; cut < content.size(); ++cut) {
        const QByteArray left = content.left(cut);
        const bool shows = cut >= content.size() - spare;
        const QString cutFile = outcomeOf(left);
        QVERIFY2(shows ? cutFile == "shown" : cutFile.startsWith(prefix),
                 qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(cutFile)));
        ShrunkFile shrunk(left, content.size());
        const QString shrinking = outcomeOf(shrunk);
        QVERIFY2(shows ? shrinking == "shown" : shrinking.startsWith(prefix),
                 qPrintable(QStringLiteral("shrunk to %1: %2").arg(cut).arg(shrinking)));
    }
}

void BmpDecoderTest::rleRunsAreClippedAtTheRowEdge_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QImage>("expected");
    for (const ExpectedCase &clipped : clippedRuns())
        QTest::newRow(qPrintable(clipped.name)) << clipped.content << clipped.expected;
}

// A writer that pads every row with a run past its edge makes ordinary
// pictures: what passes the edge is dropped and the next row is intact.
void BmpDecoderTest::rleRunsAreClippedAtTheRowEdge()
{
    QFETCH(QByteArray, content);
    QFETCH(QImage, expected);
    QImage picture;
    try {
        picture = decoded(content);
    } catch (const PictureError &error) {
        QFAIL(error.what());
    }
    QCOMPARE(picture, expected);
}

void BmpDecoderTest::alpha_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<QImage>("expected");
    for (const ExpectedCase &alpha : alphaCases())
        QTest::newRow(qPrintable(alpha.name)) << alpha.content << alpha.background << alpha.expected;
}

// A 32-bit bitmap without real alpha shows its colours; real alpha is laid
// over the background the picture is shown on.
void BmpDecoderTest::alpha()
{
    QFETCH(QByteArray, content);
    QFETCH(QRgb, background);
    QFETCH(QImage, expected);
    QImage picture;
    try {
        picture = decoded(content, {}, background);
    } catch (const PictureError &error) {
        QFAIL(error.what());
    }
    QCOMPARE(picture, expected);
    // Scaled, the same colours are averaged.
    const QSize larger(expected.width() * 3, expected.height() * 2 + 1);
    QCOMPARE(decoded(content, larger, background), reference::scaled(expected, larger));
}

// Every header form that writers produce, every depth and method, shows the
// picture it holds, at its own size and scaled.
void BmpDecoderTest::headerFormsAndDepths_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<QImage>("expected");
    for (const ExpectedCase &form : headerForms())
        QTest::newRow(qPrintable(form.name)) << form.content << form.background << form.expected;
}

void BmpDecoderTest::headerFormsAndDepths()
{
    alpha();
}

void BmpDecoderTest::rleCodesDrawWhereTheySay_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<QImage>("expected");
    for (const ExpectedCase &code : rleCodes())
        QTest::newRow(qPrintable(code.name)) << code.content << code.background << code.expected;
}

void BmpDecoderTest::rleCodesDrawWhereTheySay()
{
    alpha();
}

void BmpDecoderTest::picturesAtTheEdgeOfARule_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<QImage>("expected");
    for (const ExpectedCase &edge : edgeCases())
        QTest::newRow(qPrintable(edge.name)) << edge.content << edge.background << edge.expected;
}

void BmpDecoderTest::picturesAtTheEdgeOfARule()
{
    alpha();
}

void BmpDecoderTest::rulesHoldAtTheirThresholds_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("outcome");

    const QString tooLarge = QStringLiteral("refused %1: ").arg(static_cast<int>(PictureFailure::TooLarge));
    const QString notAPicture = QStringLiteral("refused %1: ").arg(static_cast<int>(PictureFailure::NotAPicture));
    {
        // Four colours stated, 54 + 16 bytes where the pixels may start.
        BmpFile four;
        four.width = 2;
        four.height = 1;
        four.bitCount = 8;
        four.palette = {Red, Green, Blue, Yellow};
        four.pixels = packRows({{3, 0}}, 8);
        QTest::newRow("pixel data right after the palette") << four.bytes() << "shown";
        four.pixelOffset = 14 + 40 + 15;
        QTest::newRow("pixel data over the palette's last byte")
            << four.bytes() << notAPicture + "inside its palette of 4 colours (at byte 69 of 70)";
        four.pixelOffset = 14 + 40 + 12;
        QTest::newRow("pixel data over the palette's last entry")
            << four.bytes() << notAPicture + "inside its palette of 4 colours (at byte 66 of 70)";
    }
    {
        // 2048 x 1024 pixels: 2048 for each byte of codes may be claimed,
        // here 1024 bytes; ends of line alone draw nothing but are codes.
        BmpFile rle;
        rle.width = 2048;
        rle.height = 1024;
        rle.bitCount = 8;
        rle.compression = 1;
        rle.palette = {Red, Green};
        const QByteArray endOfLine("\x00\x00", 2);
        const QByteArray endMark("\x00\x01", 2);
        rle.pixels = endOfLine.repeated(511) + endMark;
        QTest::newRow("RLE of 2048 pixels a byte of codes") << rle.bytes() << "shown";
        rle.pixels = endOfLine.repeated(510) + endMark + QByteArray(2, '\0');
        QTest::newRow("RLE of 1024 bytes whose codes end after 1022")
            << rle.bytes() << tooLarge + "far more than the 1022 bytes of its RLE data draw";
        rle.pixels = endOfLine.repeated(510) + endMark + QByteArray(1, '\0');
        QTest::newRow("RLE of 1023 bytes, refused before reading")
            << rle.bytes() << tooLarge + "far more than the 1023 bytes of its RLE data draw";
    }
    // A run right after the last row's end of line is refused (see refusals);
    // an end of line or a move there ends the stream, and nothing after it is
    // read, not even a colour past the palette.
    QTest::newRow("RLE end of line after the last row, then a run")
        << rle8(QByteArray("\x00\x00\x00\x00\x00\x00\x02\x09", 8), 3, 2) << "shown";
    QTest::newRow("RLE move after the last row, then a run")
        << rle8(QByteArray("\x00\x00\x00\x00\x00\x02\x00\x00\x02\x09", 10), 3, 2) << "shown";
}

// On one side of a threshold a file is shown, one step past it refused.
void BmpDecoderTest::rulesHoldAtTheirThresholds()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, outcome);
    const QString seen = outcomeOf(content);
    QVERIFY2(seen.startsWith(outcome.section(':', 0, 0)), qPrintable(seen));
    QVERIFY2(seen.contains(outcome.section(": ", 1)), qPrintable(seen));
}

void BmpDecoderTest::rleStreamOverAHoleEndsAfterItsLastRow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("outcome");

    // Drawn row by row, and scaled code by code.
    QTest::newRow("4 x 4") << 4 << 4 << "shown";
    // 2^31 pixels pass the claim limit against the gigabyte the file says it
    // holds, not against the codes that the stream is made of.
    QTest::newRow("131072 x 16384") << 131072 << 16384
                                    << QStringLiteral("refused %1: ").arg(static_cast<int>(PictureFailure::TooLarge))
                                           + "far more than the 32770 bytes of its RLE data draw";
}

// An RLE stream whose pixel data is a hole of a sparse file, a gigabyte of
// zeros, has no end mark: each pair of zeros is an end of line, and the one
// after the last row ends the stream. What the file holds past it is never
// read, so its length costs nothing.
void BmpDecoderTest::rleStreamOverAHoleEndsAfterItsLastRow()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, outcome);

    const QByteArray header = rle8({}, width, height);
    constexpr qint64 Hole = qint64{1} << 30;
    const QString path = m_dir.filePath(QStringLiteral("hole-%1x%2.bmp").arg(width).arg(height));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(header), header.size());
    QVERIFY(file.resize(header.size() + Hole));
    file.close();

    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    QString seen;
    QImage picture;
    try {
        picture = decodePicture(file, "view.bmp", {QSize(801, 817), Black});
        seen = "shown";
    } catch (const PictureError &error) {
        seen = QStringLiteral("refused %1: %2").arg(static_cast<int>(error.failure())).arg(error.what());
    }
    QVERIFY2(seen.startsWith(outcome.section(':', 0, 0)), qPrintable(seen));
    QVERIFY2(seen.contains(outcome.section(": ", 1)), qPrintable(seen));
    // The reader stops within a chunk of the last row's end of line.
    const qint64 picturesEnd = header.size() + 2 * (qint64{height} + 1);
    QVERIFY2(file.pos() < picturesEnd + (qint64{1} << 20),
             qPrintable(QStringLiteral("read to byte %1 of %2").arg(file.pos()).arg(file.size())));
    if (!picture.isNull()) {
        // Every row ended at once: all of it palette colour 0.
        QImage red(801, 817, QImage::Format_RGB32);
        red.fill(Red);
        QCOMPARE(picture.convertToFormat(QImage::Format_RGB32), red);
    }
}

void BmpDecoderTest::runScalerMakesTheRowScalersPixels_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<int>("colours");
    const QList<QPair<QSize, QSize>> sizes = {
        {{37, 29}, {11, 7}},      {{37, 29}, {37, 29}},   {{37, 29}, {80, 61}},
        {{37, 29}, {12, 70}},     {{37, 29}, {90, 5}},    {{1, 1}, {13, 9}},
        {{3000, 7}, {7, 3}},      {{3000, 7}, {801, 20}}, {{5, 2000}, {80, 13}},
        {{400, 300}, {801, 817}}, {{2500, 40}, {801, 9}}, {{4000, 2}, {9, 2100}}, // sums past 32 bits
    };
    for (const auto &[source, target] : sizes)
        for (const int colours : {2, 16})
            QTest::addRow("%dx%d into %dx%d, %d colours", source.width(), source.height(), target.width(),
                          target.height(), colours)
                << source << target << colours;
}

// RLE pictures larger than the row scaler is given are scaled run by run:
// the pixels are the same.
void BmpDecoderTest::runScalerMakesTheRowScalersPixels()
{
    QFETCH(QSize, source);
    QFETCH(QSize, target);
    QFETCH(int, colours);
    QList<QRgb> palette = rampPalette(4).mid(0, colours);
    while (palette.size() < colours)
        palette.append(qRgb(static_cast<int>(palette.size()) * 13 % 256, 200, static_cast<int>(palette.size()) * 7));
    const QImage picture = rlePicture(source, palette, static_cast<quint32>(source.width() + 3 * colours));
    const auto [runs, rows] = scaledBothWays(picture, target, palette[0]);
    QCOMPARE(runs.size(), target);
    QCOMPARE(reference::largestDifference(runs, rows), 0);
}

void BmpDecoderTest::scaledPixelsAreTheExactReference_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QImage>("pixels");
    QTest::addColumn<QSize>("target");

    for (const WrittenCase &written : writtenCases())
        QTest::newRow(qPrintable(written.name)) << written.fixture.bytes << written.fixture.pixels << written.target;
}

// Each target pixel is the exact area average of the source pixels it covers
// along a shrinking axis, and the linear interpolation of the nearest two along
// a growing one: the reference computes it pixel by pixel from the picture the
// test wrote.
void BmpDecoderTest::scaledPixelsAreTheExactReference()
{
    QFETCH(QByteArray, content);
    QFETCH(QImage, pixels);
    QFETCH(QSize, target);
    QImage picture;
    try {
        picture = decoded(content, target);
    } catch (const PictureError &error) {
        QFAIL(error.what());
    }
    QCOMPARE(picture.format(), QImage::Format_RGB32);
    QCOMPARE(reference::largestDifference(picture, reference::scaled(pixels, target)), 0);
}

// RLE8 streams of long runs, which the decoder sums into the target's columns
// without drawing them out: runs of one pixel to whole rows, literal runs,
// moves over blank pixels, blank rows and ends of line.
void BmpDecoderTest::longRleRunsShowTheExactReference_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("target");

    QTest::newRow("ratios with remainders") << QSize(640, 480) << QSize(13, 11);
    QTest::newRow("columns that end on pixel edges") << QSize(400, 120) << QSize(100, 30);
    QTest::newRow("odd widths") << QSize(333, 101) << QSize(37, 99);
    QTest::newRow("into one column") << QSize(300, 64) << QSize(1, 5);
}

void BmpDecoderTest::longRleRunsShowTheExactReference()
{
    QFETCH(QSize, source);
    QFETCH(QSize, target);
    BmpFile file;
    file.width = source.width();
    file.height = source.height();
    file.bitCount = 8;
    file.compression = 1;
    file.palette = rampPalette(8);
    QRandomGenerator random(static_cast<quint32>(source.width() + target.width()));
    QImage pixels(source, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y) {
        const bool blankRow = random.bounded(9) == 0;
        for (int x = 0; x < source.width();) {
            const bool literal = random.bounded(12) == 0;
            const int length = literal ? static_cast<int>(random.bounded(1, 6))
                                       : static_cast<int>(random.bounded(random.bounded(3) == 0 ? 1U : 20U, 400U));
            const auto colour = static_cast<qsizetype>(blankRow || random.bounded(5) == 0 ? 0 : random.bounded(256));
            for (int i = 0; i < length && x < source.width(); ++i, ++x)
                pixels.setPixel(x, y, file.palette[literal ? static_cast<qsizetype>(random.bounded(256)) : colour]);
        }
    }
    file.pixels = rleStream(indexRows(pixels, file.palette), 8);
    QVERIFY2(file.pixels.size() * 8 <= qsizetype{source.width()} * source.height(),
             "at least 8 pixels a byte of codes, as the decoder sums runs");
    QImage picture;
    try {
        picture = decoded(file.bytes(), target);
    } catch (const PictureError &error) {
        QFAIL(error.what());
    }
    QCOMPARE(reference::largestDifference(picture, reference::scaled(pixels, target)), 0);
}

// Every picture the tests write and every file of the BMP corpus decodes, at
// its own size, at the picture area's and at a small one, to the pixels recorded in
// digests.txt: any change to any output shows here. When a change is meant,
// the table of what is decoded now, left beside the test program, replaces
// the file.
void BmpDecoderTest::outputsKeepTheirDigests()
{
    QList<QPair<QString, QByteArray>> inputs;
    for (const WrittenCase &written : writtenCases())
        inputs.append({"written " + written.name, written.fixture.bytes});
    for (const ExpectedCase &clipped : clippedRuns())
        inputs.append({"written " + clipped.name, clipped.content});
    for (const ExpectedCase &alpha : alphaCases())
        inputs.append({"written " + alpha.name, alpha.content});
    for (const ExpectedCase &form : headerForms())
        inputs.append({"written " + form.name, form.content});
    for (const ExpectedCase &code : rleCodes())
        inputs.append({"written " + code.name, code.content});
    // The worst inputs found against the bound on a decode's work, small.
    const QDir fixtures(QStringLiteral(QUILLMARK_SOURCE_DIR "/tests/picture/fixtures"));
    for (const QString &name : fixtures.entryList({"*.bmp"}, QDir::Files, QDir::Name)) {
        QFile file(fixtures.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        inputs.append({"fixture " + name, file.readAll()});
    }
    QVERIFY(inputs.size() > writtenCases().size());
    const bool corpus = hasBmpCorpus();
    if (corpus) {
        for (const char *folder : {"g", "q"}) {
            const QDir dir(bmpCorpus(QString::fromLatin1(folder)));
            for (const QString &name : dir.entryList({"*.bmp"}, QDir::Files, QDir::Name)) {
                QFile file(dir.filePath(name));
                QVERIFY(file.open(QIODevice::ReadOnly));
                inputs.append({QStringLiteral("corpus %1/%2").arg(QLatin1String(folder), name), file.readAll()});
            }
        }
    }

    QFile table(QStringLiteral(QUILLMARK_SOURCE_DIR "/tests/picture/digests.txt"));
    QVERIFY(table.open(QIODevice::ReadOnly | QIODevice::Text));
    QHash<QString, QString> expected;
    for (const QString &line : QString::fromUtf8(table.readAll()).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith('#'))
            continue;
        const QStringList fields = line.split('\t');
        QCOMPARE(fields.size(), 4);
        expected.insert(fields[0], fields.mid(1).join('\t'));
    }

    QString now = QStringLiteral("# name\tat its own size\tat %1x%2\tat %3x%4\n")
                      .arg(PictureArea.width())
                      .arg(PictureArea.height())
                      .arg(Small.width())
                      .arg(Small.height());
    QStringList changed;
    for (const auto &[name, content] : inputs) {
        const QString seen =
            digestOf(content, {}) + '\t' + digestOf(content, PictureArea) + '\t' + digestOf(content, Small);
        now += name + '\t' + seen + '\n';
        if (expected.take(name) != seen)
            changed << name;
    }
    // Entries of the corpus stay unchecked where it is missing.
    for (auto entry = expected.cbegin(); entry != expected.cend(); ++entry) {
        if (corpus || !entry.key().startsWith("corpus "))
            changed << entry.key() + " (no longer decoded)";
    }
    if (!changed.isEmpty()) {
        QFile actual(QDir(QCoreApplication::applicationDirPath()).filePath("digests.txt"));
        if (actual.open(QIODevice::WriteOnly | QIODevice::Text))
            actual.write(now.toUtf8());
        QFAIL(qPrintable(QStringLiteral("%1 outputs differ from tests/picture/digests.txt (the table of now is %2): %3")
                             .arg(changed.size())
                             .arg(actual.fileName(), changed.mid(0, 12).join("; "))));
    }
    if (!corpus)
        QUILLMARK_MISSING(QString::fromLatin1(NoBmpCorpus));
}

// Decoding and scaling start no thread: the program does all its work on one.
void BmpDecoderTest::decodesOnOneThread()
{
    const QString path = m_dir.filePath("threads.bmp");
    QVERIFY(writeLarge(path, 3000, 2000, 24));
    const int before = threadCount();
    for (const QSize target : {QSize(801, 817), QSize(3000, 2000), QSize(4000, 3000)})
        QCOMPARE(loadPicture(path, {target}).size(), target);
    // A helper thread, once started, stays a while after its work is done.
    QCOMPARE(threadCount(), before);
}

#ifdef Q_OS_UNIX
void BmpDecoderTest::memoryStaysWithinTheBudget_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("bitmap");
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<QString>("seen");

    QTest::newRow("8000x8000 24-bit into 801x817")
        << "large24.bmp" << QSize(8000, 8000) << 24 << QSize(801, 817) << "shown 801x817";
    QTest::newRow("8000x8000 8-bit into 801x817")
        << "large8.bmp" << QSize(8000, 8000) << 8 << QSize(801, 817) << "shown 801x817";
    QTest::newRow("the widest into 801x817")
        << "wide.bmp" << QSize(bmp::MaxWidth, 40) << 24 << QSize(801, 817) << "shown 801x817";
    QTest::newRow("8000x8000 24-bit at its own size")
        << "large24.bmp" << QSize(8000, 8000) << 24 << QSize() << "refused 7: The picture";
}

// In a process that may not grow by more than the target picture and the
// working budget (and some room for the system's own allocations), a view of
// any size is shown; a picture that needs more is refused as out of memory,
// in words, without hanging.
void BmpDecoderTest::memoryStaysWithinTheBudget()
{
    QFETCH(QString, file);
    QFETCH(QSize, bitmap);
    QFETCH(int, bitCount);
    QFETCH(QSize, target);
    QFETCH(QString, seen);

    const QString path = m_dir.filePath(file);
    if (!QFile::exists(path))
        QVERIFY(writeLarge(path, bitmap.width(), bitmap.height(), bitCount));
    const qint64 targetBytes = qint64{std::max(target.width(), 1)} * std::max(target.height(), 1) * 4;
    // The decoder works in at most 12 MiB besides the picture it makes.
    constexpr qint64 WorkingBudget = qint64{12} * 1024 * 1024;
    const qint64 room = targetBytes + WorkingBudget + qint64{8} * 1024 * 1024;
    QProcess child;
    // Under AddressSanitizer a failed allocation must come back as one, as it
    // does without it, rather than end the process.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":allocator_may_return_null=1");
    child.setProcessEnvironment(environment);
    child.start(
        QCoreApplication::applicationFilePath(),
        {"--limited", QString::number(room), path, QString::number(target.width()), QString::number(target.height())});
    QVERIFY2(child.waitForFinished(120000), "the load under a limit hangs");
    const QString said = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    QVERIFY2(said.startsWith(seen), qPrintable(said + QString::fromLocal8Bit(child.readAllStandardError())));
    if (seen.startsWith("refused"))
        QVERIFY2(said.endsWith("cannot be shown: there is not enough memory."), qPrintable(said));
}

// The address space this process has mapped now, in bytes.
static qint64 mappedBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

#endif

int main(int argc, char *argv[])
{
#ifdef Q_OS_UNIX
    // Run as "--limited BYTES PATH WIDTH HEIGHT", the program limits its address
    // space to what it has mapped plus BYTES, loads PATH at WIDTH x HEIGHT (its
    // own size when 0 x 0) and says what came of it.
    if (argc == 6 && qstrcmp(argv[1], "--limited") == 0) {
        QGuiApplication application(argc, argv);
        const QSize target(QByteArray(argv[4]).toInt(), QByteArray(argv[5]).toInt());
        const QString path = QString::fromLocal8Bit(argv[3]);
        const qint64 limit = mappedBytes() + QByteArray(argv[2]).toLongLong();
        const rlimit space{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        if (::setrlimit(RLIMIT_AS, &space) != 0)
            return 2;
        try {
            const QImage picture = loadPicture(path, {target});
            std::printf("shown %dx%d\n", picture.width(), picture.height());
        } catch (const PictureError &error) {
            std::printf("refused %d: %s\n", static_cast<int>(error.failure()), error.what());
        }
        return 0;
    }
#endif
    QGuiApplication application(argc, argv);
    BmpDecoderTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bmpdecoder.moc"
