// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>

#include <stdexcept>

class QIODevice;

// Why a picture file could not be loaded.
enum class PictureFailure {
    NotFound,
    PermissionDenied,
    NotRegularFile,
    NotAPicture,
    CutShort, // the file ends before the picture does, or shrank while it was read
    TooLarge,
    ReadError,
    OutOfMemory,
};

// A picture file that could not be loaded; what() names the file, the folder
// it was looked for in where that is known, and the kind of failure, in words
// for the user.
class PictureError : public std::runtime_error
{
public:
    PictureError(PictureFailure failure, const QString &fileName, const QString &detail = {},
                 const QString &folder = {});

    [[nodiscard]] PictureFailure failure() const { return m_failure; }
    [[nodiscard]] const QString &fileName() const { return m_fileName; }
    [[nodiscard]] const QString &detail() const { return m_detail; }

private:
    PictureFailure m_failure;
    QString m_fileName;
    QString m_detail;
};

// The most a picture decoded at its own size may take, counted at four bytes
// per pixel: 256 MiB, so 8192 x 8192 pixels. A picture decoded for showing is
// made at the size it is shown at, whatever its own size, and needs no cap.
inline constexpr qint64 MaxPictureBytes = qint64{256} * 1024 * 1024;

// Where a picture is shown: the size in device pixels of the control that
// shows it (empty: the picture's own size), and the colour behind it, over
// which pixels with alpha are laid.
struct TargetArea
{
    QSize size;
    QRgb background = 0xff000000;
};

// Decodes the BMP picture held by device, a seekable device open for reading,
// from its start, straight into an opaque picture (32-bit RGB) of the size
// target.size. The format is decided by the content alone. fileName only names
// the file in a failure. Throws PictureError (never NotFound,
// PermissionDenied or NotRegularFile).
//
// The file is read once, in bounded chunks, on the calling thread; besides
// the picture it makes, a decode works in at most 12 MiB. A file that ends
// early, or shrinks while it is read, is refused as cut short; so is an RLE
// stream that ends before its last row. RLE runs that pass the end of a row
// are clipped there; pixels an RLE stream skips on purpose show palette colour
// 0. Colours past a palette the header states are refused; an OS/2 palette,
// whose size no header states, shows its missing entries black. The work of a
// decode is bounded by the bytes the file holds before the end of its pixel
// data and the size of the picture made, never by the size the file claims.
[[nodiscard]] QImage decodePicture(QIODevice &device, const QString &fileName, const TargetArea &target = {});

// Reads and decodes the picture file at path, exactly as named (a relative
// path is resolved against the current folder, and no other name is tried).
// Throws PictureError when it cannot; for a relative path its text names the
// folder that the file was looked for in.
[[nodiscard]] QImage loadPicture(const QString &path, const TargetArea &target = {});
