// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// The program's accessibility, for the code that sets it up or uses all of
// it: what its controls tell assistive tools (accessiblecontrols.h and
// accessibletext.h), what its windows announce (announcements.h), the modal
// rule that assistive tools are held to (modality.h) and the guard on the
// accessibility bus (busguard.h). A control that only announces includes
// announcements.h alone.
#include "controls/accessibletext.h"
#include "controls/announcements.h"
#include "controls/modality.h"

namespace accessibility {

// Tells screen readers what the program's own kinds of widget are and what
// they can do: each window a window named by its caption, each picture
// control a picture with its gestures, each push button a button. Left to the
// toolkit, the first two would be anonymous fillers, a picture could not be
// clicked by an assistive tool, and a button could be pressed behind a modal
// box.
void install();

} // namespace accessibility
