#include "picture/fileaccess.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileaccess {

namespace {

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

OpenedFile failed(OpenFailure failure, const QString &reason)
{
    OpenedFile result;
    result.failure = failure;
    result.reason = reason;
    return result;
}

OpenedFile failedWith(int error)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return failed(OpenFailure::NotFound, reason);
    case EACCES:
    case EPERM:
        return failed(OpenFailure::PermissionDenied, reason);
    case EISDIR:
        return failed(OpenFailure::NotRegularFile, QStringLiteral("a directory"));
    case ENXIO:
        // What opening a socket or a device without a driver reports.
        return failed(OpenFailure::NotRegularFile, QStringLiteral("a socket or a device"));
    default:
        return failed(OpenFailure::Other, reason);
    }
}

} // namespace

OpenedFile openRegularFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);

    // Looking first keeps devices from being opened at all (opening some has
    // effects of its own); the check after opening is the one that counts.
    struct stat status
    {};
    if (::stat(name.constData(), &status) != 0)
        return failedWith(errno);
    if (!S_ISREG(status.st_mode))
        return failed(OpenFailure::NotRegularFile, kindOf(status.st_mode));

    // Non-blocking, so that a FIFO put in the file's place between the look
    // and the open cannot stall the program waiting for a writer.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return failedWith(errno);
    if (::fstat(descriptor, &status) != 0) {
        const int error = errno;
        ::close(descriptor);
        return failedWith(error);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return failed(OpenFailure::NotRegularFile, kindOf(status.st_mode));
    }
    // Reads of a regular file never block; the decoder gets ordinary reads.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0)
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);

    OpenedFile result;
    result.file = std::make_unique<QFile>();
    if (!result.file->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return failed(OpenFailure::Other, result.file->errorString());
    }
    return result;
}

} // namespace fileaccess
