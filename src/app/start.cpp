// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/start.h"

#include "app/limits.h"

#include "controls/accessibility.h"
#include "frame/application.h"
#include "windows/main/form1.h"
#include "windows/results/form2.h"
#include "windows/selection/form3.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace app {

namespace {

template <class Window>
std::unique_ptr<Window> &slotOf()
{
    static std::unique_ptr<Window> slot = [] {
        // A widget must not outlive the application object.
        qAddPostRoutine([] { slotOf<Window>().reset(); });
        return std::unique_ptr<Window>();
    }();
    return slot;
}

// The single instance of a window class, made hidden on first use.
template <class Window>
Window &reference()
{
    std::unique_ptr<Window> &slot = slotOf<Window>();
    if (!slot)
        slot = std::make_unique<Window>();
    return *slot;
}

} // namespace

::Form1 &Form1()
{
    return reference<::Form1>();
}

::form3 &form3()
{
    return reference<::form3>();
}

::Form2 &Form2()
{
    return reference<::Form2>();
}

QWidget *mainWindow()
{
    return slotOf<::Form1>().get();
}

void show(::form3 &dialog)
{
    dialog.showForm();
}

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
    slotOf<::form3>();
    slotOf<::Form2>();
    slotOf<::Form1>();
    std::atexit(endWithTheWindowSystem);
    accessibility::install();
    std::unique_ptr<::Form1> &main = slotOf<::Form1>();
    if (main)
        main->showMaximized();
    else
        main = std::make_unique<::Form1>(Form::Opening::Maximized);
    // Set aside only now, so that the start has the memory to itself.
    keepMemoryAside();
    limits::requireRoomToPaint(*main);
    limits::startDone();
    endApplication(QApplication::exec());
}

} // namespace app
