// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// Where a top-level window stands on its screen, as a person sees it: its
// frame against the screen's available area, whatever size the screen is.

#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <cstdlib>

// "centred" when the frame's gaps to the left and right edges of the available
// area differ by a pixel at most, and so do those to the top and bottom edges
// (an odd difference leaves one over); otherwise the four gaps, to show.
[[nodiscard]] inline QString placeOnScreen(const QWidget &window)
{
    if (!window.screen())
        return QStringLiteral("on no screen");
    const QRect area = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (!frame.contains(window.geometry()) || frame == window.geometry())
        return QStringLiteral("unframed: frame %1,%2 %3x%4")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height());
    const int left = frame.left() - area.left();
    const int right = area.right() - frame.right();
    const int top = frame.top() - area.top();
    const int bottom = area.bottom() - frame.bottom();
    if (left >= 0 && top >= 0 && std::abs(left - right) <= 1 && std::abs(top - bottom) <= 1)
        return QStringLiteral("centred");
    return QStringLiteral("gaps left %1, top %2, right %3, bottom %4").arg(left).arg(top).arg(right).arg(bottom);
}
