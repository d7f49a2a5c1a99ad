// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

namespace app {

// Shows the main window maximized and runs the event loop. It does not return:
// the application ends through endApplication.
[[noreturn]] void start();

} // namespace app
