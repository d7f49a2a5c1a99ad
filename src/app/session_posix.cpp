// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/session.h"

#include <QByteArray>
#include <QtGlobal>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

// Where X11 and Wayland sessions name a runtime folder and a session bus;
// other systems build session_portable.cpp instead.
namespace app::session {

namespace {

// A folder that may serve as the runtime folder: the user's, and no one
// else's to enter or read.
bool privateFolder(const QByteArray &path)
{
    struct stat status
    {};
    return !path.isEmpty() && ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode)
           && status.st_uid == ::geteuid() && (status.st_mode & 0777) == 0700;
}

bool socketAt(const QByteArray &path)
{
    struct stat status
    {};
    return ::stat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

} // namespace

void prepare()
{
#ifdef __GLIBC__
    // Every thread that allocates would get a heap of its own, each reserving
    // 64 MiB of address space: under an address-space limit the toolkit's few
    // helper threads would leave no room for a view. The program's own work
    // is on one thread, so one heap serves.
    mallopt(M_ARENA_MAX, 1);
#endif
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // The folder a login would have named, or else the home folder: the
        // toolkit only looks in it.
        const QByteArray candidates[] = {"/run/user/" + QByteArray::number(::geteuid()), qgetenv("HOME")};
        for (const QByteArray &candidate : candidates) {
            if (privateFolder(candidate)) {
                qputenv("XDG_RUNTIME_DIR", candidate);
                break;
            }
        }
    }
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
