// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/session.h"

#include <QThreadPool>

namespace app::session {

void holdToolkitThreads()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    // The toolkit's pool always makes at least one thread, whatever its limit
    // (there is no running its work on the calling thread); the work it is
    // handed is pixel loops, which need little stack.
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
    pool->setStackSize(256 * 1024);
}

} // namespace app::session
