// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>

// The window system the program shows its windows on, chosen and reached
// before anything else, so that a desktop without one gets a plain answer.
namespace app::display {

// The platform plugin list to use, from the environment as the user left it;
// empty keeps the toolkit's own choice. Where an X server is named (DISPLAY)
// and the user chose no platform (QT_QPA_PLATFORM), X11 comes first, through
// XWayland on a Wayland desktop: only there do windows get the places they ask
// for. Native Wayland follows as the fallback where a compositor's socket is
// there too, and is the toolkit's own choice where no X server is named.
[[nodiscard]] QByteArray platformFor(const QByteArray &chosen, const QByteArray &x11Display, bool waylandThere);

// Whether the compositor that WAYLAND_DISPLAY names has its socket where the
// Wayland library looks for it.
[[nodiscard]] bool waylandThere(const QByteArray &waylandDisplay, const QByteArray &runtimeFolder);

// Sets the platform (where X11 and Wayland are to choose from) and holds the
// toolkit's messages while it connects. If it
// cannot connect, the program ends there with status 1 and one line on
// stderr, "cannot connect to the display ...". Call it before the
// application object is made.
void choose();

// Hands the messages held while connecting on to the usual output. A screen
// with too few colours for the toolkit to paint on ends the program there, with
// status 1 and one line on stderr that says so. Call it once the application
// object exists.
void connected();

} // namespace app::display
