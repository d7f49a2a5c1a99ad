// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// Drives the application through one scripted use in a process of its own, so
// that tests can watch it end for real. Each argument names an action; they run
// in order once the main window is up. Every message box that opens is reported
// on standard output, with the main window's display areas at that moment, and
// dismissed with its first button:
//
//   box|<caption>|<text>|<number of buttons>
//   stats|<number of lines>|<each line, separated by "|">
//   picture|<colour at the centre of the picture area, or none>
//
// followed by the selection dialog and the results window once they exist:
//
//   form3|<shown, hidden or closed>
//   Form2|<shown, hidden or closed>|<colour at the centre of its table, or none>
//
// When every action has run, "end of scenario" and the display areas are
// printed and the process exits with status 0.

#include "trywait.h"

#include "app/start.h"
#include "app/windows.h"
#include "controls/drivelist.h"
#include "controls/folderlist.h"
#include "controls/graphicalbutton.h"
#include "controls/listbox.h"
#include "controls/picturebox.h"
#include "runtime/application.h"
#include "windows/main/form1.h"
#include "windows/results/form2.h"
#include "windows/selection/form3.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString colourOf(PictureBox *picture)
{
    if (!picture || !picture->hasPicture())
        return QStringLiteral("none");
    const QImage grab = picture->grab().toImage();
    return grab.pixelColor(grab.rect().center()).name();
}

QString stateOf(const Form &window)
{
    if (!window.isLoaded())
        return QStringLiteral("closed");
    return window.isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden");
}

// Looks the windows up rather than through their references, which would
// create them.
void reportOtherWindows()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<form3 *>(widget))
            say(QStringLiteral("form3|%1").arg(stateOf(*dialog)));
    }
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *results = qobject_cast<Form2 *>(widget))
            say(QStringLiteral("Form2|%1|%2").arg(stateOf(*results), colourOf(results->imgTable)));
    }
}

void reportDisplayAreas()
{
    Form1 &window = app::Form1();
    const QListWidget &stats = *window.Stats;
    QStringList lines;
    for (int row = 0; row < stats.count(); ++row)
        lines << stats.item(row)->text();
    say(QStringLiteral("stats|%1|%2").arg(stats.count()).arg(lines.join(QLatin1Char('|'))));

    PictureBox &picture = *window.imgShow;
    if (!picture.hasPicture()) {
        say(QStringLiteral("picture|none"));
        return;
    }
    const QImage grab = picture.grab().toImage();
    say(QStringLiteral("picture|%1").arg(grab.pixelColor(grab.rect().center()).name()));
}

void reportWindows()
{
    reportDisplayAreas();
    reportOtherWindows();
}

void dismissMessageBoxes(QApplication &application)
{
    auto *timer = new QTimer(&application);
    QObject::connect(timer, &QTimer::timeout, &application, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        say(QStringLiteral("box|%1|%2|%3").arg(box->windowTitle(), box->text()).arg(box->buttons().size()));
        reportWindows();
        box->buttons().constFirst()->click();
    });
    timer->start(10);
}

void clickPicture()
{
    PictureBox *picture = app::Form1().imgShow;
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
}

// A double-click as the window system delivers it: press, release, press,
// release, the second press reported as a double-click.
void doubleClickPicture()
{
    Form1 &window = app::Form1();
    const QPoint point = window.imgShow->mapTo(&window, QPoint(100, 100));
    // The window system delivers input only once the window is up at its size.
    if (!quillmark::test::waitFor([&window, point] { return window.isVisible() && window.rect().contains(point); }))
        say(QStringLiteral("the main window did not come up"));
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, point);
}

// Escape on every control of the dialog that can take the focus.
void escapeInTheDialog()
{
    form3 &dialog = app::form3();
    const std::array<QWidget *, 4> controls{dialog.Dir1, dialog.Drive1, dialog.cmdQuit, dialog.cmdSelect};
    for (QWidget *control : controls)
        QTest::keyClick(control, Qt::Key_Escape);
}

// A handler that runs out of memory because nothing is left of the address
// space: the rest of it is taken (reserved, never touched, so that it costs
// the machine nothing) before the handler fails. Only what the program kept
// aside at its start is left to report the failure with.
void outOfAddressSpace()
{
    runtime::runHandler([] {
#ifdef Q_OS_LINUX
        QFile status(QStringLiteral("/proc/self/status"));
        qint64 used = 0;
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("VmSize:"))
                    used = line.mid(7).trimmed().split(' ').constFirst().toLongLong() * 1024;
            }
        }
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = static_cast<rlim_t>(used + qint64{64} * 1024 * 1024);
        ::setrlimit(RLIMIT_AS, &limit);
        static std::vector<void *> taken;
        taken.reserve(1 << 20);
        for (std::size_t block = std::size_t{1} << 24; block >= 64; block /= 2) {
            while (taken.size() < taken.capacity()) {
                void *piece = std::malloc(block);
                if (!piece)
                    break;
                taken.push_back(piece);
            }
        }
#endif
        throw std::bad_alloc();
    });
}

const std::map<QString, std::function<void()>> &actions()
{
    static const std::map<QString, std::function<void()>> table{
        {"quit", [] { app::Form1().Command1[0]->click(); }},
        {"show-stats", [] { app::Form1().Command2->click(); }},
        {"run-tests", [] { app::Form1().Command3->click(); }},
        {"click-picture", clickPicture},
        {"close-main", [] { app::Form1().close(); }},
        {"load-test-suite", [] { app::Form1().cmdLoad[0]->click(); }},
        {"select", [] { app::form3().cmdSelect->click(); }},
        {"cancel", [] { app::form3().cmdQuit->click(); }},
        {"double-click-picture", doubleClickPicture},
        {"escape-in-dialog", escapeInTheDialog},
        {"enter-on-cancel", [] { QTest::keyClick(app::form3().cmdQuit, Qt::Key_Return); }},
        {"windows", reportOtherWindows},
        {"remove-dynaTable", [] { QFile::remove(QStringLiteral("dynaTable.bmp")); }},
        {"failing-handler",
         [] { runtime::runHandler([] { throw std::runtime_error("The step failed on purpose."); }); }},
        {"handler-out-of-memory", [] { runtime::runHandler([] { throw std::bad_alloc(); }); }},
        {"out-of-address-space", outOfAddressSpace},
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
        reportWindows();
        runtime::endApplication(0);
    });
    app::start();
}
