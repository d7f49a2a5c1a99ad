// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/folderread.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folderread {

namespace {

// Text in the encoding of the locale's character type; a byte that is no
// character of it is taken as the Latin-1 character of that value.
QString fromLocaleEncoding(const QByteArray &text)
{
    const char *next = text.constData();
    auto left = std::size_t(text.size());
    std::mbstate_t state{};
    QString decoded;
    while (left > 0) {
        wchar_t character = 0;
        const std::size_t used = std::mbrtowc(&character, next, left, &state);
        if (used == 0)
            break;
        if (used > left) {
            decoded += QChar(static_cast<uchar>(*next));
            state = std::mbstate_t{};
            ++next;
            --left;
            continue;
        }
        decoded += QString::fromWCharArray(&character, 1);
        next += used;
        left -= used;
    }
    return decoded;
}

int statusOf(int folder, const char *name, struct stat &status)
{
    for (;;) {
        const int result = ::fstatat(folder, name, &status, 0);
        if (result == 0 || errno != EINTR)
            return result;
    }
}

} // namespace

QString readable(const QByteArray &name)
{
    // The toolkit writes and reads names as UTF-8 whatever the locale, as
    // most systems now store them.
    if (QString::fromUtf8(name).toUtf8() == name)
        return QString::fromUtf8(name);
    return fromLocaleEncoding(name);
}

QList<Entry> subfolders(const QByteArray &path)
{
    QList<Entry> found;
    DIR *folder = ::opendir(path.constData());
    if (!folder)
        return found;
    const int descriptor = ::dirfd(folder);
    while (const dirent *entry = ::readdir(folder)) {
        const char *name = entry->d_name;
        if (name[0] == '.')
            continue;
        bool isDirectory = entry->d_type == DT_DIR;
        // A link, or a file system that does not say: the entry is looked at.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat status
            {};
            isDirectory = statusOf(descriptor, name, status) == 0 && S_ISDIR(status.st_mode);
        }
        if (isDirectory)
            found.append({readable(QByteArray(name)), QByteArray(name)});
    }
    ::closedir(folder);
    return found;
}

bool isFolder(const QByteArray &path)
{
    struct stat status
    {};
    return statusOf(AT_FDCWD, path.constData(), status) == 0 && S_ISDIR(status.st_mode);
}

QByteArray currentFolder()
{
    std::vector<char> name(256);
    for (;;) {
        if (::getcwd(name.data(), name.size()) != nullptr)
            return QByteArray(name.data());
        if (errno != ERANGE)
            return {};
        name.resize(name.size() * 2);
    }
}

QByteArray systemName(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace folderread
