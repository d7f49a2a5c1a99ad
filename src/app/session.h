// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// What the viewer takes from the desktop session it is started in, set so that
// the toolkit neither writes nor starts anything on its behalf.
namespace app::session {

// The toolkit looks into the runtime folder (XDG_RUNTIME_DIR) at every start,
// and where that names no folder that only the user may enter, it makes one in
// the temporary folder and says so; it makes the one named where that is
// missing. So a missing folder is not named, and where the session names none,
// the user's own runtime folder in /run/user or else the home folder is named,
// if only the user may enter it. Where none of them will do, the toolkit finds
// nothing to look into: while it starts, its temporary folder is one in which
// nothing can be made, and its lines about the runtime folder are not shown.
// Call it before the application object is made, and toolkitStarted() once it
// exists.
void nameRuntimeFolder();

// Gives the toolkit the temporary folder of the session back.
void toolkitStarted();

// Where no session bus is named (DBUS_SESSION_BUS_ADDRESS) or at its usual
// place in the runtime folder, the bus is left out, so that the toolkit's
// accessibility and desktop links do not start a bus daemon of their own that
// outlives the viewer; a bus that is there is used as before. Call it after
// nameRuntimeFolder(), before the application object is made.
void leaveOutAbsentBus();

} // namespace app::session
