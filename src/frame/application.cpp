// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "frame/application.h"

#include "frame/processend.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

namespace app {

namespace {

// Memory kept aside for the box that reports a failure: when memory has run
// out, giving it back makes the room that the box is built in.
constexpr std::size_t MemoryKeptAside = std::size_t{16} * 1024 * 1024;

std::unique_ptr<char[]> &keptAside()
{
    static std::unique_ptr<char[]> memory;
    return memory;
}

void giveBackMemoryKeptAside()
{
    keptAside().reset();
}

QPointer<QWidget> &theMainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// How wide a box must be for the window manager to draw its whole caption with
// the buttons beside it. The title bar's font is the desktop's: the platform
// theme names it where it knows it (GNOME, KDE); elsewhere it is taken as a
// bold face as high as the title bar of the main window leaves room for, since
// window managers draw their captions in a font larger than the programs'
// (icewm's is). The buttons and the window's icon are about as wide as the
// title bar is high.
int captionRoom(const QString &caption, const QWidget *main)
{
    const int titleBar = main ? main->geometry().top() - main->frameGeometry().top() : 0;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    if (font == QApplication::font()) {
        font.setBold(true);
        const int pixels = titleBar * 3 / 5;
        if (pixels > QFontInfo(font).pixelSize())
            font.setPixelSize(pixels);
    }
    const QFontMetrics metrics(font);
    const int buttons = std::max(titleBar, metrics.height());
    return metrics.horizontalAdvance(caption) + 5 * buttons;
}

// The window that the running handler showed or brought to the front last
// (not a message box), while it is still shown: a failure box stands in front
// of it, since the window manager raises a box's window with the box.
class WindowInFront : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::ZOrderChange) {
            auto *window = qobject_cast<QWidget *>(watched);
            if (window && window->isWindow() && !qobject_cast<QMessageBox *>(window))
                m_window = window;
        }
        return false;
    }
    [[nodiscard]] QWidget *window() const { return m_window && m_window->isVisible() ? m_window.data() : nullptr; }

private:
    QPointer<QWidget> m_window;
};

WindowInFront *&windowInFront()
{
    static WindowInFront *watcher = nullptr;
    return watcher;
}

// Shows a modal box captioned appTitle with a single OK button and waits until
// it is dismissed. It belongs to the window the action showed, or else to the
// main window, so that no window manager or compositor puts it behind that
// window, and is still modal for the whole application.
void showMessageBox(const QString &text, QMessageBox::Icon icon)
{
    QWidget *main = mainWindow();
    QWidget *front = windowInFront() ? windowInFront()->window() : nullptr;
    QMessageBox box(icon, QString::fromLatin1(appTitle), text, QMessageBox::Ok, front ? front : main);
    box.setWindowModality(Qt::ApplicationModal);
    // A short text makes a box narrower than its caption, which the window
    // manager would then cut; a strip across the box's foot keeps it wide
    // enough for the caption and the title bar's buttons.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const int width = captionRoom(box.windowTitle(), main);
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    box.exec();
}

} // namespace

void keepMemoryAside()
{
    if (!keptAside())
        keptAside().reset(new (std::nothrow) char[MemoryKeptAside]);
}

void endApplication(int exitStatus)
{
    // The process takes all of its windows with it at once; nothing else is
    // torn down, so no window gets to react to its end.
    std::fflush(nullptr);
    endProcess(exitStatus);
}

void message(const QString &text)
{
    showMessageBox(text, QMessageBox::NoIcon);
}

void fail(const QString &message)
{
    giveBackMemoryKeptAside();
    showMessageBox(message, QMessageBox::Critical);
    endApplication(EXIT_FAILURE);
}

void runHandler(const std::function<void()> &handler) noexcept
{
    // One handler at a time: an event that arrives while a handler waits in a
    // modal box, in a loop of its own, is dropped, as a click on a window
    // that the box blocks is. The failure box counts as part of the handler.
    static bool running = false;
    if (running)
        return;
    running = true;
    WindowInFront watcher;
    windowInFront() = &watcher;
    qApp->installEventFilter(&watcher);
    const auto done = qScopeGuard([] {
        qApp->removeEventFilter(windowInFront());
        windowInFront() = nullptr;
        running = false;
    });
    try {
        handler();
    } catch (const std::bad_alloc &) {
        // Its own words name no kind a user knows.
        fail(QStringLiteral("The action stopped: there is not enough memory."));
    } catch (const std::exception &failure) {
        // Its text may need memory that only this gives back.
        giveBackMemoryKeptAside();
        fail(QString::fromUtf8(failure.what()));
    } catch (...) {
        fail(QStringLiteral("An unknown failure stopped the action."));
    }
}

QWidget *mainWindow()
{
    return theMainWindow();
}

void setMainWindow(QWidget *window)
{
    theMainWindow() = window;
}

} // namespace app
