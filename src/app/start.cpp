// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/start.h"

#include "app/limits.h"
#include "app/windows.h"

#include "controls/accessibility.h"
#include "runtime/application.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace app {

namespace {

// The toolkit ends the process itself with exit() when it loses the window
// system (the X server went away), with a line that says so. The process
// ends here, first of all that exit() runs: the static destructors would
// take down windows that have no window system left under them.
void endWithTheWindowSystem()
{
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

void start()
{
    // Run before every destructor of a window reference: those come first
    // into being.
    reserveWindows();
    std::atexit(endWithTheWindowSystem);
    accessibility::install();
    // Set aside only once the toolkit has made what it makes at start, and
    // before the window shows: its first paint must find room beside it.
    runtime::keepMemoryAside();
    limits::requireRoomToPaint(QApplication::primaryScreen());
    showMainWindow();
    limits::startDone();
    runtime::endApplication(QApplication::exec());
}

} // namespace app
