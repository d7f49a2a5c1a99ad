// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// The window references and what goes with them, which the frame declares and
// the application's top layer defines (src/app/start.cpp). The link checks of
// the frame and of the windows stand these in, and only these, so that every
// other call of theirs must be defined in their own layer or one below it. The
// checks never run them.

#include "frame/application.h"

#include <cstdlib>

namespace app {

::Form1 &Form1()
{
    std::abort();
}

::form3 &form3()
{
    std::abort();
}

::Form2 &Form2()
{
    std::abort();
}

QWidget *mainWindow()
{
    std::abort();
}

void show(::form3 & /*dialog*/)
{
    std::abort();
}

} // namespace app
