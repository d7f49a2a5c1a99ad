// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/limits.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <new>

// Windows and macOS: the system's own choices of heaps and stacks stand.
namespace app::limits {

void keepThreadsSmall()
{
}

void requireOpenFiles()
{
}

bool memoryShort(std::size_t bytes)
{
    return !std::unique_ptr<char[]>(new (std::nothrow) char[bytes]);
}

QString threadRefused()
{
    return QStringLiteral("cannot start the viewer: there is not enough memory to start a thread");
}

} // namespace app::limits
