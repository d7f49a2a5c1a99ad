/*
 * Builds a window's controls each time it loads and destroys them when it closes, so one object
 * can be shown again and again. showForm() calls load() only while m_loaded is false, the state
 * closeEvent() restores.
 */
#include "app/form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

Form::Form(const QString &caption, TwipsSize clientSize, Placement placement)
    : m_clientSize(clientSize)
    , m_placement(placement)
{
    setWindowTitle(caption);
}

void Form::load()
{
    createControls();
    // Must come before centring, since placeAtCentre() works from size().
    resize(twips::toPixels(m_clientSize));
    if (m_placement == Placement::CentreScreen)
        placeAtCentre();
    m_loaded = true;
    emit loaded();
}

void Form::showForm()
{
    if (!m_loaded) {
        setWindowState(Qt::WindowNoState);
        load();
    }
    // Clears only the minimised bit, so a maximised window stays maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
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

void Form::placeAtCentre()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect area(QPoint(), size());
    area.moveCenter(screen->availableGeometry().center());
    move(area.topLeft());
}
