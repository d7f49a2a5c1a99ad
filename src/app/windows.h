// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

class Form1;
class form3;
class Form2;

namespace app {

// The window references: each yields the single instance of its window,
// making it (not shown) on first use, with what it uses of the others, and
// keeping it until the application object goes.
::Form1 &Form1();
::form3 &form3();
::Form2 &Form2();

// Readies the references' own storage before any window is made, so that what
// is registered to run at exit after this runs before the windows go.
void reserveWindows();

// Shows the main window maximized, making it so where it was not made yet.
::Form1 &showMainWindow();

} // namespace app
