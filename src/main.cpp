#include "app/application.h"
#include "app/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    app::startup::beforeApplication();
    QApplication application(argc, argv);
    app::startup::afterApplication();
    app::start();
}
