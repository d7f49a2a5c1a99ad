// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/form.h"

#include "controls/windowframe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QMetaObject>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

// The frame that the window manager put around a window of ours that is
// neither maximized nor minimized, once seen: the one every later window gets.
std::optional<QMarginsF> &frameSeen()
{
    static std::optional<QMarginsF> margins;
    return margins;
}

// Where a frame of that size stands centred in the area; one larger than the
// area keeps its title bar inside it, its top-left corner first.
[[nodiscard]] QPoint centred(const QRect &area, QSizeF frame)
{
    return {std::max(area.left(), area.left() + qRound((area.width() - frame.width()) / 2)),
            std::max(area.top(), area.top() + qRound((area.height() - frame.height()) / 2))};
}

[[nodiscard]] bool isNormal(const QWidget &window)
{
    return !(window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

} // namespace

Form::Form(const QString &caption, TwipsSize clientSize, Placement placement)
    : m_clientSize(clientSize)
    , m_placement(placement)
{
    setWindowTitle(caption);
    // The window's ground is the system's button face colour.
    QPalette ground = palette();
    ground.setColor(QPalette::Window, ground.color(QPalette::Button));
    setPalette(ground);
}

void Form::load(Opening opening)
{
    m_normalSize = twips::toPixels(m_clientSize);
    resize(m_normalSize);
    if (m_placement == Placement::CentreScreen)
        placeAtCentre();
    m_openingMaximized = opening == Opening::Maximized;
    if (opening == Opening::Maximized)
        showMaximized();
    createControls();
    m_loaded = true;
}

void Form::showForm()
{
    if (!m_loaded) {
        setWindowState(Qt::WindowNoState);
        load();
    }
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // A hidden window keeps the place that the window manager gave it: it is
    // shown again as it is, and the window manager maps it where it was.
    show();
    raise();
    activateWindow();
}

void Form::closeEvent(QCloseEvent *event)
{
    event->accept();
    // The window and everything it showed are gone; the next showForm() starts
    // from the initial settings again.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    m_loaded = false;
    emit closed();
}

void Form::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // At a scale factor Qt 6.4 hands the window manager a window's unset base
    // size, (-1, -1), scaled to a negative one; fluxbox reads it unsigned and
    // makes a window without a minimum size 65534 pixels square. The base size
    // is made zero, its meaning, before the window is mapped.
    if (QWindow *window = windowHandle(); window && !window->baseSize().isValid())
        window->setBaseSize(QSize(0, 0));
    checkFrame();
}

void Form::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    checkFrame();
}

void Form::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        checkFrame();
        if (isActiveWindow())
            m_openingMaximized = false;
    }
    if (event->type() != QEvent::WindowStateChange || !isNormal(*this))
        return;
    const Qt::WindowStates before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
    if (!(before & Qt::WindowMaximized))
        return;
    // A window manager may drop the maximized state that a window is mapped
    // with (mutter 48 does when it is slow to frame it): it is asked again.
    if (std::exchange(m_openingMaximized, false)) {
        QMetaObject::invokeMethod(this, &QWidget::showMaximized, Qt::QueuedConnection);
        return;
    }
    // A window manager may give a window mapped maximized a normal size of
    // its own when it is restored (mutter 48 takes the title bar's height
    // off it): the window asks for its normal size back.
    m_restoring = true;
    if (size() != m_normalSize)
        resize(m_normalSize);
}

void Form::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!isVisible() || !isNormal(*this))
        return;
    if (m_restoring)
        m_restoring = size() != m_normalSize;
    else
        m_normalSize = size();
}

// The screen the user works on: the main window's, or, while no main window
// is shown, the one under the pointer.
QScreen *Form::workScreen() const
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        const auto *form = qobject_cast<const Form *>(window);
        if (form && form != this && form->m_placement == Placement::System && form->isVisible() && form->screen())
            return form->screen();
    }
    if (QScreen *pointed = QGuiApplication::screenAt(QCursor::pos()))
        return pointed;
    return QGuiApplication::primaryScreen();
}

// Places the window's frame, title bar included, in the middle of the screen's
// available area, before the window is mapped: the window manager takes the
// place with the window, and nothing moves it after it is shown.
void Form::placeAtCentre()
{
    QScreen *screen = workScreen();
    if (!screen)
        return;

    // The frame it will get: the one seen around a window of ours, else the
    // one the window manager says it will give, else the main window's.
    std::optional<QMarginsF> frame = frameSeen();
    m_guessedFrame.reset();
    // The window manager is asked once in a run: one that does not answer
    // (fluxbox) would make every window wait for it.
    // An empty frame is no answer: mutter 48, whose frames another program
    // draws, says so of the windows that it does frame.
    static bool asked = false;
    if (!frame && !std::exchange(asked, true)) {
        if (const std::optional<QMarginsF> said = windowframe::forNewWindow(*screen); said && !said->isNull())
            frameSeen() = frame = said;
    }
    if (!frame) {
        for (const QWidget *window : QApplication::topLevelWidgets())
            if (window != this && window->isVisible() && window->windowHandle() && qobject_cast<const Form *>(window))
                if ((frame = windowframe::around(*window->windowHandle())))
                    break;
        m_guessedFrame = frame.value_or(QMarginsF());
    }

    // A window closed with its close box is made anew, so that it is placed
    // as a new one is, by its frame.
    if (testAttribute(Qt::WA_WState_Created) && !isVisible())
        destroy();
    setScreen(screen);

    // Before the window exists, move() places the frame's top-left corner.
    move(centred(screen->availableGeometry(),
                 QSizeF(twips::toPixels(m_clientSize)).grownBy(frame.value_or(QMarginsF()))));
}

// Once the window manager has framed a window whose frame was only guessed,
// a frame of another size moves it, by its frame as the first place was given,
// to where it would have stood; the frame is kept for every later window.
void Form::checkFrame()
{
    // Only a centred window's frame is taken: the main window passes through
    // states of its own (maximized, or not yet) on its way to the screen.
    if (m_placement != Placement::CentreScreen || !isVisible() || !windowHandle() || !isNormal(*this))
        return;
    // A window manager may publish an empty frame before it adds the title
    // bar (awesome does): the frame it ends with comes later.
    const std::optional<QMarginsF> frame = windowframe::around(*windowHandle());
    if (!frame || frame->isNull())
        return;
    frameSeen() = frame;
    if (!m_guessedFrame)
        return;
    const QMarginsF guessed = *std::exchange(m_guessedFrame, std::nullopt);
    const QSizeF client(twips::toPixels(m_clientSize));
    if (client.grownBy(guessed) == client.grownBy(*frame) || !screen())
        return;
    windowHandle()->setFramePosition(centred(screen()->availableGeometry(), client.grownBy(*frame)));
}
