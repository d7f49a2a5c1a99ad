// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// The start-up's own order of work, chosen for the main window's first frame;
// docs/performance.md has what each step saves and how it was measured.
namespace app::startup {

// Names the application to the desktop, so that its windows go with the menu
// entry, and sets the window icon once the first frame is painted: looking the
// icon up in the theme would otherwise come before the window is even built.
// Call it once the application object exists. Everything runs on the one
// thread the program has.
void afterApplication();

} // namespace app::startup
