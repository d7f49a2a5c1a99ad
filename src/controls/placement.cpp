// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/placement.h"

#include "controls/windowframe.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace placement {

namespace {

// What the program has heard from the window manager in this run: its
// answer for a new window, and the frame it last put around a centred one.
class Learned : public QObject
{
public:
    explicit Learned(QObject *parent)
        : QObject(parent)
        , watch(this)
    {
    }

    windowframe::Watch watch;
    std::optional<QMarginsF> lastFrame;
    // Whether the window manager puts a new window's client area where its
    // frame was asked for (pekwm does), so that a window is asked for the
    // client area's corner instead.
    bool takesFrameCornerForClient = false;
    // How far from the place asked for a new window the window manager put
    // its client area.
    std::optional<QPoint> newWindowOffset;
};

Learned &learned()
{
    // Owned by the application, so that it goes with the window system's
    // connection, and a test's next application starts afresh.
    static QPointer<Learned> instance;
    if (!instance)
        instance = new Learned(QCoreApplication::instance());
    return *instance;
}

[[nodiscard]] bool isNormal(const QWidget &window)
{
    return !(window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

// A window the user works in: a plain top-level window that is not centred
// (the main window), as opposed to the centred ones and the message boxes.
[[nodiscard]] bool isWorkWindow(const QWidget &window)
{
    return window.isVisible() && window.windowType() == Qt::Window
           && !window.findChild<Centring *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

QPoint centred(const QRect &area, QSizeF frame)
{
    return {std::max(area.left(), area.left() + qRound((area.width() - frame.width()) / 2)),
            std::max(area.top(), area.top() + qRound((area.height() - frame.height()) / 2))};
}

void watchFrames()
{
    learned();
}

Centring::Centring(QWidget &window)
    : QObject(&window)
    , m_window(window)
{
    window.installEventFilter(this);
    connect(&learned().watch, &windowframe::Watch::framed, this, [this](WId native) {
        if (native == m_window.internalWinId())
            learnFrame();
    });
}

bool Centring::eventFilter(QObject *watched, QEvent *event)
{
    // The toolkit's own reading of the frame (off X11) is current once the
    // window is on the screen, moved or activated. The show event comes
    // before the native window is shown, so the frame is read after it.
    if (watched == &m_window) {
        if (event->type() == QEvent::Show)
            QMetaObject::invokeMethod(this, &Centring::learnFrame, Qt::QueuedConnection);
        else if (event->type() == QEvent::Move || event->type() == QEvent::ActivationChange)
            learnFrame();
    }
    return QObject::eventFilter(watched, event);
}

// The screen the user works on: the main window's, or, while no main window
// is shown, the one under the pointer.
QScreen *Centring::workScreen() const
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows)
        if (window != &m_window && isWorkWindow(*window) && window->screen())
            return window->screen();
    if (QScreen *pointed = QGuiApplication::screenAt(QCursor::pos()))
        return pointed;
    return QGuiApplication::primaryScreen();
}

std::optional<QMarginsF> Centring::frameOfWorkWindow() const
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows)
        if (window != &m_window && isWorkWindow(*window) && window->windowHandle())
            if (std::optional<QMarginsF> frame = windowframe::around(*window->windowHandle()))
                return frame;
    return std::nullopt;
}

void Centring::place()
{
    QScreen *screen = workScreen();
    if (!screen)
        return;
    Learned &heard = learned();
    std::optional<QMarginsF> frame = m_frame;
    if (!frame)
        frame = heard.lastFrame;
    if (!frame)
        frame = heard.watch.forNewWindow();
    if (!frame)
        frame = frameOfWorkWindow();
    m_placedBy = frame.value_or(QMarginsF());

    const QPoint at = centred(screen->availableGeometry(), QSizeF(m_window.size()).grownBy(*m_placedBy));
    m_askedCorner = at;
    // A window closed with its close box is made anew (closing has already
    // taken its native window) and placed as a new one is, its old frame
    // forgotten. The toolkit would otherwise turn the frame's corner into the
    // client area's by the frame the window last had and ask for that place
    // with static gravity, which wmaker takes for the frame's corner and fvwm3
    // shifts by 9 pixels; a new window's frame is asked for by its corner
    // (north-west gravity), which every window manager tried honours.
    if (QWindow *native = m_window.windowHandle(); native && native->handle() && !m_window.isVisible())
        native->destroy();
    qt_qwidget_data(&m_window)->fstrut_dirty = true;
    m_window.setScreen(screen);
    // Before the window exists, move() places the frame's top-left corner.
    m_asked = heard.takesFrameCornerForClient ? at + QPoint(qRound(m_placedBy->left()), qRound(m_placedBy->top())) : at;
    m_window.move(*m_asked);
}

void Centring::comeBack()
{
    QWindow *native = m_window.windowHandle();
    if (m_window.isVisible() || !native || !native->handle() || !windowframe::placesRemappedWindowsAnew())
        return;
    // The frame's corner where the window manager had it, by the toolkit's
    // reading of the frame the window had.
    const std::optional<QPoint> offset = learned().newWindowOffset;
    const QPoint corner = offset ? m_window.geometry().topLeft() - *offset : m_window.frameGeometry().topLeft();
    native->destroy();
    qt_qwidget_data(&m_window)->fstrut_dirty = true;
    m_window.move(corner);
    m_asked = corner;
}

// Once the window manager has framed the window, its frame is kept for the
// window's next placing and every other centred window's; a window placed by
// a frame of another size moves, once, to where it would have stood.
void Centring::learnFrame()
{
    // The window passes through states of its own (not yet shown, maximized)
    // whose frames say nothing of its normal one.
    QWindow *native = m_window.windowHandle();
    if (!m_window.isVisible() || !native || !native->isVisible() || !isNormal(m_window))
        return;
    // A window manager may publish an empty frame before it adds the title
    // bar (awesome does): the frame it ends with comes later.
    const std::optional<QMarginsF> frame = windowframe::around(*native);
    if (!frame || frame->isNull())
        return;
    // Until the window manager has placed the window, the toolkit reads the
    // place it asked for, or the client area's place within the frame.
    const QPoint at = m_window.geometry().topLeft();
    if (m_asked && at != *m_asked && at != QPoint(qRound(frame->left()), qRound(frame->top())))
        learned().newWindowOffset = at - *std::exchange(m_asked, std::nullopt);
    m_frame = frame;
    learned().lastFrame = frame;
    if (!m_placedBy)
        return;
    const QSizeF client(m_window.size());
    const QMarginsF placedBy = *std::exchange(m_placedBy, std::nullopt);
    const std::optional<QPoint> asked = std::exchange(m_askedCorner, std::nullopt);
    // The client area standing where its frame was asked for tells a window
    // manager that takes the corner asked for a new window for the client
    // area's; it moves a window that is already framed by its frame's corner.
    // Only one that publishes no frames is judged so: one that publishes its
    // frame late (awesome) shows its client area where it is not yet put.
    const std::optional<QPoint> clientAt = windowframe::clientCorner(*native);
    const bool shifted = windowframe::readFromTree() && asked && clientAt && (frame->left() >= 1 || frame->top() >= 1)
                         && (*clientAt - *asked).manhattanLength() <= 1;
    if (shifted)
        learned().takesFrameCornerForClient = true;
    if ((client.grownBy(placedBy) == client.grownBy(*frame) && !shifted) || !m_window.screen())
        return;
    native->setFramePosition(centred(m_window.screen()->availableGeometry(), client.grownBy(*frame)));
}

} // namespace placement
