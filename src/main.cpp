#include "app/application.h"
#include "app/fonts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    app::prepareFonts();
    QApplication application(argc, argv);
    app::start();
}
