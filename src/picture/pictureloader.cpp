#include "picture/pictureloader.h"

#include "picture/bmpcheck.h"
#include "picture/fileaccess.h"

#include <QFile>
#include <QImageReader>

#include <array>
#include <cstdlib>

namespace {

QString describe(PictureFailure failure, const QString &fileName, const QString &detail)
{
    QString kind;
    switch (failure) {
    case PictureFailure::NotFound:
        kind = QStringLiteral("the file was not found");
        break;
    case PictureFailure::PermissionDenied:
        kind = QStringLiteral("permission to read it is denied");
        break;
    case PictureFailure::NotRegularFile:
        kind = QStringLiteral("it is not a regular file");
        break;
    case PictureFailure::NotAPicture:
        kind = QStringLiteral("it is not a valid picture");
        break;
    case PictureFailure::TooLarge:
        kind = QStringLiteral("it is too large");
        break;
    case PictureFailure::ReadError:
        kind = QStringLiteral("it could not be read");
        break;
    }
    QString text = QStringLiteral("The picture \"%1\" cannot be shown: %2").arg(fileName, kind);
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    return text + QLatin1Char('.');
}

// The formats shown, known by their first bytes; anything else is refused
// whatever its name says. JPEG is not among them: its decoder turns a damaged
// stream into pixels from memory it never set, with no more than a warning.
const char *formatOf(const QByteArray &start)
{
    if (start.startsWith("BM"))
        return "bmp";
    if (start.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    return nullptr;
}

// Names the formats that are recognised but not shown.
QString unshownFormat(const QByteArray &start)
{
    if (start.startsWith("\xff\xd8\xff"))
        return QStringLiteral("it holds a JPEG picture; only BMP and PNG pictures are shown");
    if (start.startsWith("GIF87a") || start.startsWith("GIF89a"))
        return QStringLiteral("it holds a GIF picture; only BMP and PNG pictures are shown");
    return QStringLiteral("its content is neither BMP nor PNG");
}

[[noreturn]] void refuse(PictureFailure failure, const QString &fileName, const QString &detail)
{
    throw PictureError(failure, fileName, detail);
}

// A decoder that fails because the file could not be read is not a decoder
// failure.
[[noreturn]] void refuseDecoded(QIODevice &device, const QString &fileName, const QString &decoderReason)
{
    if (auto *file = qobject_cast<QFileDevice *>(&device); file && file->error() == QFileDevice::ReadError)
        refuse(PictureFailure::ReadError, fileName, file->errorString());
    refuse(PictureFailure::NotAPicture, fileName, decoderReason);
}

// Colours past the palette have no colour of their own.
void checkPalette(const QImage &picture, const QString &fileName)
{
    const int colours = picture.colorCount();
    // A full palette has a colour for every byte.
    if (picture.format() == QImage::Format_Indexed8 && colours < 256) {
        for (int y = 0; y < picture.height(); ++y) {
            const uchar *line = picture.constScanLine(y);
            for (int x = 0; x < picture.width(); ++x) {
                if (line[x] >= colours)
                    refuse(PictureFailure::NotAPicture, fileName,
                           QStringLiteral("it uses colour %1 of a palette of %2").arg(line[x]).arg(colours));
            }
        }
    } else if (picture.format() == QImage::Format_Mono && colours < 2) {
        const int fullBytes = picture.width() / 8;
        const int restBits = picture.width() % 8;
        const auto restMask = static_cast<uchar>(0xff << (8 - restBits));
        for (int y = 0; y < picture.height(); ++y) {
            const uchar *line = picture.constScanLine(y);
            bool used = restBits && (line[fullBytes] & restMask);
            for (int x = 0; x < fullBytes && !used; ++x)
                used = line[x] != 0;
            if (used)
                refuse(PictureFailure::NotAPicture, fileName,
                       QStringLiteral("it uses colour 1 of a palette of %1").arg(colours));
        }
    }
}

// Spreads channels of fewer than eight bits, which the decoder left shifted
// up, over the whole range from 0 to 255.
void widenChannels(QImage &picture, const std::array<int, 4> &bits)
{
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32)
        return;
    std::array<std::array<uchar, 256>, 4> table = {};
    bool any = false;
    for (std::size_t channel = 0; channel < 4; ++channel) {
        const int width = bits[channel];
        any = any || width > 0;
        const int most = (1 << width) - 1;
        for (int value = 0; value < 256; ++value)
            table[channel][static_cast<std::size_t>(value)] =
                static_cast<uchar>(width > 0 ? ((value >> (8 - width)) * 255 + most / 2) / most : value);
    }
    if (!any)
        return;
    const auto widen = [&](std::size_t channel, int value) {
        return int{table[channel][static_cast<std::size_t>(value)]};
    };
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = line[x];
            line[x] =
                qRgba(widen(0, qRed(pixel)), widen(1, qGreen(pixel)), widen(2, qBlue(pixel)), widen(3, qAlpha(pixel)));
        }
    }
}

} // namespace

