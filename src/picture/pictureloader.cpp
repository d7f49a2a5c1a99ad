// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "picture/pictureloader.h"

#include "picture/bmpdecoder.h"
#include "picture/fileaccess.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>

#include <new>

namespace {

QString describe(PictureFailure failure, const QString &fileName, const QString &detail, const QString &folder)
{
    QString kind;
    switch (failure) {
    case PictureFailure::NotFound:
        kind = folder.isEmpty() ? QStringLiteral("it was not found")
                                : QStringLiteral("it was not found in %1").arg(folder);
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
    // Where the file was looked for ends the sentence when it was not there,
    // and follows its name otherwise.
    const QString where =
        folder.isEmpty() || failure == PictureFailure::NotFound ? QString() : QStringLiteral(" in ") + folder;
    QString text = QStringLiteral("The picture \"%1\"%2 cannot be shown: %3").arg(fileName, where, kind);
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

// The folder that a relative path is looked for in, as the user would find it;
// empty for an absolute path, which names its folder itself, and when the
// current folder is gone.
QString folderOf(const QString &path)
{
    if (QDir::isAbsolutePath(path))
        return {};
    // Named as the user's locale writes it, which the toolkit's own
    // current path does not heed.
    const QString current = fileaccess::currentFolder();
    if (current.isEmpty())
        return {};
    return QDir::toNativeSeparators(QFileInfo(QDir(current).filePath(path)).absolutePath());
}

} // namespace

PictureError::PictureError(PictureFailure failure, const QString &fileName, const QString &detail,
                           const QString &folder)
    : std::runtime_error(describe(failure, fileName, detail, folder).toStdString())
    , m_failure(failure)
    , m_fileName(fileName)
    , m_detail(detail)
{
}

QImage decodePicture(QIODevice &device, const QString &fileName, const TargetArea &target)
{
    try {
        if (!device.seek(0))
            refuse(PictureFailure::ReadError, fileName, device.errorString());
        // Read to know: a file can hold more than its size says (those of
        // /proc say 0), and a first read that fails is a read failure, not
        // an empty file.
        QByteArray start(8, Qt::Uninitialized);
        const qint64 got = device.peek(start.data(), start.size());
        if (got < 0)
            refuse(PictureFailure::ReadError, fileName, device.errorString());
        if (got == 0)
            refuse(PictureFailure::NotAPicture, fileName, QStringLiteral("the file is empty"));
        start.truncate(static_cast<qsizetype>(got));
        if (!start.startsWith("BM"))
            refuse(PictureFailure::NotAPicture, fileName, notABitmap(start));
        return bmp::decode(device, fileName, target.size, target.background);
    } catch (const std::bad_alloc &) {
        refuse(PictureFailure::OutOfMemory, fileName, {});
    }
}

QImage loadPicture(const QString &path, const TargetArea &target)
{
    fileaccess::OpenedFile opened = fileaccess::openRegularFile(path);
    try {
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
        return decodePicture(*opened.file, path, target);
    } catch (const PictureError &error) {
        // A size the system could not tell is -1, which every check of the
        // decoder refuses; that is no fault of the file's either.
        const QString sizeFailure = opened.file ? fileaccess::sizeFailure(*opened.file) : QString();
        if (!sizeFailure.isEmpty())
            throw PictureError(PictureFailure::ReadError, path,
                               QStringLiteral("its size could not be read: %1").arg(sizeFailure), folderOf(path));
        // Memory has nothing to do with where the file is.
        if (error.failure() == PictureFailure::OutOfMemory)
            throw;
        // A read that failed leaves the decoder short of bytes, which is no
        // fault of the file's.
        if (error.failure() == PictureFailure::CutShort && opened.file && fileaccess::aReadFailed(*opened.file))
            throw PictureError(PictureFailure::ReadError, path, opened.file->errorString(), folderOf(path));
        throw PictureError(error.failure(), path, error.detail(), folderOf(path));
    }
}
