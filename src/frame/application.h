// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QString>

class QWidget;

#include <functional>

class Form1;
class form3;
class Form2;

namespace app {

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

// The window references: each yields the single instance of its window,
// creating it (not shown) on first use and keeping it until the end. The
// windows reach one another through them; the application builds them.
::Form1 &Form1();
::form3 &form3();
::Form2 &Form2();

// The main window once it has been made, without making it; null before.
[[nodiscard]] QWidget *mainWindow();

// Shows the selection dialog modeless, in front and active, building it first
// if it was closed; for windows that know the dialog only by its reference.
void show(::form3 &dialog);

} // namespace app
