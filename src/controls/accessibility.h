#pragma once

class QString;
class QWidget;

namespace accessibility {

// Tells screen readers what the program's own kinds of widget are and what
// they can do: each window a window named by its caption, each picture
// control a picture with its gestures, each push button a button. Left to the
// toolkit, the first two would be anonymous fillers, a picture could not be
// clicked by an assistive tool, and a button could be pressed behind a modal
// box.
void install();

// Whether an application-modal window other than the widget's own keeps the
// user's input from it. Assistive tools are refused what a click is refused.
[[nodiscard]] bool blockedByModalWindow(const QWidget *widget);

// Tells screen readers of a change they would not learn of otherwise: the
// text is spoken as a notification of the source's window. What several
// controls announce while one action runs is told at once, in order, once
// the action is over and the window is active; a control that announces
// again before then replaces what it said before.
void announce(QWidget *source, const QString &text);

} // namespace accessibility
