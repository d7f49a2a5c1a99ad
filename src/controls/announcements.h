// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

class QAccessibleInterface;
class QObject;
class QString;
class QWidget;

namespace accessibility {

// Tells screen readers of a change they would not learn of otherwise: the
// text is spoken as a notification of the source's window. What several
// controls announce while one action runs is told at once, in order, once
// the action is over and the window is active; a control that announces
// again before then replaces what it said before.
void announce(QWidget *source, const QString &text);

// The notification through which a window announces, as assistive tools see
// it, where the object is the one that holds a window's announcements; null
// for any other object.
[[nodiscard]] QAccessibleInterface *accessibleAnnouncement(QObject *object);

} // namespace accessibility
