// Drives the application through one scripted use in a process of its own, so
// that tests can watch it end for real. Each argument names an action; they run
// in order once the main window is up. Every message box that opens is reported
// on standard output, with the main window's display areas at that moment, and
// dismissed with its first button:
//
//   box|<caption>|<text>|<number of buttons>
//   stats|<number of lines>|<line 2>|<line 6>
//   picture|<colour at the centre of the picture area, or none>
//
// When every action has run, "end of scenario" and the display areas are
// printed and the process exits with status 0.

#include "app/application.h"
#include "app/handlers.h"
#include "controls/graphicalbutton.h"
#include "controls/picturebox.h"
#include "windows/main/form1.h"

#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void reportDisplayAreas()
{
    Form1 &window = app::Form1();
    const QListWidget &stats = *window.Stats;
    auto line = [&stats](int row) { return row < stats.count() ? stats.item(row)->text() : QString(); };
    say(QStringLiteral("stats|%1|%2|%3").arg(stats.count()).arg(line(1), line(5)));

    PictureBox &picture = *window.imgShow;
    if (!picture.hasPicture()) {
        say(QStringLiteral("picture|none"));
        return;
    }
    const QImage grab = picture.grab().toImage();
    say(QStringLiteral("picture|%1").arg(grab.pixelColor(grab.rect().center()).name()));
}

void dismissMessageBoxes(QApplication &application)
{
    auto *timer = new QTimer(&application);
    QObject::connect(timer, &QTimer::timeout, &application, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        say(QStringLiteral("box|%1|%2|%3").arg(box->windowTitle(), box->text()).arg(box->buttons().size()));
        reportDisplayAreas();
        box->buttons().constFirst()->click();
    });
    timer->start(10);
}

void clickPicture()
{
    PictureBox *picture = app::Form1().imgShow;
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
}

const std::map<QString, std::function<void()>> &actions()
{
    static const std::map<QString, std::function<void()>> table{
        {"quit", [] { app::Form1().Command1[0]->click(); }},
        {"show-stats", [] { app::Form1().Command2->click(); }},
        {"run-tests", [] { app::Form1().Command3->click(); }},
        {"click-picture", clickPicture},
        {"close-main", [] { app::Form1().close(); }},
        {"failing-handler",
         [] { app::runHandler([] { throw std::runtime_error("The step failed on purpose."); }); }},
    };
    return table;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QStringList steps;
    for (int i = 1; i < argc; ++i) {
        steps << QString::fromLocal8Bit(argv[i]);
        if (!actions().contains(steps.last())) {
            say(QStringLiteral("unknown action: %1").arg(steps.last()));
            return 2;
        }
    }
    dismissMessageBoxes(application);
    QTimer::singleShot(0, &application, [steps] {
        for (const QString &step : steps)
            actions().at(step)();
        say(QStringLiteral("end of scenario"));
        reportDisplayAreas();
        app::endApplication(0);
    });
    app::start();
}
