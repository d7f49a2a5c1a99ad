#include "app/display.h"
#include "app/start.h"
#include "app/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    app::display::choose();
    QApplication application(argc, argv);
    app::display::connected();
    app::startup::afterApplication();
    app::start();
}
