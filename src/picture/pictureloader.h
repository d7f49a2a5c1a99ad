#pragma once

#include <QImage>
#include <QString>

#include <stdexcept>

class QIODevice;

// Why a picture file could not be loaded.
enum class PictureFailure {
    NotFound,
    PermissionDenied,
    NotRegularFile,
    NotAPicture,
    TooLarge,
    ReadError,
};

// A picture file that could not be loaded; what() names the file and the kind
// of failure, in words for the user.
class PictureError : public std::runtime_error
{
public:
    PictureError(PictureFailure failure, const QString &fileName, const QString &detail = {});

    [[nodiscard]] PictureFailure failure() const { return m_failure; }
    [[nodiscard]] const QString &fileName() const { return m_fileName; }

private:
    PictureFailure m_failure;
    QString m_fileName;
};

// The most a decoded picture may take, counted at four bytes per pixel
// whatever its depth: 256 MiB, so 8192 x 8192 pixels. The views are stretched
// into a control of well under a thousand pixels a side; a view of 8000 x 8000
// is already ten times finer than it can show, and a cap this size keeps one
// load's memory within what any desktop has. The decoder's own limit (and
// QT_IMAGEIO_MAXALLOC, which overrides it) plays no part: the loader makes the
// picture's memory itself.
inline constexpr qint64 MaxPictureBytes = qint64{256} * 1024 * 1024;

// Decodes the picture held by device, a seekable device open for reading,
// from its start. The format is decided by the content alone: BMP or PNG.
// fileName only names the file in a failure. Throws PictureError (never
// NotFound, PermissionDenied or NotRegularFile).
//
// Pixels the file does not give stay defined: the picture is filled before
// decoding with palette colour 0, or black where there is no palette. A BMP
// whose pixel data, or RLE stream, is cut short is refused, as is one that
// uses colours past its palette; pixels that an RLE stream skips on purpose
// show palette colour 0. A damaged PNG is refused by its decoder.
[[nodiscard]] QImage decodePicture(QIODevice &device, const QString &fileName);

// Reads and decodes the picture file at path, exactly as named (a relative
// path is resolved against the current folder, and no other name is tried).
// Throws PictureError when it cannot.
[[nodiscard]] QImage loadPicture(const QString &path);
