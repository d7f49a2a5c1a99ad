// Drives the application through one scripted use in a process of its own, so
// that tests can watch it end for real. Every message box that opens is
// reported on standard output as "box|<caption>|<text>|<buttons>" and then
// dismissed with its first button.

#include "app/application.h"
#include "app/handlers.h"
#include "controls/graphicalbutton.h"
#include "windows/main/form1.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void dismissMessageBoxes(QApplication &application)
{
    auto *timer = new QTimer(&application);
    QObject::connect(timer, &QTimer::timeout, &application, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        say(QStringLiteral("box|%1|%2|%3").arg(box->windowTitle(), box->text()).arg(box->buttons().size()));
        box->buttons().constFirst()->click();
    });
    timer->start(10);
}

void later(QApplication &application, void (*step)())
{
    QTimer::singleShot(0, &application, step);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QString scenario = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    dismissMessageBoxes(application);

    if (scenario == QLatin1String("quit")) {
        later(application, [] { app::Form1().Command1[0]->click(); });
    } else if (scenario == QLatin1String("close-main")) {
        later(application, [] { app::Form1().close(); });
    } else if (scenario == QLatin1String("failing-handler")) {
        later(application, [] {
            app::runHandler([] { throw std::runtime_error("The step failed on purpose."); });
            say(QStringLiteral("the application went on after a failure"));
        });
    } else {
        say(QStringLiteral("unknown scenario: %1").arg(scenario));
        return 2;
    }
    app::start();
}
