// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QAccessible>

class QLineEdit;
class QString;

namespace accessibility {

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

// What assistive tools learn of a single-line text box and may do with its
// text: an editable text whose every question is answered within the text.
[[nodiscard]] QAccessibleInterface *accessibleTextBox(QLineEdit *edit);

} // namespace accessibility
