// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

#include <memory>

class QIODevice;

// Opening a picture file for reading without the traps of opening it by name
// through the toolkit: nothing blocks on a FIFO, nothing reads a device, and
// each reason for failure stays apart. The POSIX implementation is in
// fileaccess_posix.cpp; other systems build fileaccess_portable.cpp instead.
namespace fileaccess {

enum class OpenFailure {
    None,
    NotFound,         // nothing by that name, or a symlink that leads nowhere
    PermissionDenied, // the file is there but may not be read
    NotRegularFile,   // a directory, FIFO, device or socket, or a symlink to one
    Other,            // any other failure of the system
};

struct OpenedFile
{
    // Open for reading, positioned at the start, when failure is None. A read
    // that fails says why in errorString(), in the system's words.
    std::unique_ptr<QIODevice> file;
    OpenFailure failure = OpenFailure::None;
    // The system's words for the failure, or what the path turned out to be
    // ("a directory") when it is not a regular file.
    QString reason;
};

// Opens the file at path (a relative path is resolved against the current
// folder) exactly as named: no suffix is tried, and only a regular file, or a
// symlink to one, is opened.
[[nodiscard]] OpenedFile openRegularFile(const QString &path);

// Whether a read of a file that openRegularFile opened has failed, which
// leaves whoever read it short of the bytes it asked for.
[[nodiscard]] bool aReadFailed(const QIODevice &file);

// The system's words for why the size of a file that openRegularFile opened
// could not be told, which leaves its size -1; empty while it could be.
[[nodiscard]] QString sizeFailure(const QIODevice &file);

// The current folder, its name decoded from the encoding of the user's
// locale, whatever that is; empty when it is gone.
[[nodiscard]] QString currentFolder();

// The system's words for an error number (errno), in the user's language and
// decoded from the encoding of the user's locale, whatever that is.
[[nodiscard]] QString systemReason(int error);

} // namespace fileaccess
