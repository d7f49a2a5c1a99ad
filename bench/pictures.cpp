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
    const QByteArray header = file.read(30);
    if (header.size() < 30)
        return 0;
    return qFromLittleEndian<quint16>(header.constData() + 28);
}

} // namespace

QString folderOf(const BenchPicture &picture)
{
    return root().filePath(QStringLiteral("%1x%1-%2").arg(picture.side).arg(picture.bitsPerPixel));
}

bool writeBenchPictures()
{
    if (!root().isValid())
        return false;
    return std::ranges::all_of(BenchPictures, [](const BenchPicture &picture) {
        const QString folder = folderOf(picture);
        const QString path = QDir(folder).filePath(QString::fromLatin1(fileName(ViewPicture::ZoomInBox)));
        if (QDir().mkpath(folder) && pattern(picture).save(path, "BMP") && bitsPerPixelOf(path) == picture.bitsPerPixel)
            return true;
        std::fprintf(stderr, "Cannot write the %d-bit %dx%d bitmap %s\n", picture.bitsPerPixel, picture.side,
                     picture.side, qPrintable(path));
        return false;
    });
}
