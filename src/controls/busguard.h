// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

namespace accessibility {

// Puts the program's guard in front of the toolkit's objects on the
// accessibility bus, where assistive tools reach them: at once if the
// toolkit is on the bus already, else as soon as it joins. Where the toolkit
// speaks to no bus, nothing is done.
void watchBus();

} // namespace accessibility
