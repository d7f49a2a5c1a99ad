#include "app/application.h"
#include "app/warmup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    app::prepareFonts();
    QApplication application(argc, argv);
    app::prepareImageReaders();
    app::start();
}
