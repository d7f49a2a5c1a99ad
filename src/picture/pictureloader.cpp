/*
 * Turns a path or an open device into a decoded picture, and each failure it finds into a
 * PictureError whose text a user can read. Loading by path opens the file first, then takes the
 * same route as a device: size, rewind, a look at the first bytes, then the BMP decoder. Failures
 * found along the way leave through one helper that throws, so callers get a picture or an
 * exception.
 */
#include "picture/pictureloader.h"

#include "picture/bmpdecoder.h"
#include "picture/fileaccess.h"

#include <QFile>

#include <new>

namespace {

QString describe(PictureFailure failure, const QString &fileName, const QString &detail)
{
    // There is no default: a new PictureFailure value needs its own case, or the sentence names no
    // kind.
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
    case PictureFailure::CutShort:
        kind = QStringLiteral("it is cut short");
        break;
    case PictureFailure::TooLarge:
        kind = QStringLiteral("it is too large");
        break;
    case PictureFailure::ReadError:
        kind = QStringLiteral("it could not be read");
        break;
    case PictureFailure::OutOfMemory:
        kind = QStringLiteral("there is not enough memory");
        break;
    }
    // Both arguments go in at once, so a "%2" inside a file name stays as it is. An empty file
    // a.bmp gives: The picture "a.bmp" cannot be shown: it is not a valid picture (the file is
    // empty).
    QString text = QStringLiteral("The picture \"%1\" cannot be shown: %2").arg(fileName, kind);
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    return text + QLatin1Char('.');
}

// The views are BMP files, known by their first bytes; anything else is
// refused whatever its name says, in words that name what it holds where that
// is known.
QString notABitmap(const QByteArray &start)
{
    if (start.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("it holds a PNG picture; only BMP pictures are shown");
    if (start.startsWith("\xff\xd8\xff"))
        return QStringLiteral("it holds a JPEG picture; only BMP pictures are shown");
    if (start.startsWith("GIF87a") || start.startsWith("GIF89a"))
        return QStringLiteral("it holds a GIF picture; only BMP pictures are shown");
    return QStringLiteral("its content is not BMP");
}

[[noreturn]] void refuse(PictureFailure failure, const QString &fileName, const QString &detail)
{
    throw PictureError(failure, fileName, detail);
}

} // namespace

// The detail lives on only inside what(), which is UTF-8.
PictureError::PictureError(PictureFailure failure, const QString &fileName, const QString &detail)
    : std::runtime_error(describe(failure, fileName, detail).toStdString())
    , m_failure(failure)
    , m_fileName(fileName)
{
}

QImage decodePicture(QIODevice &device, const QString &fileName, const ShownAs &shown)
{
    try {
        if (device.size() == 0)
            refuse(PictureFailure::NotAPicture, fileName, QStringLiteral("the file is empty"));
        if (!device.seek(0))
            refuse(PictureFailure::ReadError, fileName, device.errorString());
        // Peeking leaves the device at 0, where the decoder expects "BM". Eight bytes cover the
        // longest signature notABitmap compares, PNG's.
        const QByteArray start = device.peek(8);
        if (!start.startsWith("BM"))
            refuse(PictureFailure::NotAPicture, fileName, notABitmap(start));
        return bmp::decode(device, fileName, shown.size, shown.background);
    } catch (const std::bad_alloc &) {
        // Only failed allocations are translated here; a PictureError passes through unchanged.
        refuse(PictureFailure::OutOfMemory, fileName, {});
    }
}

QImage loadPicture(const QString &path, const ShownAs &shown)
{
    fileaccess::OpenedFile opened = fileaccess::openRegularFile(path);
    // The failing cases need no break, since refuse never returns.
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
    // opened owns the file, so it outlives the decode and is closed on return or throw.
    return decodePicture(*opened.file, path, shown);
}
