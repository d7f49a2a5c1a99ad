// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/limits.h"

#include <QString>

#include <cstddef>

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

// Where the system's limits are those of POSIX; Windows builds
// limits_portable.cpp instead.
namespace app::limits {

namespace {

// The toolkit's own threads wait on the system and pass messages; none of
// them recurses deeply.
constexpr std::size_t ThreadStack = std::size_t{512} * 1024;

} // namespace

void keepThreadsSmall()
{
#ifdef __GLIBC__
    // The program's own work is on one thread, so one heap serves.
    mallopt(M_ARENA_MAX, 1);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
        if (pthread_attr_setstacksize(&attributes, ThreadStack) == 0)
            pthread_setattr_default_np(&attributes);
        pthread_attr_destroy(&attributes);
    }
#endif
}

bool memoryShort(std::size_t bytes)
{
    // Asked for as the toolkit would ask for it, writable, and never touched,
    // so that it costs the machine nothing.
    void *room = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED)
        return true;
    ::munmap(room, bytes);
    return false;
}

QString threadRefused()
{
    if (memoryShort())
        return QStringLiteral("cannot start the viewer: there is not enough memory to start a thread");
    rlimit processes{};
    if (::getrlimit(RLIMIT_NPROC, &processes) == 0 && processes.rlim_cur != RLIM_INFINITY)
        return QStringLiteral("cannot start the viewer: no thread could be started (the limit on the user's "
                              "processes and threads, ulimit -u, is %1)")
            .arg(processes.rlim_cur);
    return QStringLiteral("cannot start the viewer: the system refused to start a thread");
}

} // namespace app::limits
