#include "controls/form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>

namespace {

// The frame that the window manager put around the last window it framed. A
// window shown for the first time has no frame yet, and this is the best guess
// of the one it will get.
QMargins &lastFrameSeen()
{
    static QMargins margins;
    return margins;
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
    resize(twips::toPixels(m_clientSize));
    if (m_placement == Placement::CentreScreen)
        placeAtCentre();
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
    if (!isVisible() && m_hiddenGeometry.isValid())
        setGeometry(m_hiddenGeometry);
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
    m_hiddenGeometry = QRect();
    emit closed();
}

void Form::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    centreOnceFramed();
}

void Form::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    centreOnceFramed();
}

void Form::centreOnceFramed()
{
    if (!m_centringOnFrame || !isVisible())
        return;
    const QMargins frame = frameMargins();
    if (frame.isNull())
        return;
    // The window system has framed the window, on showing it or when the
    // window manager took it on: centre the whole window, frame included, now
    // that the frame's size is known.
    m_centringOnFrame = false;
    lastFrameSeen() = frame;
    placeAtCentre();
}

void Form::hideEvent(QHideEvent *event)
{
    // A window closed with its close box is built and centred anew instead.
    if (m_loaded && !event->spontaneous())
        m_hiddenGeometry = geometry();
    m_centringOnFrame = false;
    QWidget::hideEvent(event);
}

QMargins Form::frameMargins() const
{
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void Form::placeAtCentre()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QMargins frame = frameMargins();
    // A window that has never been framed waits for its frame and is centred
    // again once it has one.
    m_centringOnFrame = frame.isNull();
    if (frame.isNull())
        frame = lastFrameSeen();

    const QRect area = screen->availableGeometry();
    const QSize outer = size().grownBy(frame);
    // move() places the frame's top-left corner.
    move(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
}
