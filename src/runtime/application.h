// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace runtime {

// The caption of every message box that is given no caption of its own.
inline constexpr char appTitle[] = "H.248 TestSuite Quillmark";

// Ends the application at once: every window, shown or hidden, goes with the
// process; nothing is asked and no window reacts to being closed.
[[noreturn]] void endApplication(int exitStatus = 0);

// Sets memory aside for the box of the failure rule, which gives it back
// before it builds the box, so that a box still shows when memory has run out.
// Without the room for it, the program runs without it.
void keepMemoryAside();

// The failure rule: reports a failure that stopped a handler in a modal box
// captioned appTitle and, once the box is dismissed, ends with status 1.
[[noreturn]] void fail(const QString &message);

// Shows a modal message box with a single OK button and no icon, captioned
// appTitle, and waits until the user dismisses it.
void message(const QString &text);

// Runs one event handler. Handlers catch nothing: a step that fails throws,
// the handler stops there, and the failure rule takes over. Handlers run one
// at a time: one whose event comes while another is running (waiting in a
// modal box) does not run.
void runHandler(const std::function<void()> &handler) noexcept;

// Connects a control's event to a handler of the window that owns the
// control; the connection goes with the control or the window, whichever goes
// first.
template <class Sender, class Signal, class Window, class Handler>
void wire(Sender *sender, Signal event, Window *window, Handler handler)
{
    QObject::connect(sender, event, window, [handler] { runHandler(handler); });
}

// The main window, which a message box belongs to where no other window is
// in front; null before the application names it and once it is gone.
[[nodiscard]] QWidget *mainWindow();
void setMainWindow(QWidget *window);

} // namespace runtime
