// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "pictures.h"

#include "content/views.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Writes the files the picture benchmarks load, all under one temporary folder that is made at
// first use and removed with its contents at exit. writeBenchPictures gives each picture a folder
// of its own and hands it to write, which picks a writer by depth and compression; formatOf then
// reads the header back, so a bitmap stored in another form than asked counts as a failure.
// writeHostilePictures puts its files together from raw bytes instead. The path functions only
// compute names, so a path leads to a file only after the matching writer has succeeded.
QTemporaryDir &root()
{
    static QTemporaryDir dir;
    return dir;
}

// The palette of the 8-bit pictures.
QList<QRgb> palette()
{
    QList<QRgb> colours(256);
    // The mask keeps blue within a byte: entry 40 has red 40, green 215 and blue 280 & 255 = 24.
    for (int i = 0; i < 256; ++i)
        colours[i] = qRgb(i, 255 - i, (i * 7) & 0xFF);
    return colours;
}

// A picture with detail everywhere, so that no part of it is a flat fill that a
// decoder or a scaler could take a shortcut over.
QImage pattern(const BenchPicture &picture)
{
    const QSize size(picture.width, picture.height);
    if (picture.bitsPerPixel == 8) {
        QImage image(size, QImage::Format_Indexed8);
        image.setColorTable(palette());
        // The sum may pass 255 and the cast keeps its low byte: x = 1900, y = 3 gives 1903 + 59 =
        // 1962, stored as 170.
        for (int y = 0; y < size.height(); ++y) {
            uchar *line = image.scanLine(y);
            for (int x = 0; x < size.width(); ++x)
                line[x] = static_cast<uchar>((x ^ y) + (x >> 5));
        }
        return image;
    }
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        // The row's start is asked for anew each time because QImage pads rows to a multiple of
        // four bytes, so running on from the previous row would go wrong for some widths.
        uchar *pixel = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            *pixel++ = static_cast<uchar>(x);
            *pixel++ = static_cast<uchar>(y);
            *pixel++ = static_cast<uchar>(x ^ y);
        }
    }
    return image;
}

// Appends the low count bytes of value, lowest first, as bitmap headers need: 1078 in four bytes
// becomes 36 04 00 00 in hexadecimal. count must not exceed 4, or the shift would reach the width
// of the type.
void append(QByteArray &bytes, quint32 value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
}

// An RLE8 bitmap as a drawing program writes one: every row runs of 1 to 60
// pixels of one colour, every fourth stretch a literal run of 3 to 20 pixels,
// and an end of line. With long runs, every row runs of 50 pixels alone.
QByteArray rle8(const BenchPicture &picture)
{
    QByteArray stream;
    for (int y = 0; y < picture.height; ++y) {
        // k numbers the stretches of a row. Each count is at least 1 and at most what is left, so
        // the loop advances and ends exactly at the row's width. Row 0 begins with runs of 1, 14
        // and 27 pixels, then a literal run of 18.
        for (int x = 0, k = 0; x < picture.width; ++k) {
            const int left = picture.width - x;
            int count = 0;
            if (picture.longRuns) {
                // A row 1920 pixels wide becomes 38 runs of 50 and a last one of 20.
                count = std::min(50, left);
                stream += static_cast<char>(count);
                // An encoded run is two bytes, the count and the palette index; the index changes
                // with k and y, so neighbouring runs differ in colour.
                stream += static_cast<char>((k * 37 + y) & 0xff);
            } else if (k % 4 == 3 && left >= 3) {
                // A literal run is a zero, its count and that many indices. It needs at least 3
                // pixels, because a zero followed by 0, 1 or 2 means end of line, end of bitmap or
                // a move; with fewer left, the branch below writes a plain run.
                count = std::min(3 + (k * 5 + y) % 18, left);
                stream += '\0';
                stream += static_cast<char>(count);
                for (int i = 0; i < count; ++i)
                    stream += static_cast<char>(((x + i) ^ y) & 0xff);
                // Literal data must fill an even number of bytes, so a run of 19 gets one more;
                // without it the codes after it would be read one byte off.
                if (count & 1)
                    stream += '\0';
            } else {
                count = std::min(1 + (k * 13 + y * 7) % 60, left);
                stream += static_cast<char>(count);
                stream += static_cast<char>((k * 37 + y) & 0xff);
            }
            x += count;
        }
        stream += QByteArray("\0\0", 2);
    }
    // End of bitmap. The length is given because a constructor without it would stop at the first
    // zero byte.
    stream += QByteArray("\0\1", 2);

    // The file header, the info header and 256 palette entries of four bytes come to 1078. The
    // headers are built after the stream because they state its size.
    constexpr quint32 PixelOffset = 14 + 40 + 256 * 4;
    QByteArray file("BM");
    append(file, PixelOffset + static_cast<quint32>(stream.size()), 4);
    append(file, 0, 4);
    append(file, PixelOffset, 4);
    for (const quint32 field : {40U, static_cast<quint32>(picture.width), static_cast<quint32>(picture.height)})
        append(file, field, 4);
    append(file, 1, 2);
    append(file, 8, 2);
    for (const quint32 field : {1U, static_cast<quint32>(stream.size()), 2835U, 2835U, 256U, 0U})
        append(file, field, 4);
    for (const QRgb colour : palette()) {
        // A QRgb holds red, green and blue from high to low, so its low three bytes written lowest
        // first give the blue, green, red order of a palette entry; a zero byte completes it.
        append(file, colour & 0xffffffU, 3);
        append(file, 0, 1);
    }
    return file + stream;
}

