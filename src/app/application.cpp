#include "app/application.h"

#include "app/accessibility.h"
#include "app/events.h"
#include "windows/main/form1.h"
#include "windows/results/form2.h"
#include "windows/selection/form3.h"

#include <QApplication>
#include <QGridLayout>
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

// The single instance of a window class, made on first use from the given
// constructor arguments. Its events are wired again whenever its controls are
// built anew.
template <class Window, class... Arguments>
Window &reference(Arguments... arguments)
{
    std::unique_ptr<Window> &slot = slotOf<Window>();
    if (!slot) {
        // A widget must not outlive the application object.
        qAddPostRoutine([] { slotOf<Window>().reset(); });
        slot = std::make_unique<Window>(arguments...);
        Window *window = slot.get();
        wireEvents(*window);
        QObject::connect(window, &Form::loaded, window, [window] { wireEvents(*window); });
    }
    return *slot;
}

// Room for the system menu and the close box beside a box's caption.
constexpr int TitleBarButtonsWidth = 100;

QMessageBox *newMessageBox(const QString &text, QMessageBox::Icon icon)
{
    auto *box = new QMessageBox(icon, QString::fromLatin1(appTitle), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    // A short text makes a box narrower than its caption, which the window
    // manager would then cut; a strip across the box's foot keeps it wide
    // enough for the caption and the title bar's buttons.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        const int captionWidth = box->fontMetrics().horizontalAdvance(box->windowTitle()) + TitleBarButtonsWidth;
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    }
    return box;
}

} // namespace

::Form1 &Form1()
{
    return reference<::Form1>();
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
    // Made on screen, so that the window manager takes the window on while
    // its controls are being built.
    reference<::Form1>(Form::Opening::Maximized).showMaximized();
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
