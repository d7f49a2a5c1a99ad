// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

#include <cstddef>

class QScreen;

// What the viewer does where the system lets it have little memory or few
// threads: it takes little for its threads, and where the toolkit cannot have
// a thread or memory it needs at start, which would leave it waiting for ever
// or aborting, the viewer ends with one line that names the cause.
namespace app::limits {

// Threads take little address space: every thread allocates from one heap
// (each would otherwise reserve a heap of 64 MiB of its own), and a thread the
// toolkit makes without a stack size of its own (its window system's event
// reader, its bus connection) gets a small stack rather than the 8 MiB that the
// stack limit gives. Call it first of all.
void keepThreadsSmall();

// Where the limit on open files (ulimit -n) leaves the viewer fewer than it
// needs at once beside those it was handed, raises it as far as the system lets
// it; where that is still too few, ends the program with status 1 and one line
// on stderr that says so. Short of them, the toolkit's window system waits for
// ever or loses its connection in the middle of an action. Call it before the
// application object is made.
void requireOpenFiles();

// From here until startDone(), a thread that the toolkit cannot make ends the
// program with status 1 and one line on stderr naming the cause (too little
// memory, or the limit on the user's processes): the toolkit would wait for
// that thread for ever. Running out of memory anywhere the program does not
// catch it ends it with one line that says so, rather than an abort. Call it
// before the application object is made.
void watchStart();

// Takes a message of the toolkit as watchStart() watches them, for a handler
// that stands in front of the one it installed.
void watch(const QString &message);

// The start is over: a thread the toolkit cannot make no longer ends the
// program here.
void startDone();

// Holds the toolkit's thread pool, which its painting and smooth scaling split
// large work over and wait for, to one thread that lives as long as the
// program, on a small stack, and makes that thread now: no later paint needs
// a thread to be made, which may fail when memory is short and would leave the
// paint waiting for ever. Call it once the application object exists.
void holdToolkitThreads();

// Ends the program with status 1 and one line on stderr that says so, where
// the memory that the first paint of a window maximized on the screen needs
// cannot be had: the toolkit would paint without a picture of the window to
// paint into, and crash. Call it before the window is shown.
void requireRoomToPaint(const QScreen *screen);

// What start-up asks for at a time: as much as a thread's stack or a library.
inline constexpr std::size_t FewMegabytes = std::size_t{8} * 1024 * 1024;

// Whether memory has run out: that much can no longer be had.
[[nodiscard]] bool memoryShort(std::size_t bytes = FewMegabytes);

// Ends the program with status 1 and the line on stderr, at once.
[[noreturn]] void stop(const char *line);

// The line that names why a thread could not be made.
[[nodiscard]] QString threadRefused();

} // namespace app::limits
