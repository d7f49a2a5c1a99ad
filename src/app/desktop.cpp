#include "app/desktop.h"

#include "app/firstpaint.h"

#include <QApplication>
#include <QIcon>

namespace app {

void joinDesktop()
{
    // Lets the desktop match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillmark.quillmark"));
    // Looking the icon up in the theme takes longer than building the main
    // window, and the window manager shows the icon whenever it comes.
    afterFirstPaint([] { QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.quillmark.quillmark"))); });
}

} // namespace app
