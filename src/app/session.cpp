#include "app/session.h"

#include <QByteArray>
#include <QThreadPool>
#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace app::session {

namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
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
#endif

} // namespace

void prepare()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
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
#endif
}

void holdToolkitThreads()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    // The toolkit's pool always makes at least one thread, whatever its limit
    // (there is no running its work on the calling thread); the work it is
    // handed is pixel loops, which need little stack.
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
    pool->setStackSize(256 * 1024);
}

} // namespace app::session
