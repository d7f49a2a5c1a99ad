#include "content/pictureloader.h"

#include <QFile>
#include <QImageReader>

namespace {

QString describe(PictureFailure failure, const QString &fileName, const QString &detail)
{
    QString text;
    switch (failure) {
    case PictureFailure::NotFound:
        text = QStringLiteral("The picture file \"%1\" was not found.");
        break;
    case PictureFailure::PermissionDenied:
        text = QStringLiteral("The picture file \"%1\" cannot be opened: permission denied.");
        break;
    case PictureFailure::NotRegularFile:
        text = QStringLiteral("\"%1\" is not a regular file.");
        break;
    case PictureFailure::NotAPicture:
        text = QStringLiteral("The file \"%1\" is not a valid picture.");
        break;
    case PictureFailure::TooLarge:
        text = QStringLiteral("The picture \"%1\" is too large to show.");
        break;
    case PictureFailure::ReadError:
        text = QStringLiteral("The picture file \"%1\" could not be read.");
        break;
    }
    text = text.arg(fileName);
    if (!detail.isEmpty())
        text += QLatin1Char(' ') + detail;
    return text;
}

} // namespace

PictureError::PictureError(PictureFailure failure, const QString &fileName, const QString &detail)
    : std::runtime_error(describe(failure, fileName, detail).toStdString())
    , m_failure(failure)
    , m_fileName(fileName)
{
}

QImage loadPicture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PictureError(PictureFailure::NotFound, path);
    QImageReader reader(&file);
    QImage picture = reader.read();
    if (picture.isNull())
        throw PictureError(PictureFailure::NotAPicture, path, reader.errorString());
    return picture;
}