// A 32-bit bitmap of the 24-bit pattern's pixels, written row by row, so
// that it is never held whole: plain, with bit fields (method 3, the masks
// after a Windows 3 header) or in a Windows 5 header with an alpha mask.
bool write32(const BenchPicture &picture, const QString &path)
{
    using Masks = BenchPicture::Masks;
    const bool alpha = picture.masks == Masks::Alpha;
    const quint32 infoBytes = alpha ? 124 : 40;
    const quint32 masksAfter = picture.masks == Masks::BitFields ? 12 : 0;
    // The pixels start at byte 54 when plain, 66 with bit fields and 138 with the alpha mask,
    // whose larger header already contains the masks.
    const quint32 pixelOffset = 14 + infoBytes + masksAfter;
    // Four bytes a pixel make each row a multiple of four, so no padding is needed. Computed in 64
    // bits; the total must still fit the 32-bit size fields, as 8000 x 8000 does with 256,000,000
    // bytes.
    const qint64 rowBytes = qint64{picture.width} * 4;
    QByteArray header("BM");
    append(header, static_cast<quint32>(pixelOffset + rowBytes * picture.height), 4);
    append(header, 0, 4);
    append(header, pixelOffset, 4);
    for (const quint32 field : {infoBytes, static_cast<quint32>(picture.width), static_cast<quint32>(picture.height)})
        append(header, field, 4);
    append(header, 1, 2);
    append(header, 32, 2);
    const quint32 method = picture.masks == Masks::None ? 0 : 3;
    for (const quint32 field : {method, static_cast<quint32>(rowBytes * picture.height), 2835U, 2835U, 0U, 0U})
        append(header, field, 4);
    const QList<quint32> masks = {0xff0000, 0xff00, 0xff, 0xff000000};
    if (alpha) {
        for (const quint32 mask : masks)
            append(header, mask, 4);
        header += QByteArray("BGRs", 4);
        // The 40 bytes of the basic header, 16 of masks and 4 of colour space make 60; zeros fill
        // the rest of the 124 announced.
        header += QByteArray(124 - 60, '\0');
    } else if (masksAfter > 0) {
        for (int i = 0; i < 3; ++i)
            append(header, masks[i], 4);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size())
        return false;
    QByteArray row(rowBytes, '\0');
    // A positive height means that the bottom row is stored first, hence the count down.
    for (int y = picture.height - 1; y >= 0; --y) {
        for (qsizetype x = 0; x < picture.width; ++x) {
            row[4 * x] = static_cast<char>(x);
            row[4 * x + 1] = static_cast<char>(y);
            row[4 * x + 2] = static_cast<char>(x ^ y);
            row[4 * x + 3] = alpha ? '\xff' : '\0';
        }
        if (file.write(row) != row.size())
            return false;
    }
    return true;
}

// The bits per pixel and the compression that a bitmap file's header states.
std::pair<int, int> formatOf(const QString &path)
{
    QFile file(path);
    // No picture asks for 0 bits or method -1, so an unreadable or short file never matches what
    // writeBenchPictures expects.
    if (!file.open(QIODevice::ReadOnly))
        return {0, -1};
    const QByteArray header = file.read(34);
    if (header.size() < 34)
        return {0, -1};
    // Both fields lie behind the 14-byte file header, at 14 and 16 bytes into the info header.
    return {qFromLittleEndian<quint16>(header.constData() + 28),
            static_cast<int>(qFromLittleEndian<quint32>(header.constData() + 30))};
}

// Depth is tested first, so rle has no effect on a 32-bit picture. The QFile objects are closed on
// return, which flushes them before formatOf reads the file.
bool write(const BenchPicture &picture, const QString &path)
{
    if (picture.bitsPerPixel == 32)
        return write32(picture, path);
    if (picture.rle) {
        QFile file(path);
        const QByteArray bytes = rle8(picture);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    return pattern(picture).save(path, "BMP");
}

} // namespace

