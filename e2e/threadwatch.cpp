// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// Preloaded into a program (LD_PRELOAD) by the own-threads scenario: tells, for
// each thread the program's process starts and each piece of work handed to
// the toolkit's thread pools, what runs and who asked for it, whatever the
// thread is named. One line each is appended to the file that
// QUILLMARK_THREAD_LOG names:
//
//   thread PID ASKER START          a thread started, running START
//   post PID ASKER POOL_CALL        work handed to a pool
//
// ASKER is the first place, going out from the call, that is neither the C
// library, the C++ library nor the toolkit's core (where threads, pools and
// their machinery live): "program+OFFSET,OFFSET..." when that is the program
// itself (the offsets in its file of the call and of the frames of the
// program around it, which addr2line names), otherwise the library
// and the symbol of the toolkit's code that asked (the toolkit's own threads).
// START is the thread's start routine, by library and symbol.

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The libraries whose frames belong to the machinery of a thread's start.
bool isMachinery(const char *library)
{
    const char *name = std::strrchr(library, '/');
    name = name ? name + 1 : library;
    return std::strncmp(name, "libc.so", 7) == 0 || std::strncmp(name, "libpthread", 10) == 0
           || std::strncmp(name, "libstdc++", 9) == 0 || std::strncmp(name, "libgcc_s", 8) == 0
           || std::strncmp(name, "libQt6Core.so", 13) == 0 || std::strncmp(name, "libquillmark-threadwatch", 24) == 0;
}

bool isProgram(const char *library)
{
    static std::array<char, 4096> program{};
    if (program[0] == '\0') {
        const ssize_t length = readlink("/proc/self/exe", program.data(), program.size() - 1);
        if (length <= 0)
            return false;
        program[std::size_t(length)] = '\0';
    }
    std::array<char, 4096> resolved{};
    return realpath(library, resolved.data()) && std::strcmp(resolved.data(), program.data()) == 0;
}

// "library:symbol" of an address, or "library+offset" where it has no symbol
// of its own.
void describe(const void *address, char *out, std::size_t size)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) {
        std::snprintf(out, size, "?");
        return;
    }
    const char *name = std::strrchr(info.dli_fname, '/');
    name = name ? name + 1 : info.dli_fname;
    if (info.dli_sname) {
        int status = -1;
        char *demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        // Spaces would end the field: the scenario reads a line by them.
        for (char *at = demangled; status == 0 && *at; ++at)
            *at = *at == ' ' ? '_' : *at;
        std::snprintf(out, size, "%s:%s", name, status == 0 ? demangled : info.dli_sname);
        std::free(demangled);
    } else
        std::snprintf(
            out, size, "%s+%#lx", name,
            static_cast<unsigned long>(static_cast<const char *>(address) - static_cast<const char *>(info.dli_fbase)));
}

// Who asked: the first frame beyond the machinery. Where that is the
// program, the frames of the program from there out, up to a few: the
// toolkit's templates that the program compiles in (a pool's start taking a
// function, QtConcurrent) stand between the call and the program's own code.
void asker(char *out, std::size_t size)
{
    std::array<void *, 64> frames{};
    const int count = backtrace(frames.data(), int(frames.size()));
    for (int at = 1; at < count; ++at) {
        Dl_info info{};
        // A return address points past its call; one byte back is inside it.
        const void *call = static_cast<const char *>(frames[std::size_t(at)]) - 1;
        if (!dladdr(call, &info) || !info.dli_fname || isMachinery(info.dli_fname))
            continue;
        if (!isProgram(info.dli_fname)) {
            describe(call, out, size);
            return;
        }
        std::size_t used = 0;
        const char *separator = "program+";
        for (int frame = at; frame < count && frame < at + 8 && used < size; ++frame) {
            const void *outer = static_cast<const char *>(frames[std::size_t(frame)]) - 1;
            Dl_info of{};
            if (!dladdr(outer, &of) || of.dli_fbase != info.dli_fbase)
                break;
            const int length = std::snprintf(
                out + used, size - used, "%s%#lx", separator,
                static_cast<unsigned long>(static_cast<const char *>(outer) - static_cast<const char *>(of.dli_fbase)));
            if (length < 0)
                break;
            used += std::size_t(length);
            separator = ",";
        }
        return;
    }
    std::snprintf(out, size, "none");
}

void record(const char *kind, const char *what)
{
    const char *log = std::getenv("QUILLMARK_THREAD_LOG");
    if (!log)
        return;
    std::array<char, 1024> who{};
    asker(who.data(), who.size());
    std::array<char, 2048> line{};
    const int length = std::snprintf(line.data(), line.size(), "%s %d %s %s\n", kind, int(getpid()), who.data(), what);
    const int file = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0)
        return;
    // One write of a whole line, appended: lines of threads at once stay whole.
    [[maybe_unused]] const ssize_t written = write(file, line.data(), std::size_t(length));
    close(file);
}

template <typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

// The C library's own names for the parameters are reserved ones.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*start)(void *), void *argument)
{
    static const auto create =
        next<int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *)>("pthread_create");
    std::array<char, 1024> routine{};
    describe(reinterpret_cast<const void *>(start), routine.data(), routine.size());
    record("thread", routine.data());
    return create(thread, attributes, start, argument);
}
}

// The toolkit's pools, under the names its library exports them by:
// QThreadPool::start(QRunnable *, int), tryStart(QRunnable *),
// startOnReservedThread(QRunnable *), and the std::function forms (passed by
// address).
void poolStart(void *pool, void *work, int priority) __asm__("_ZN11QThreadPool5startEP9QRunnablei");
bool poolTryStart(void *pool, void *work) __asm__("_ZN11QThreadPool8tryStartEP9QRunnable");
void poolStartReserved(void *pool, void *work) __asm__("_ZN11QThreadPool21startOnReservedThreadEP9QRunnable");
void poolStartFunction(void *pool, void *work, int priority) __asm__("_ZN11QThreadPool5startESt8functionIFvvEEi");
bool poolTryStartFunction(void *pool, void *work) __asm__("_ZN11QThreadPool8tryStartESt8functionIFvvEE");

void poolStart(void *pool, void *work, int priority)
{
    static const auto start = next<void (*)(void *, void *, int)>("_ZN11QThreadPool5startEP9QRunnablei");
    record("post", "QThreadPool::start(QRunnable*,int)");
    start(pool, work, priority);
}

bool poolTryStart(void *pool, void *work)
{
    static const auto tryStart = next<bool (*)(void *, void *)>("_ZN11QThreadPool8tryStartEP9QRunnable");
    record("post", "QThreadPool::tryStart(QRunnable*)");
    return tryStart(pool, work);
}

void poolStartReserved(void *pool, void *work)
{
    static const auto start = next<void (*)(void *, void *)>("_ZN11QThreadPool21startOnReservedThreadEP9QRunnable");
    record("post", "QThreadPool::startOnReservedThread(QRunnable*)");
    start(pool, work);
}

void poolStartFunction(void *pool, void *work, int priority)
{
    static const auto start = next<void (*)(void *, void *, int)>("_ZN11QThreadPool5startESt8functionIFvvEEi");
    record("post", "QThreadPool::start(std::function<void()>,int)");
    start(pool, work, priority);
}

bool poolTryStartFunction(void *pool, void *work)
{
    static const auto tryStart = next<bool (*)(void *, void *)>("_ZN11QThreadPool8tryStartESt8functionIFvvEE");
    record("post", "QThreadPool::tryStart(std::function<void()>)");
    return tryStart(pool, work);
}
