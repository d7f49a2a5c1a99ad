// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "runtime/processend.h"

#include <cstdlib>

namespace runtime {

void endProcess(int exitStatus)
{
    std::_Exit(exitStatus);
}

} // namespace runtime
