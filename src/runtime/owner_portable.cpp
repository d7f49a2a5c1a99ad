// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "runtime/owner.h"

namespace runtime {

void setOwner(QWidget & /*window*/, const QWidget * /*owner*/)
{
}

} // namespace runtime
