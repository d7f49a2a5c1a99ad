// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "frame/owner.h"

namespace app {

void setOwner(QWidget & /*window*/, const QWidget * /*owner*/)
{
}

} // namespace app
