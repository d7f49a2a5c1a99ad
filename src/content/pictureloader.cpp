/*
 * Turns a picture file into an image in memory or throws a PictureError that says why not.
 * loadPicture() opens the path and hands the file to decodePicture(), which chooses the decoder by
 * content, puts a BMP through bmpcheck first, and decodes into memory it has allocated and filled
 * itself. The size cap is tested before that allocation, and palette use after decoding, when the
 * pixels are known.
 */
#include "content/pictureloader.h"

#include "content/bmpcheck.h"
#include "content/fileaccess.h"

#include <QFile>
#include <QImageReader>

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
    // Both values go in with one arg() call, so a file name that itself contains %2 is left as it
    // is.
    QString text = QStringLiteral("The picture \"%1\" cannot be shown: %2").arg(fileName, kind);
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    return text + QLatin1Char('.');
}

// The formats shown, known by their first bytes; anything else is refused
// whatever its name says.
const char *formatOf(const QByteArray &start)
{
    if (start.startsWith("BM"))
        return "bmp";
    // The longest signature, at eight bytes; decodePicture() peeks that many.
    if (start.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (start.startsWith("\xff\xd8\xff"))
        return "jpeg";
    return nullptr;
}

[[noreturn]] void refuse(PictureFailure failure, const QString &fileName, const QString &detail)
{
    throw PictureError(failure, fileName, detail);
}

// A decoder that fails because the file could not be read is not a decoder
// failure.
[[noreturn]] void refuseDecoded(QIODevice &device, const QString &fileName, const QString &decoderReason)
{
    // The cast yields null for a device that is not a file, such as a buffer, and the failure then
    // counts as the decoder's.
    if (auto *file = qobject_cast<QFileDevice *>(&device); file && file->error() == QFileDevice::ReadError)
        refuse(PictureFailure::ReadError, fileName, file->errorString());
    refuse(PictureFailure::NotAPicture, fileName, decoderReason);
}

// Colours past the palette have no colour of their own.
void checkPalette(const QImage &picture, const QString &fileName)
{
    const int colours = picture.colorCount();
    // One byte per pixel, so each must be below the palette size: with 200 colours, 199 is the
    // highest index accepted.
    if (picture.format() == QImage::Format_Indexed8) {
        for (int y = 0; y < picture.height(); ++y) {
            const uchar *line = picture.constScanLine(y);
            for (int x = 0; x < picture.width(); ++x) {
                if (line[x] >= colours)
                    refuse(PictureFailure::NotAPicture, fileName,
                           QStringLiteral("it uses colour %1 of a palette of %2").arg(line[x]).arg(colours));
            }
        }
    } else if (picture.format() == QImage::Format_Mono && colours < 2) {
        // One bit per pixel, the leftmost in the highest bit. Whole bytes are compared with zero
        // at once, and only a partial last byte needs a mask.
        const int fullBytes = picture.width() / 8;
        const int restBits = picture.width() % 8;
        // For a width of 10, two pixels remain and the mask is 0xC0, so padding bits in that byte
        // are ignored.
        const auto restMask = static_cast<uchar>(0xff << (8 - restBits));
        for (int y = 0; y < picture.height(); ++y) {
            const uchar *line = picture.constScanLine(y);
            // When the width is a multiple of 8, the test of restBits keeps this from reading a
            // byte beyond the row's pixels.
            bool used = restBits && (line[fullBytes] & restMask);
            for (int x = 0; x < fullBytes && !used; ++x)
                used = line[x] != 0;
            if (used)
                refuse(PictureFailure::NotAPicture, fileName,
                       QStringLiteral("it uses colour 1 of a palette of %1").arg(colours));
        }
    }
}

} // namespace

// The whole sentence becomes what(), in UTF-8, the encoding runHandler() expects when it reports a
// failure.
PictureError::PictureError(PictureFailure failure, const QString &fileName, const QString &detail)
    : std::runtime_error(describe(failure, fileName, detail).toStdString())
    , m_failure(failure)
    , m_fileName(fileName)
{
}

