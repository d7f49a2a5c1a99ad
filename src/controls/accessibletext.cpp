// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/accessibletext.h"

#include "controls/modality.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>

namespace accessibility {

namespace {

// A single-line text box. Its text is told by the toolkit's rules, except for
// the items around an offset: the toolkit's own answer spins for ever when it
// is asked for the word at the end of the text, which a screen reader asks
// whenever the caret moves by words from there. Every offset an assistive
// tool gives is taken into the text first, so that no question costs more
// than the text is long. Nothing of it changes while a modal box keeps the
// user's input from its window.
class AccessibleLineEdit : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit AccessibleLineEdit(QLineEdit *edit)
        : QAccessibleWidget(edit, QAccessible::EditableText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value && edit()->echoMode() == QLineEdit::Normal)
            return edit()->text();
        QString said = QAccessibleWidget::text(kind);
        if (said.isEmpty() && kind == QAccessible::Description)
            said = edit()->placeholderText();
        return said;
    }

    void setText(QAccessible::Text kind, const QString &text) override
    {
        if (kind != QAccessible::Value)
            QAccessibleWidget::setText(kind, text);
        else if (mayChange())
            edit()->setText(text);
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.readOnly = edit()->isReadOnly();
        state.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
        state.selectableText = true;
        return state;
    }

    void doAction(const QString &name) override
    {
        if (!blockedByModalWindow(edit()))
            QAccessibleWidget::doAction(name);
    }

    // The text.

    [[nodiscard]] QString text(int startOffset, int endOffset) const override
    {
        startOffset = inText(startOffset);
        endOffset = inText(endOffset);
        if (startOffset > endOffset || edit()->echoMode() != QLineEdit::Normal)
            return {};
        return edit()->text().mid(startOffset, endOffset - startOffset);
    }

    [[nodiscard]] int characterCount() const override { return int(edit()->text().size()); }
    [[nodiscard]] int cursorPosition() const override { return edit()->cursorPosition(); }

    [[nodiscard]] QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                                           int *endOffset) const override
    {
        return item(offset, boundary, -1, startOffset, endOffset);
    }

    [[nodiscard]] QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                                       int *endOffset) const override
    {
        return item(offset, boundary, 0, startOffset, endOffset);
    }

    [[nodiscard]] QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                                          int *endOffset) const override
    {
        return item(offset, boundary, 1, startOffset, endOffset);
    }

    [[nodiscard]] QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        // A text box's text has no attributes of its own: it is one run of
        // none, from its start to its end, wherever it is asked.
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    [[nodiscard]] QRect characterRect(int offset) const override
    {
        if (offset < 0 || offset >= characterCount())
            return {};
        const QString character = text(offset, offset + 1);
        if (character.isEmpty())
            return {};
        // The caret's place is known, scrolling included; a character stands
        // as far from it as the text between them is wide.
        const QFontMetrics metrics(edit()->font());
        const QString shown = edit()->text();
        // The toolkit's caret rectangle stands as far to either side of the
        // caret's line.
        const QRect caret = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int left = caret.left() + caret.width() / 2 + metrics.horizontalAdvance(shown.left(offset))
                         - metrics.horizontalAdvance(shown.left(edit()->cursorPosition()));
        const QRect place(left, caret.top(), metrics.horizontalAdvance(character), caret.height());
        return {edit()->mapToGlobal(place.topLeft()), place.size()};
    }

    [[nodiscard]] int offsetAtPoint(const QPoint &point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }

    [[nodiscard]] int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !edit()->hasSelectedText())
            return;
        *startOffset = edit()->selectionStart();
        *endOffset = *startOffset + int(edit()->selectedText().size());
    }

    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }

    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0 && mayMove())
            edit()->deselect();
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        startOffset = inText(startOffset);
        endOffset = inText(endOffset);
        if (selectionIndex == 0 && mayMove())
            edit()->setSelection(startOffset, endOffset - startOffset);
    }

    void setCursorPosition(int position) override
    {
        if (mayMove())
            edit()->setCursorPosition(inText(position));
    }

    void scrollToSubstring(int startIndex, int endIndex) override
    {
        if (!mayMove())
            return;
        edit()->setCursorPosition(inText(endIndex));
        edit()->setCursorPosition(inText(startIndex));
    }

    // Editing, as typing would.

    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }

    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        startOffset = inText(startOffset);
        endOffset = inText(endOffset);
        if (!mayChange() || startOffset > endOffset)
            return;
        edit()->setText(edit()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    [[nodiscard]] QLineEdit *edit() const { return static_cast<QLineEdit *>(widget()); }

    // An offset taken into the text, its end included.
    [[nodiscard]] int inText(int offset) const { return std::clamp(offset, 0, characterCount()); }

    // The caret and the selection move as the user could move them.
    [[nodiscard]] bool mayMove() const { return !blockedByModalWindow(edit()); }
    [[nodiscard]] bool mayChange() const { return mayMove() && !edit()->isReadOnly(); }

    // The character, word, sentence or line before the one at offset (-1),
    // at it (0) or after it (1).
    [[nodiscard]] QString item(int offset, QAccessible::TextBoundaryType boundary, int step, int *startOffset,
                               int *endOffset) const
    {
        *startOffset = *endOffset = -1;
        if (edit()->echoMode() != QLineEdit::Normal)
            return {};
        const QString shown = edit()->text();
        if (offset == -2)
            offset = edit()->cursorPosition();
        const TextItem found = textItem(shown, offset, boundary, step);
        if (!found.found())
            return {};
        *startOffset = found.start;
        *endOffset = found.end;
        return shown.mid(found.start, found.end - found.start);
    }
};

