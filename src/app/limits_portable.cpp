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

bool memoryShort()
{
    constexpr std::size_t FewMegabytes = std::size_t{8} * 1024 * 1024;
    return !std::unique_ptr<char[]>(new (std::nothrow) char[FewMegabytes]);
}

QString threadRefused()
{
    return QStringLiteral("cannot start the viewer: there is not enough memory to start a thread");
}

} // namespace app::limits
