// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QAccessible>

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

// An item of a text (a character, a word with the spaces after it, a
// sentence, a line) by its offsets, the end one past its last character;
// -1 where there is none.
struct TextItem
{
    int start = -1;
    int end = -1;

    [[nodiscard]] bool found() const { return start >= 0; }
};

// Where the items of a kind are split: at their starts, each item holding the
// spaces after it, or at their ends, each holding the spaces before it, as a
// screen reader asks for a word's or a sentence's end.
enum class ItemEdge { Start, End };

// The item of the kind that holds the offset (step 0), or the one before it
// (-1) or after it (1), as assistive tools ask for it. An offset of -1 stands
// for the end of the text; one past the end holds nothing.
[[nodiscard]] TextItem textItem(const QString &text, int offset, QAccessible::TextBoundaryType boundary, int step,
                                ItemEdge edge = ItemEdge::Start);

// Tells screen readers of a change they would not learn of otherwise: the
// text is spoken as a notification of the source's window. What several
// controls announce while one action runs is told at once, in order, once
// the action is over and the window is active; a control that announces
// again before then replaces what it said before.
void announce(QWidget *source, const QString &text);

} // namespace accessibility
