// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/form.h"

#include "controls/placement.h"

#include <QCloseEvent>
#include <QMetaObject>
#include <QWindow>

#include <utility>

namespace {

[[nodiscard]] bool isNormal(const QWidget &window)
{
    return !(window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

} // namespace

Form::Form(const QString &caption, TwipsSize clientSize, Placement placement)
    : m_clientSize(clientSize)
    , m_centring(placement == Placement::CentreScreen ? new placement::Centring(*this) : nullptr)
{
    // The window manager's word on frames is in before the first centred
    // window needs it.
    placement::watchFrames();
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
    if (m_centring)
        m_centring->place();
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
    } else if (m_centring) {
        m_centring->comeBack();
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
}

void Form::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_openingMaximized = false;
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
