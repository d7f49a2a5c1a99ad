#include "app/application.h"
#include "app/desktop.h"
#include "app/fonts.h"
#include "app/imagereaders.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    app::prepareFonts();
    QApplication application(argc, argv);
    app::prepareImageReaders();
    app::joinDesktop();
    app::start();
}
