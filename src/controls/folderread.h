// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// How the folder list reads the file system. A folder goes by its name as
// the system stores it, which is kept to open it by, and is shown by that
// name as the user reads it: UTF-8 where it is UTF-8, otherwise in the
// encoding of the user's locale, so that no folder is left out for a name
// the toolkit cannot decode.
namespace folderread {

struct Entry
{
    QString name;
    QByteArray systemName;
};

// The folders in the folder at path (as the system names it), links to
// folders among them; hidden ones (a name that begins with a dot) left out.
// None where the folder cannot be read.
[[nodiscard]] QList<Entry> subfolders(const QByteArray &path);

// Whether path (as the system names it) is a folder, or a link to one.
[[nodiscard]] bool isFolder(const QByteArray &path);

// The process's current folder as the system names it; empty when it is gone.
[[nodiscard]] QByteArray currentFolder();

// The system's name of a path that the toolkit names (a temporary folder's,
// say).
[[nodiscard]] QByteArray systemName(const QString &path);

// A name or path as the system stores it, as the user reads it.
[[nodiscard]] QString readable(const QByteArray &name);

} // namespace folderread
