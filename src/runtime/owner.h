// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

class QWidget;

namespace runtime {

// Tells the window manager that a shown top-level window belongs to owner, as
// a box belongs to its window, so that it keeps the window above owner and
// raises both together; a null owner takes that back. Only X11 window
// managers are told: elsewhere windows keep what the toolkit gave them.
void setOwner(QWidget &window, const QWidget *owner);

} // namespace runtime