QString nameOf(const BenchPicture &picture)
{
    // longRuns is tested before rle because such pictures set both. Two pictures with the same
    // name would share a folder and overwrite each other.
    const QString form = picture.longRuns                                  ? QStringLiteral("-rle-runs")
                         : picture.rle                                     ? QStringLiteral("-rle")
                         : picture.masks == BenchPicture::Masks::BitFields ? QStringLiteral("-bitfields")
                         : picture.masks == BenchPicture::Masks::Alpha     ? QStringLiteral("-alpha")
                                                                           : QString();
    return QStringLiteral("%1x%2/%3bit%4").arg(picture.width).arg(picture.height).arg(picture.bitsPerPixel).arg(form);
}

QString folderOf(const BenchPicture &picture)
{
    // The slash is replaced so that the name makes one folder, such as 1920x1080-24bit, and not
    // two nested ones.
    return root().filePath(nameOf(picture).replace(QLatin1Char('/'), QLatin1Char('-')));
}

QString pathOf(const BenchPicture &picture)
{
    return QDir(folderOf(picture)).filePath(QString::fromLatin1(fileName(ViewPicture::ZoomInBox)));
}

bool writeBenchPictures(std::span<const BenchPicture> pictures)
{
    if (!root().isValid())
        return false;
    return std::ranges::all_of(pictures, [](const BenchPicture &picture) {
        const QString path = pathOf(picture);
        // Bit fields and the alpha mask both state method 3, so this check cannot tell them apart.
        const int method = picture.rle ? 1 : picture.masks == BenchPicture::Masks::None ? 0 : 3;
        const std::pair<int, int> stated{picture.bitsPerPixel, method};
        if (QDir().mkpath(folderOf(picture)) && write(picture, path) && formatOf(path) == stated)
            return true;
        std::fprintf(stderr, "Cannot write the %s bitmap %s\n", qPrintable(nameOf(picture)), qPrintable(path));
        return false;
    });
}

namespace {

QByteArray littleEndian(quint32 value, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}

// The file and info headers of a bitmap of the given size and depth.
QByteArray bitmapHeader(qint32 width, qint32 height, int bitCount, quint32 compression, quint32 colours,
                        quint32 pixelOffset)
{
    QByteArray header("BM");
    // The file size, and the image size further on, are stated as 0; the result is 54 bytes long.
    header += littleEndian(0, 4) + littleEndian(0, 4) + littleEndian(pixelOffset, 4);
    header += littleEndian(40, 4) + littleEndian(static_cast<quint32>(width), 4)
              + littleEndian(static_cast<quint32>(height), 4) + littleEndian(1, 2)
              + littleEndian(static_cast<quint32>(bitCount), 2) + littleEndian(compression, 4) + littleEndian(0, 4)
              + littleEndian(2835, 4) + littleEndian(2835, 4) + littleEndian(colours, 4) + littleEndian(0, 4);
    return header;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

QString hostilePath(const char *name)
{
    return root().filePath(QStringLiteral("hostile/") + QLatin1String(name));
}

bool writeHostilePictures()
{
    if (!root().isValid() || !QDir().mkpath(root().filePath(QStringLiteral("hostile"))))
        return false;
    {
        constexpr int Side = 8000;
        QFile file(hostilePath(HostilePictures[0]));
        if (!file.open(QIODevice::WriteOnly) || file.write(bitmapHeader(Side, Side, 24, 0, 0, 54)) != 54)
            return false;
        // A row is 24,000 bytes, already a multiple of four. Half the rows make 96,000,000 bytes,
        // written one at a time to keep memory small.
        const QByteArray row(qsizetype{Side} * 3, '\x5a');
        for (int y = 0; y < Side / 2; ++y) {
            if (file.write(row) != row.size())
                return false;
        }
    }
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        palette += littleEndian(static_cast<quint32>(i * 0x010101), 4);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += QByteArray(qsizetype{385} * 1024, '\x78');
    // The indices must follow the order of HostilePictures. The chain stops at the first file that
    // fails.
    return writeFile(hostilePath(HostilePictures[1]),
                     bitmapHeader(100000, 100000, 24, 0, 0, 54) + QByteArray(1024, '\x11'))
           && writeFile(hostilePath(HostilePictures[2]),
                        bitmapHeader(100000, 100000, 8, 1, 256, 54 + 1024) + palette + QByteArray("\0\0\0\1", 4))
           && writeFile(hostilePath(HostilePictures[3]),
                        bitmapHeader(64, 64, 8, 0, 256, 54 + 400) + palette + QByteArray(qsizetype{64} * 64, '\x07'))
           && writeFile(hostilePath(HostilePictures[4]), png);
}