// Needs an open, seekable device and always starts from its beginning, wherever the position was.
QImage decodePicture(QIODevice &device, const QString &fileName)
{
    if (device.size() == 0)
        refuse(PictureFailure::NotAPicture, fileName, QStringLiteral("the file is empty"));
    if (!device.seek(0))
        refuse(PictureFailure::ReadError, fileName, device.errorString());
    // Peeking leaves the position at zero, where the decoder has to start.
    const char *format = formatOf(device.peek(8));
    if (!format)
        refuse(PictureFailure::NotAPicture, fileName, QStringLiteral("its content is not BMP, PNG or JPEG"));

    if (qstrcmp(format, "bmp") == 0) {
        const bmpcheck::Verdict verdict = bmpcheck::check(device, MaxPictureBytes);
        if (verdict.kind == bmpcheck::Verdict::Invalid)
            refuse(PictureFailure::NotAPicture, fileName, verdict.reason);
        if (verdict.kind == bmpcheck::Verdict::TooLarge)
            refuse(PictureFailure::TooLarge, fileName, verdict.reason);
        // The check leaves the position anywhere, so it is set back before the reader gets the
        // device.
        if (!device.seek(0))
            refuse(PictureFailure::ReadError, fileName, device.errorString());
    }

    QImageReader reader(&device, format);
    // Holds the reader to the format found from the first bytes.
    reader.setAutoDetectImageFormat(false);
    // A stored orientation is not applied; a quarter turn would swap width and height and fail the
    // size comparison after the read.
    reader.setAutoTransform(false);
    // Size and format are asked for before the pixels are decoded, so that a picture can be
    // refused before memory is taken for it.
    const QSize size = reader.size();
    const QImage::Format pixelFormat = reader.imageFormat();
    // This also rules out a zero height, by which the next test divides.
    if (!size.isValid() || size.isEmpty() || pixelFormat == QImage::Format_Invalid)
        refuseDecoded(device, fileName, reader.errorString());
    // Counts four bytes a pixel whatever the real depth, as bmpcheck does. For PNG and JPEG this
    // is the first test of the cap.
    if (size.width() > MaxPictureBytes / 4 / size.height())
        refuse(PictureFailure::TooLarge, fileName,
               QStringLiteral("%1 x %2 pixels take more than the %3 MB a picture may take")
                   .arg(size.width())
                   .arg(size.height())
                   .arg(MaxPictureBytes / (1024 * 1024)));

    // The picture's memory is made here, so the decoder neither applies its
    // own allocation limit nor leaves what the file does not give undefined.
    QImage picture(size, pixelFormat);
    if (picture.isNull())
        refuse(PictureFailure::TooLarge, fileName, QStringLiteral("there is not enough memory for it"));
    // Up to eight bits, the fill is the raw value 0, the first palette entry where there is a
    // palette; deeper formats get opaque black.
    if (picture.depth() <= 8)
        picture.fill(0u);
    else
        picture.fill(Qt::black);
    // constBits() does not detach the image, so the address can be compared after the read to tell
    // whether the decoder used this memory.
    const uchar *const memory = picture.constBits();
    if (!reader.read(&picture))
        refuseDecoded(device, fileName, reader.errorString());
    // A decoder that made a picture of its own gave up the fill.
    if (picture.constBits() != memory || picture.size() != size)
        refuse(PictureFailure::NotAPicture, fileName, QStringLiteral("its decoder changed the picture's size or form"));
    // Has to follow the read, which supplies both the pixels and the palette.
    checkPalette(picture, fileName);
    return picture;
}

QImage loadPicture(const QString &path)
{
    fileaccess::OpenedFile opened = fileaccess::openRegularFile(path);
    switch (opened.failure) {
    case fileaccess::OpenFailure::None:
        break;
    case fileaccess::OpenFailure::NotFound:
        // refuse() never returns, so these cases need no break and only a file opened without
        // failure reaches the decoder.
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
