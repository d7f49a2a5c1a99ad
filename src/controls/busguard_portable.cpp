// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/busguard.h"

namespace accessibility {

// The toolkit speaks to no accessibility bus here, so there is nothing to
// guard: the modal rule holds through the accessible interfaces alone.
void watchBus()
{
}

} // namespace accessibility
