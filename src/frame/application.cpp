#include "frame/application.h"

#include "frame/processend.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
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

// Memory kept aside from the start for the box that reports a failure: when
// memory has run out, giving it back makes the room that the box is built in.
constexpr std::size_t MemoryKeptAside = std::size_t{16} * 1024 * 1024;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::unique_ptr<char[]> keptAside = std::make_unique_for_overwrite<char[]>(MemoryKeptAside);

void giveBackMemoryKeptAside()
{
    keptAside.reset();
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

// Shows a modal box captioned appTitle with a single OK button and waits until
// it is dismissed. It belongs to the main window, so that no window manager or
// compositor puts it behind that window, and is still modal for the whole
// application.
void showMessageBox(const QString &text, QMessageBox::Icon icon)
{
    QWidget *main = mainWindow();
    QMessageBox box(icon, QString::fromLatin1(appTitle), text, QMessageBox::Ok, main);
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
    const auto done = qScopeGuard([] { running = false; });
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

} // namespace app
