// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QMarginsF>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSizeF>

#include <optional>

class QScreen;
class QWidget;

// Where the program's top-level windows go: a centred window's frame, title
// bar included, in the middle of the screen the user works on, by the frame
// the window manager gives it, learned from the window manager's own word as
// it comes and never waited for.
namespace placement {

// Where a frame of that size stands centred in the area; one larger than the
// area keeps its title bar inside it, its top-left corner first.
[[nodiscard]] QPoint centred(const QRect &area, QSizeF frame);

// Starts listening for the window manager's word on frames, so that the
// answers are in before the first centred window is placed. Any window may
// call it as it is built; the first call starts it.
void watchFrames();

// Centres one top-level window, the one it is made for (and a child of), each
// time the window is placed afresh. It learns the frame of its window every
// time the window manager frames it; a window is placed by its own frame when
// it has had one, else by the last one that any centred window got, else by
// the one the window manager said it will give, else by the frame of the
// window the user works in. Placed by a frame other than the one it gets, the
// window is put right once, as soon as it is framed.
class Centring : public QObject
{
    Q_OBJECT

public:
    explicit Centring(QWidget &window);

    // Places the window before it is shown afresh (new, or closed with its
    // close box): the window manager takes the place with the window. A
    // window that is only hidden is not placed again, and comes back where
    // it was.
    void place();
    // Before a hidden window is shown again: where the window manager would
    // not map it back where it stood, the window is made anew there, so that
    // it is placed as a new window is, by its frame's corner. The corner is
    // the one the window manager was seen to take for a new window's, which
    // need not be the one of the frame it publishes: weston 13 leaves the
    // frame's shadow out of it.
    void comeBack();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void learnFrame();
    [[nodiscard]] QScreen *workScreen() const;
    [[nodiscard]] std::optional<QMarginsF> frameOfWorkWindow() const;

    QWidget &m_window;
    // The frame the window manager last put around this window.
    std::optional<QMarginsF> m_frame;
    // The frame the window was last placed by, and where its frame was to
    // stand, until it is framed.
    std::optional<QMarginsF> m_placedBy;
    std::optional<QPoint> m_askedCorner;
    // Where the window, made anew, was asked for, until it is seen placed.
    std::optional<QPoint> m_asked;
};

} // namespace placement