PictureError::PictureError(PictureFailure failure, const QString &fileName, const QString &detail)
    : std::runtime_error(describe(failure, fileName, detail).toStdString())
    , m_failure(failure)
    , m_fileName(fileName)
{
}

QImage decodePicture(QIODevice &device, const QString &fileName)
{
    if (device.size() == 0)
        refuse(PictureFailure::NotAPicture, fileName, QStringLiteral("the file is empty"));
    if (!device.seek(0))
        refuse(PictureFailure::ReadError, fileName, device.errorString());
    const QByteArray start = device.peek(8);
    const char *format = formatOf(start);
    if (!format)
        refuse(PictureFailure::NotAPicture, fileName, unshownFormat(start));

    const bool bmp = qstrcmp(format, "bmp") == 0;
    std::array<int, 4> narrowChannelBits = {};
    if (bmp) {
        const bmpcheck::Verdict verdict = bmpcheck::check(device, MaxPictureBytes);
        if (verdict.kind == bmpcheck::Verdict::Invalid)
            refuse(PictureFailure::NotAPicture, fileName, verdict.reason);
        if (verdict.kind == bmpcheck::Verdict::TooLarge)
            refuse(PictureFailure::TooLarge, fileName, verdict.reason);
        narrowChannelBits = verdict.narrowChannelBits;
        if (!device.seek(0))
            refuse(PictureFailure::ReadError, fileName, device.errorString());
    }

    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    QSize size = reader.size();
    // The BMP decoder gives a top-down bitmap's height as it is stored, negative.
    if (bmp)
        size.setHeight(std::abs(size.height()));
    const QImage::Format pixelFormat = reader.imageFormat();
    if (!size.isValid() || size.isEmpty() || pixelFormat == QImage::Format_Invalid)
        refuseDecoded(device, fileName, reader.errorString());
    if (size.width() > MaxPictureBytes / 4 / size.height())
        refuse(PictureFailure::TooLarge, fileName,
               QStringLiteral("%1 x %2 pixels take more than the %3 MB a picture may take")
                   .arg(size.width())
                   .arg(size.height())
                   .arg(MaxPictureBytes / (qint64{1024} * 1024)));

    // The picture's memory is made here, so the decoder neither applies its
    // own allocation limit nor leaves what the file does not give undefined.
    // It comes zeroed (palette colour 0, or black; the padding at the ends of
    // rows too) from calloc, which for a large picture is memory fresh from
    // the system and so costs no pass of its own, as a fill would.
    const qsizetype bytesPerLine =
        (qsizetype{size.width()} * QImage::toPixelFormat(pixelFormat).bitsPerPixel() + 31) / 32 * 4;
    void *const zeroed = std::calloc(static_cast<std::size_t>(size.height()), static_cast<std::size_t>(bytesPerLine));
    if (!zeroed)
        refuse(PictureFailure::TooLarge, fileName, QStringLiteral("there is not enough memory for it"));
    QImage picture(
        static_cast<uchar *>(zeroed), size.width(), size.height(), bytesPerLine, pixelFormat,
        [](void *data) { std::free(data); }, zeroed);
    if (picture.hasAlphaChannel())
        picture.fill(Qt::black);
    const uchar *const memory = picture.constBits();
    if (!reader.read(&picture))
        refuseDecoded(device, fileName, reader.errorString());
    // A decoder that made a picture of its own gave up the fill.
    if (picture.constBits() != memory || picture.size() != size)
        refuse(PictureFailure::NotAPicture, fileName, QStringLiteral("its decoder changed the picture's size or form"));
    checkPalette(picture, fileName);
    widenChannels(picture, narrowChannelBits);
    return picture;
}

QImage loadPicture(const QString &path)
{
    fileaccess::OpenedFile opened = fileaccess::openRegularFile(path);
    switch (opened.failure) {
    case fileaccess::OpenFailure::None:
        break;
    case fileaccess::OpenFailure::NotFound:
        refuse(PictureFailure::NotFound, path, {});
    case fileaccess::OpenFailure::PermissionDenied:
        refuse(PictureFailure::PermissionDenied, path, {});
    case fileaccess::OpenFailure::NotRegularFile:
        refuse(PictureFailure::NotRegularFile, path, opened.reason);
    case fileaccess::OpenFailure::Other:
        refuse(PictureFailure::ReadError, path, opened.reason);
    }
    return decodePicture(*opened.file, path);
}
