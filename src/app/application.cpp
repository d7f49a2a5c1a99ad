#include "app/application.h"

#include "app/accessibility.h"
#include "app/events.h"
#include "windows/main/form1.h"
#include "windows/results/form2.h"
#include "windows/selection/form3.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace app {

namespace {

template <class Window>
std::unique_ptr<Window> &slotOf()
{
    static std::unique_ptr<Window> slot;
    return slot;
}

// The single instance of a window class, made on first use. Its events are
// wired again whenever its controls are built anew.
template <class Window>
Window &reference()
{
    std::unique_ptr<Window> &slot = slotOf<Window>();
    if (!slot) {
        // A widget must not outlive the application object.
        qAddPostRoutine([] { slotOf<Window>().reset(); });
        slot = std::make_unique<Window>();
        Window *window = slot.get();
        wireEvents(*window);
        QObject::connect(window, &Form::loaded, window, [window] { wireEvents(*window); });
    }
    return *slot;
}

QMessageBox *newMessageBox(const QString &text, QMessageBox::Icon icon)
{
    auto *box = new QMessageBox(icon, QString::fromLatin1(appTitle), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

} // namespace

::Form1 &Form1()
{
    static ::Form1 *const window = [] {
        ::Form1 *created = &reference<::Form1>();
        // Closing the main window ends the application, so that it never runs
        // on without a window the user can see.
        QObject::connect(created, &Form::closed, created, [] { endApplication(); });
        return created;
    }();
    return *window;
}

::form3 &form3()
{
    return reference<::form3>();
}

::Form2 &Form2()
{
    return reference<::Form2>();
}

void start()
{
    installAccessibility();
    Form1().showMaximized();
    endApplication(QApplication::exec());
}

void endApplication(int exitStatus)
{
    // The process takes all of its windows with it at once; nothing else is
    // torn down, so no window gets to react to its end.
    std::fflush(nullptr);
    std::_Exit(exitStatus);
}

void message(const QString &text)
{
    newMessageBox(text, QMessageBox::NoIcon)->exec();
}

void fail(const QString &message)
{
    newMessageBox(message, QMessageBox::Critical)->exec();
    endApplication(EXIT_FAILURE);
}

} // namespace app
