// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "runtime/processend.h"

#include <cstdlib>

#include <windows.h>

// On Windows _Exit still has every DLL run its detach code, Qt's static
// destructors among them, after the other threads were stopped wherever they
// were; that can wait for ever on a lock one of them held. TerminateProcess
// runs nothing.
namespace runtime {

void endProcess(int exitStatus)
{
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitStatus));
    std::_Exit(exitStatus);
}

} // namespace runtime
