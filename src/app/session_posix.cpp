// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/session.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

// Where X11 and Wayland sessions name a runtime folder and a session bus;
// other systems build session_portable.cpp instead.
namespace app::session {

namespace {

std::optional<struct stat> statusOf(const QByteArray &path)
{
    struct stat status
    {};
    if (path.isEmpty() || ::stat(path.constData(), &status) != 0)
        return std::nullopt;
    return status;
}

// A folder that may serve as the runtime folder, as the toolkit checks it: the
// user's, and no one else's to enter or read.
bool privateFolder(const QByteArray &path)
{
    const std::optional<struct stat> status = statusOf(path);
    return status && S_ISDIR(status->st_mode) && status->st_uid == ::geteuid() && (status->st_mode & 0777) == 0700;
}

bool socketAt(const QByteArray &path)
{
    const std::optional<struct stat> status = statusOf(path);
    return status && S_ISSOCK(status->st_mode);
}

// The toolkit's temporary folder while it starts, where no private runtime
// folder is there: it makes its own runtime folder inside it, which cannot be
// made inside a file. It must be there: a temporary folder that is not is
// taken for the root folder.
constexpr char NoFolder[] = "/dev/null";

// The session's own temporary folder, while the toolkit has NoFolder.
std::optional<QByteArray> &sessionTemporaryFolder()
{
    static std::optional<QByteArray> folder;
    return folder;
}

QtMessageHandler &previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

// The toolkit's lines about the runtime folder that it then has not, which
// it makes do without.
void hideRuntimeLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!text.startsWith(QLatin1String("QStandardPaths: ")))
        previousHandler()(type, context, text);
}

} // namespace

void nameRuntimeFolder()
{
    QByteArray named = qgetenv("XDG_RUNTIME_DIR");
    if (!named.isEmpty() && !statusOf(named)) {
        qunsetenv("XDG_RUNTIME_DIR");
        named.clear();
    }
    if (named.isEmpty()) {
        // The folder a login would have named, or else the home folder: the
        // toolkit only looks in it.
        const QByteArray candidates[] = {"/run/user/" + QByteArray::number(::geteuid()), qgetenv("HOME")};
        for (const QByteArray &candidate : candidates) {
            if (privateFolder(candidate)) {
                qputenv("XDG_RUNTIME_DIR", candidate);
                return;
            }
        }
    }
    const std::optional<struct stat> noFolder = statusOf(NoFolder);
    if (privateFolder(named) || !noFolder || S_ISDIR(noFolder->st_mode))
        return;
    sessionTemporaryFolder() = qgetenv("TMPDIR");
    qputenv("TMPDIR", NoFolder);
    previousHandler() = qInstallMessageHandler(hideRuntimeLines);
}

void toolkitStarted()
{
    const std::optional<QByteArray> folder = std::exchange(sessionTemporaryFolder(), std::nullopt);
    if (!folder)
        return;
    if (folder->isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", *folder);
    qInstallMessageHandler(previousHandler());
}

void leaveOutAbsentBus()
{
    // The bus library looks for the session bus where DBUS_SESSION_BUS_ADDRESS
    // says, then at the runtime folder's "bus", and last starts a daemon for
    // the X display. An address of no known kind fails at once and quietly.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty() || !socketAt(runtime + "/bus"))
            qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
}

} // namespace app::session
