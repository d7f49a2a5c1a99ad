// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QMarginsF>

#include <optional>

class QScreen;
class QWindow;

// What the window manager says of the frames it puts around top-level windows,
// in the toolkit's device-independent pixels. On X11 the window manager's own
// word is taken, never the toolkit's reading of the window tree, which can catch
// a frame half made; elsewhere the toolkit knows a window's frame once the
// window exists, and nothing is known before.
namespace windowframe {

// The frame around a window that the window manager has taken on, as it
// published it; nothing while the window has no frame yet.
[[nodiscard]] std::optional<QMarginsF> around(const QWindow &window);

// The frame that the window manager will put around a new top-level window on
// that screen, asked of it with a window that is never shown; nothing when it
// does not answer at once.
[[nodiscard]] std::optional<QMarginsF> forNewWindow(const QScreen &screen);

} // namespace windowframe
