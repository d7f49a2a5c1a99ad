// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "picture/fileaccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <utility>

// For systems without the POSIX calls (Windows). There a bare name in a folder
// cannot be a FIFO or a device, so looking at the path before opening it is
// enough; QFileInfo follows symlinks and shortcuts are not links.
namespace fileaccess {

OpenedFile openRegularFile(const QString &path)
{
    OpenedFile result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.failure = OpenFailure::NotFound;
        result.reason = QStringLiteral("no such file");
        return result;
    }
    if (!info.isFile()) {
        result.failure = OpenFailure::NotRegularFile;
        result.reason = info.isDir() ? QStringLiteral("a directory") : QStringLiteral("not a regular file");
        return result;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        result.failure =
            file->error() == QFileDevice::PermissionsError ? OpenFailure::PermissionDenied : OpenFailure::Other;
        result.reason = file->errorString();
        return result;
    }
    result.file = std::move(file);
    return result;
}

bool aReadFailed(const QIODevice &file)
{
    const auto *opened = qobject_cast<const QFile *>(&file);
    return opened && opened->error() == QFileDevice::ReadError;
}

QString sizeFailure(const QIODevice & /*file*/)
{
    // QFile gives no reason when it cannot tell a size.
    return {};
}

QString currentFolder()
{
    // The toolkit speaks the system's wide-character names there.
    return QDir::currentPath();
}

QString systemReason(int error)
{
    // The C library's text is in the system's code page.
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace fileaccess
