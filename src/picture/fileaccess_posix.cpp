// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "picture/fileaccess.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileaccess {

namespace {

// stat and fstat, made again when a signal interrupts them.
int statusOfName(const char *name, struct stat &status)
{
    for (;;) {
        const int result = ::stat(name, &status);
        if (result == 0 || errno != EINTR)
            return result;
    }
}

int statusOfDescriptor(int descriptor, struct stat &status)
{
    for (;;) {
        const int result = ::fstat(descriptor, &status);
        if (result == 0 || errno != EINTR)
            return result;
    }
}

// A regular file read through its descriptor, without a buffer of its own: a
// read the system refuses fails with the system's words in errorString(), and
// a read that a signal interrupts is made again.
class DescriptorFile final : public QIODevice
{
public:
    explicit DescriptorFile(int descriptor)
        : m_descriptor(descriptor)
    {
    }
    ~DescriptorFile() override { DescriptorFile::close(); }
    DescriptorFile(const DescriptorFile &) = delete;
    DescriptorFile &operator=(const DescriptorFile &) = delete;

    // -1 when the system cannot tell, which no check of a size lets pass, and
    // the system's words are kept for sizeFailure().
    [[nodiscard]] qint64 size() const override
    {
        struct stat status
        {};
        if (statusOfDescriptor(m_descriptor, status) != 0) {
            m_sizeFailure = systemReason(errno);
            return -1;
        }
        return static_cast<qint64>(status.st_size);
    }

    [[nodiscard]] const QString &sizeFailure() const { return m_sizeFailure; }

    [[nodiscard]] bool readFailed() const { return m_readFailed; }

    bool seek(qint64 position) override
    {
        if (!QIODevice::seek(position))
            return false;
        if (::lseek(m_descriptor, static_cast<off_t>(position), SEEK_SET) < 0) {
            setErrorString(systemReason(errno));
            return false;
        }
        return true;
    }

    void close() override
    {
        if (m_descriptor < 0)
            return;
        QIODevice::close();
        ::close(m_descriptor);
        m_descriptor = -1;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const auto wanted = static_cast<std::size_t>(std::min<qint64>(maxSize, SSIZE_MAX));
        for (;;) {
            const ssize_t got = ::read(m_descriptor, data, wanted);
            if (got >= 0)
                return got;
            if (errno != EINTR) {
                setErrorString(systemReason(errno));
                m_readFailed = true;
                return -1;
            }
        }
    }

    qint64 writeData(const char * /*data*/, qint64 /*size*/) override { return -1; }

private:
    int m_descriptor;
    bool m_readFailed = false;
    mutable QString m_sizeFailure;
};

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

// Sorts a failure of the system by its error; what names the call that
// failed, for the failures whose words the user is shown.
OpenedFile failedWith(int error, const QString &what = {})
{
    const QString reason = what.isEmpty() ? systemReason(error) : what + QStringLiteral(": ") + systemReason(error);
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

// Opens name for reading, again when a signal interrupts the call.
int openForReading(const char *name)
{
    for (;;) {
        // Non-blocking, so that a FIFO put in the file's place between the
        // look and the open cannot stall the program waiting for a writer.
        const int descriptor = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (descriptor >= 0 || errno != EINTR)
            return descriptor;
    }
}

} // namespace

bool aReadFailed(const QIODevice &file)
{
    const auto *opened = dynamic_cast<const DescriptorFile *>(&file);
    return opened && opened->readFailed();
}

QString sizeFailure(const QIODevice &file)
{
    const auto *opened = dynamic_cast<const DescriptorFile *>(&file);
    return opened ? opened->sizeFailure() : QString();
}

namespace {

// Text in the encoding of the locale's character type, which need not be
// UTF-8 (the toolkit takes the system's text and names for UTF-8 whatever the
// locale).
QString fromLocaleEncoding(const char *text)
{
    std::size_t left = std::strlen(text);
    std::mbstate_t state{};
    QString decoded;
    while (left > 0) {
        wchar_t character = 0;
        const std::size_t used = std::mbrtowc(&character, text, left, &state);
        if (used == 0)
            break;
        if (used > left) {
            // Not a character of the locale's encoding: taken byte for byte.
            decoded += QChar(static_cast<uchar>(*text));
            state = std::mbstate_t{};
            ++text;
            --left;
            continue;
        }
        decoded += QString::fromWCharArray(&character, 1);
        text += used;
        left -= used;
    }
    return decoded;
}

} // namespace

QString systemReason(int error)
{
    return fromLocaleEncoding(std::strerror(error));
}

QString currentFolder()
{
    std::vector<char> name(256);
    for (;;) {
        if (::getcwd(name.data(), name.size()) != nullptr)
            return fromLocaleEncoding(name.data());
        if (errno != ERANGE)
            return {};
        name.resize(name.size() * 2);
    }
}

OpenedFile openRegularFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);

    // Looking first keeps devices from being opened at all (opening some has
    // effects of its own); the check after opening is the one that counts.
    struct stat status
    {};
    if (statusOfName(name.constData(), status) != 0)
        return failedWith(errno, QStringLiteral("the system could not say what it is"));
    if (!S_ISREG(status.st_mode))
        return failed(OpenFailure::NotRegularFile, kindOf(status.st_mode));

    const int descriptor = openForReading(name.constData());
    if (descriptor < 0)
        return failedWith(errno);
    if (statusOfDescriptor(descriptor, status) != 0) {
        const int error = errno;
        ::close(descriptor);
        return failedWith(error, QStringLiteral("the system could not say what the opened file is"));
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
    auto file = std::make_unique<DescriptorFile>(descriptor);
    file->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    result.file = std::move(file);
    return result;
}

} // namespace fileaccess
