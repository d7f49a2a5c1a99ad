#include "app/application.h"
#include "app/warmup.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    app::prepareFonts();
    QApplication application(argc, argv);
    app::prepareImageReaders();
    // Lets the desktop match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillmark.quillmark"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.quillmark.quillmark")));
    app::start();
}