// Where the items of a kind begin, first to last, and after them the end of
// the text. A text box holds one line, which is also its one paragraph.
QList<int> itemStarts(const QString &text, QAccessible::TextBoundaryType boundary)
{
    QList<int> starts{0};
    const auto finderKind = [boundary] {
        switch (boundary) {
        case QAccessible::CharBoundary:
            return std::optional(QTextBoundaryFinder::Grapheme);
        case QAccessible::WordBoundary:
            return std::optional(QTextBoundaryFinder::Word);
        case QAccessible::SentenceBoundary:
            return std::optional(QTextBoundaryFinder::Sentence);
        default:
            return std::optional<QTextBoundaryFinder::BoundaryType>();
        }
    }();
    if (finderKind) {
        QTextBoundaryFinder finder(*finderKind, text);
        // Past the last boundary the finder answers -1, so the walk ends at
        // the end of the text whatever the finder does there.
        for (qsizetype at = finder.toNextBoundary(); at > starts.constLast() && at < text.size();
             at = finder.toNextBoundary()) {
            // A word runs from its start to the next word's start, the
            // spaces after it included.
            if (boundary != QAccessible::WordBoundary || finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
                starts.append(int(at));
        }
    }
    starts.append(int(text.size()));
    return starts;
}

// Where the items of a kind end, each without the spaces after it, first to
// last, between the start and the end of the text.
QList<int> itemEnds(const QString &text, QAccessible::TextBoundaryType boundary)
{
    const QList<int> starts = itemStarts(text, boundary);
    QList<int> ends{0};
    for (qsizetype next = 1; next < starts.size(); ++next) {
        int end = starts.at(next);
        while (end > starts.at(next - 1) && text.at(end - 1).isSpace())
            --end;
        if (end > ends.constLast() && end < text.size())
            ends.append(end);
    }
    ends.append(int(text.size()));
    return ends;
}

} // namespace

QAccessibleInterface *accessibleTextBox(QLineEdit *edit)
{
    return new AccessibleLineEdit(edit);
}

TextItem textItem(const QString &text, int offset, QAccessible::TextBoundaryType boundary, int step, ItemEdge edge)
{
    const int length = int(text.size());
    if (offset == -1)
        offset = length;
    if (text.isEmpty() || offset < 0 || offset > length || step < -1 || step > 1)
        return {};
    const QList<int> starts = edge == ItemEdge::Start ? itemStarts(text, boundary) : itemEnds(text, boundary);
    const int items = int(starts.size()) - 1;
    // The item that begins at or before the offset. At the end of the text
    // there is no character, but the caret there stands after the last word,
    // sentence and line, which are the items at it.
    int at = int(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    if (offset == length)
        at = boundary == QAccessible::CharBoundary ? items : items - 1;
    const int wanted = at + step;
    if (wanted < 0 || wanted >= items)
        return {};
    return {starts.at(wanted), starts.at(wanted + 1)};
}

} // namespace accessibility
