// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

class QAccessibleInterface;
class QString;
class QWidget;

namespace accessibility {

// What assistive tools learn of one of the program's controls and what they
// can do with it, asked by the name of the widget's class or of one of its
// bases: each window a window named by its caption, each picture control a
// picture with its gestures, each push button a button, each text box an
// editable text, each message box an alert and its row of buttons a panel.
// Null for any other class, which the toolkit answers for.
[[nodiscard]] QAccessibleInterface *accessibleControl(const QString &className, QWidget *widget);

} // namespace accessibility
