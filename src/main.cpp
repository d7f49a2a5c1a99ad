// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/display.h"
#include "app/session.h"
#include "app/start.h"
#include "app/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    app::session::prepare();
    app::display::choose();
    QApplication application(argc, argv);
    app::display::connected();
    app::session::holdToolkitThreads();
    app::startup::afterApplication();
    app::start();
}
