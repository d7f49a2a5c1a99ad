// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/display.h"
#include "app/limits.h"
#include "app/session.h"
#include "app/start.h"
#include "app/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Whatever is to affect QApplication's start must run before its constructor, which reads the
    // environment and loads the platform plugin.
    app::limits::keepThreadsSmall();
    app::limits::watchStart();
    app::limits::requireOpenFiles();
    app::session::nameRuntimeFolder();
    app::session::leaveOutAbsentBus();
    app::display::choose();
    QApplication application(argc, argv);
    app::display::connected();
    app::session::toolkitStarted();
    app::limits::holdToolkitThreads();
    app::startup::afterApplication();
    // With no return statement after it, coming back from here gives exit status 0.
    app::start();
}
