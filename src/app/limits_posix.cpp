// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/limits.h"

#include <QLibraryInfo>
#include <QString>
#include <QVersionNumber>

#include <algorithm>
#include <cstddef>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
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

// The most files the viewer has open at once beside those it was handed, with
// the accessibility bus: at rest the window system's connection, the two bus
// connections, an event queue for each of its four threads and the icon
// theme's cache; in an action one more, for a view read or for a picture of a
// window shared with the X server. Measured through every action with Qt 6.4:
// with the three standard ones alone, 12 in all serve and 11 do not.
constexpr rlim_t OpenFilesNeeded = 9;

// The runtime of the undefined-behaviour sanitizer, in the sanitized builds:
// where an object's dynamic type is not in its cache, it tells whether the
// object's memory may be read by writing it into a pipe of its own, two files
// more at any moment; without them it takes the object for a bad one and ends
// the program. Its handlers are there only in those builds.
extern "C" {
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
[[gnu::weak]] void __ubsan_handle_dynamic_type_cache_miss();
[[gnu::weak]] void __ubsan_handle_dynamic_type_cache_miss_abort();
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
}

rlim_t sanitizerFiles()
{
    constexpr rlim_t Pipe = 2;
    const bool checksTypes =
        &__ubsan_handle_dynamic_type_cache_miss != nullptr || &__ubsan_handle_dynamic_type_cache_miss_abort != nullptr;
    return checksTypes ? Pipe : 0;
}

// From Qt 6.5 on, the toolkit scales pictures on a pool of threads of its own,
// which no program can hold, one thread for each processor up to eight, each
// with an event queue of its own; they are made as an action first needs them.
rlim_t scalingThreads()
{
    if (QLibraryInfo::version() < QVersionNumber(6, 5))
        return 0;
    constexpr rlim_t MostScalingThreads = 8;
#ifdef __linux__
    // The processors this process may run on, as the toolkit counts them.
    cpu_set_t processors;
    CPU_ZERO(&processors);
    const long count = ::sched_getaffinity(0, sizeof processors, &processors) == 0 ? CPU_COUNT(&processors) : 1;
#else
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
#endif
    return std::min(rlim_t(std::max(count, 1L)), MostScalingThreads);
}

// Above this limit the files handed over are not counted, nor looked for
// beyond it: no one hands that many.
constexpr rlim_t PlentyOfOpenFiles = 256;

// Those handed over may lie above the limit too, which was lowered after they
// were opened.
rlim_t openFiles()
{
    rlim_t open = 0;
    for (rlim_t descriptor = 0; descriptor < PlentyOfOpenFiles; ++descriptor) {
        if (::fcntl(static_cast<int>(descriptor), F_GETFD) != -1)
            ++open;
    }
    return open;
}

} // namespace

void requireOpenFiles()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= PlentyOfOpenFiles)
        return;
    const rlim_t handed = openFiles();
    const rlim_t own = OpenFilesNeeded + scalingThreads() + sanitizerFiles();
    const rlim_t needed = handed + own;
    if (files.rlim_cur >= needed)
        return;
    if (files.rlim_max == RLIM_INFINITY || files.rlim_max >= needed) {
        files.rlim_cur = needed;
        if (::setrlimit(RLIMIT_NOFILE, &files) == 0)
            return;
    }
    stop(qPrintable(QStringLiteral("cannot start the viewer: it needs %1 files open at once, %2 of them beside the %3 "
                                   "it was handed, and the limit (ulimit -n) is %4")
                        .arg(needed)
                        .arg(own)
                        .arg(handed)
                        .arg(files.rlim_cur)));
}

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
