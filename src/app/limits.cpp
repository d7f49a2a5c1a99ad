// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/limits.h"

#include <QScreen>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace app::limits {

namespace {

// Read from the toolkit's threads too, whose messages come here as well.
std::atomic<bool> &starting()
{
    static std::atomic<bool> flag = false;
    return flag;
}

QtMessageHandler &previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

std::terminate_handler &previousTerminate()
{
    static std::terminate_handler handler = nullptr;
    return handler;
}

// The toolkit reports a thread it could not make in these words, and goes on
// to wait for what that thread was to do.
constexpr char ThreadRefused[] = "QThread::start: Thread creation error";

void watchThreads(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    watch(text);
    previousHandler()(type, context, text);
}

// What the program does not catch reaches here; running out of memory is
// named in words that allocate nothing.
[[noreturn]] void onTerminate()
{
    if (const std::exception_ptr failure = std::current_exception()) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::bad_alloc &) {
            stop(starting() ? "cannot start the viewer: there is not enough memory"
                            : "the viewer stopped: there is not enough memory");
        } catch (...) {
        }
    }
    if (previousTerminate())
        previousTerminate()();
    std::abort();
}

} // namespace

void stop(const char *line)
{
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

void watchStart()
{
    starting() = true;
    previousHandler() = qInstallMessageHandler(watchThreads);
    previousTerminate() = std::set_terminate(onTerminate);
}

void watch(const QString &message)
{
    if (starting() && message.startsWith(QLatin1String(ThreadRefused)))
        stop(qPrintable(threadRefused()));
}

void startDone()
{
    starting() = false;
}

void requireRoomToPaint(const QScreen *screen)
{
    if (!screen)
        return;
    // The window is painted into a picture as large as it is on the screen,
    // maximized the whole screen, four bytes a pixel.
    const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
    const std::size_t picture = std::size_t(pixels.width()) * std::size_t(pixels.height()) * 4;
    if (memoryShort(picture + FewMegabytes))
        stop("cannot start the viewer: there is not enough memory to paint its window");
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
    pool->start([] {});
}

} // namespace app::limits
