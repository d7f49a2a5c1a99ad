#pragma once

#include <QImage>
#include <QString>

#include <stdexcept>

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

// Reads and decodes the picture file at path, a relative path being resolved
// against the current folder. Throws PictureError when it cannot.
[[nodiscard]] QImage loadPicture(const QString &path);
