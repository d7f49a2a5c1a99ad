// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

namespace runtime {

// Ends the process at once with the status: the system takes its windows with
// it, and nothing of the program, its libraries or the toolkit is torn down.
[[noreturn]] void endProcess(int exitStatus);

} // namespace runtime
