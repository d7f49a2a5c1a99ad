// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QMarginsF>
#include <QObject>
#include <QPoint>
#include <QWindow>

#include <memory>
#include <optional>

// What the window manager says of the frames it puts around top-level windows,
// in the toolkit's device-independent pixels. On X11 the window manager's own
// word is taken, never the toolkit's reading of the window tree, which can catch
// a frame half made; elsewhere the toolkit knows a window's frame once the
// window exists, and nothing is known before.
namespace windowframe {

// The frame around a window that the window manager has taken on, as it
// published it, or as the window tree shows it where the window manager
// publishes no frames (pekwm); nothing while the window has no frame yet.
[[nodiscard]] std::optional<QMarginsF> around(const QWindow &window);

// Whether frames are read from the window tree, the window manager
// publishing none of its own.
[[nodiscard]] bool readFromTree();

// Where the window's client area stands on the screen, as the window system
// has it now; nothing while the window has no native window.
[[nodiscard]] std::optional<QPoint> clientCorner(const QWindow &window);

// Whether the window manager places a re-mapped window anew rather than where
// it stood when it was unmapped: weston's for XWayland moves it by its frame's
// shadow each time, and tells the program nothing of it.
[[nodiscard]] bool placesRemappedWindowsAnew();

// Listens for the window manager's word on frames as it comes, never waiting
// for it: on X11 it asks once, with a window that is never shown, which frame
// a new top-level window will get, and reports every frame the window manager
// publishes on a window of the program, or, where it publishes none, every
// window of the program that it has framed and mapped.
class Watch : public QObject
{
    Q_OBJECT

public:
    explicit Watch(QObject *parent = nullptr);
    ~Watch() override;
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

    // The frame that the window manager said it will give a new top-level
    // window; nothing until it has answered, or when it does not answer.
    [[nodiscard]] std::optional<QMarginsF> forNewWindow() const;

signals:
    // The window manager published the frame around that native window of
    // the program's, or changed it.
    void framed(WId window);

private:
    struct Native;
    std::unique_ptr<Native> m_native;
};

} // namespace windowframe
