/*
 * Generates, in one temporary folder, the bitmaps the view benchmarks load and the malformed files
 * the loader has to refuse. Good bitmaps are drawn in memory, saved through Qt and checked by
 * reading their depth back; the malformed ones are put together byte by byte, since their headers
 * must disagree with their data. The path functions only build names, so a path leads to a file
 * only after the matching write function has returned true.
 */
#include "pictures.h"

#include "content/views.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>

namespace {

// The folder is made at the first call and removed with its contents when static objects are
// destroyed at normal exit.
QTemporaryDir &root()
{
    static QTemporaryDir dir;
    return dir;
}

// A picture with detail everywhere, so that no part of it is a flat fill that a
// decoder or a scaler could take a shortcut over.
QImage pattern(const BenchPicture &picture)
{
    const QSize size(picture.side, picture.side);
    if (picture.bitsPerPixel == 8) {
        QImage image(size, QImage::Format_Indexed8);
        QList<QRgb> colours(256);
        for (int i = 0; i < 256; ++i)
            colours[i] = qRgb(i, 255 - i, (i * 7) & 0xFF);
        image.setColorTable(colours);
        for (int y = 0; y < size.height(); ++y) {
            uchar *line = image.scanLine(y);
            // The cast wraps the sum to a palette index: x = 300, y = 0 gives 300 + 9 = 309,
            // stored as 53.
            for (int x = 0; x < size.width(); ++x)
                line[x] = static_cast<uchar>((x ^ y) + (x >> 5));
        }
        return image;
    }
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        uchar *pixel = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            *pixel++ = static_cast<uchar>(x);
            *pixel++ = static_cast<uchar>(y);
            *pixel++ = static_cast<uchar>(x ^ y);
        }
    }
    return image;
}

// The bits per pixel that a bitmap file's header states.
int bitsPerPixelOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The depth is the two bytes at offset 28, so 30 bytes are enough. A shorter file yields 0,
    // which matches no depth in BenchPictures.
    const QByteArray header = file.read(30);
    if (header.size() < 30)
        return 0;
    return qFromLittleEndian<quint16>(header.constData() + 28);
}

} // namespace

QString folderOf(const BenchPicture &picture)
{
    // Both %1 markers take the side, so side 800 at 24 bits becomes "800x800-24".
    return root().filePath(QStringLiteral("%1x%1-%2").arg(picture.side).arg(picture.bitsPerPixel));
}

bool writeBenchPictures()
{
    if (!root().isValid())
        return false;
    return std::ranges::all_of(BenchPictures, [](const BenchPicture &picture) {
        const QString folder = folderOf(picture);
        const QString path = QDir(folder).filePath(QString::fromLatin1(fileName(ViewPicture::ZoomInBox)));
        // The order matters: the folder must exist before the save, and the file before its header
        // is read.
        if (QDir().mkpath(folder) && pattern(picture).save(path, "BMP") && bitsPerPixelOf(path) == picture.bitsPerPixel)
            return true;
        std::fprintf(stderr, "Cannot write the %d-bit %dx%d bitmap %s\n", picture.bitsPerPixel, picture.side,
                     picture.side, qPrintable(path));
        return false;
    });
}

namespace {

QByteArray littleEndian(quint32 value, int bytes)
{
    QByteArray out(bytes, '\0');
    // Lowest byte first: 54 in four bytes becomes 36 00 00 00 in hexadecimal.
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}

// The file and info headers of a bitmap of the given size and depth.
QByteArray bitmapHeader(qint32 width, qint32 height, int bitCount, quint32 compression, quint32 colours,
                        quint32 pixelOffset)
{
    QByteArray header("BM");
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
        // A row of 8000 * 3 = 24000 bytes is already a multiple of four, so it needs no padding.
        // Writing it 4000 times avoids holding 96 MB in memory.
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
    // Each index must stay in step with the order of HostilePictures. In the fourth file the
    // palette spans bytes 54 to 1077, so an offset of 454 lands inside it. The explicit length of
    // 4 keeps the zero bytes, at which a plain C string would end.
    return writeFile(hostilePath(HostilePictures[1]),
                     bitmapHeader(100000, 100000, 24, 0, 0, 54) + QByteArray(1024, '\x11'))
           && writeFile(hostilePath(HostilePictures[2]),
                        bitmapHeader(100000, 100000, 8, 1, 256, 54 + 1024) + palette + QByteArray("\0\0\0\1", 4))
           && writeFile(hostilePath(HostilePictures[3]),
                        bitmapHeader(64, 64, 8, 0, 256, 54 + 400) + palette + QByteArray(qsizetype{64} * 64, '\x07'))
           && writeFile(hostilePath(HostilePictures[4]), png);
}
