// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// What the viewer takes from the desktop session it is started in, set so that
// the toolkit neither writes nor starts anything on its behalf.
namespace app::session {

// Where the session names no runtime folder (XDG_RUNTIME_DIR), names one of
// the user's own that only the user may enter, if there is one: the toolkit
// asks for it at every start and would otherwise make one in the temporary
// folder and say so. Where no session bus is named or at its usual place, the
// bus is left out, so that the toolkit's accessibility and desktop links do
// not start a bus daemon of their own that outlives the viewer; a bus that is
// there is used as before. All threads share one heap, so that the toolkit's
// helper threads take no address space of their own for it. Call it before
// the application object is made.
void prepare();

// Holds the toolkit's thread pool, which its painting and smooth scaling split
// large work over and wait for, to one thread that lives as long as the
// program, on a small stack: once it runs, no later paint needs a thread to be
// made, which may fail when memory is short and would leave the paint waiting
// for ever. Call it once the application object exists.
void holdToolkitThreads();

} // namespace app::session
