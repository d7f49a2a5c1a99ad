#pragma once

#include "app/application.h"

#include <QObject>

#include <exception>
#include <utility>

namespace app {

// Runs one event handler. Handlers catch nothing: a step that fails throws, the
// handler stops there, and the failure rule takes over.
template <class Handler>
void runHandler(Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception &failure) {
        fail(QString::fromUtf8(failure.what()));
    } catch (...) {
        fail(QStringLiteral("An unknown failure stopped the action."));
    }
}

// Connects a control's event to the handler of the window that owns it; the
// arguments (the index of a control-array element) are passed on to it.
template <class Sender, class Signal, class Window, class... Args>
void wire(Sender *sender, Signal event, Window *window, void (Window::*handler)(Args...),
          std::type_identity_t<Args>... arguments)
{
    QObject::connect(sender, event, window, [=] { runHandler([&] { (window->*handler)(arguments...); }); });
}

} // namespace app
