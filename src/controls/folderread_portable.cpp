// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/folderread.h"

#include <QDir>
#include <QFileInfo>

// The toolkit speaks the system's wide-character names there; its names are
// carried in UTF-8.
namespace folderread {

QString readable(const QByteArray &name)
{
    return QString::fromUtf8(name);
}

QList<Entry> subfolders(const QByteArray &path)
{
    QList<Entry> found;
    const QStringList names =
        QDir(QString::fromUtf8(path)).entryList(QDir::AllDirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names)
        found.append({name, name.toUtf8()});
    return found;
}

bool isFolder(const QByteArray &path)
{
    return QFileInfo(QString::fromUtf8(path)).isDir();
}

QByteArray currentFolder()
{
    return QDir::currentPath().toUtf8();
}

QByteArray systemName(const QString &path)
{
    return QDir::fromNativeSeparators(path).toUtf8();
}

} // namespace folderread
