// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

class QWidget;

namespace accessibility {

// Whether an application-modal window other than the widget's own keeps the
// user's input from it. Assistive tools are refused what a click is refused.
[[nodiscard]] bool blockedByModalWindow(const QWidget *widget);

} // namespace accessibility
