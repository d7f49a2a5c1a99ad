// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/session.h"

// Windows and macOS have no runtime folder or session bus for the toolkit to
// make or start.
namespace app::session {

void nameRuntimeFolder()
{
}

void toolkitStarted()
{
}

void leaveOutAbsentBus()
{
}

} // namespace app::session
