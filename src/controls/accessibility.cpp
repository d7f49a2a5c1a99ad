// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/accessibility.h"

#include "controls/picturebox.h"

#include <QAbstractItemView>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTextBoundaryFinder>

#ifdef QUILLMARK_HAVE_ATSPI
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#endif

#include <algorithm>
#include <array>

#include <optional>
#include <utility>
#include <vector>

namespace accessibility {

namespace {

// Runs a gesture once the assistive tool has had its answer, from the event
// queue: a handler may wait in a modal box, and the tool must not wait with
// it. Refused again if a modal box has come up meanwhile.
template <class Control, class Gesture>
void performAfterAnswering(Control *control, Gesture gesture)
{
    QMetaObject::invokeMethod(
        control,
        [control, gesture] {
            if (!blockedByModalWindow(control))
                (control->*gesture)();
        },
        Qt::QueuedConnection);
}

// A picture control: a picture, named and described by its control, whose
// click and double-click an assistive tool can perform by their names. It
// takes no focus, so it offers no focus action either.
class AccessiblePicture : public QAccessibleWidget
{
public:
    explicit AccessiblePicture(PictureBox *picture)
        : QAccessibleWidget(picture, QAccessible::Graphic)
    {
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        QStringList names;
        for (const QString &name : {picture()->clickName(), picture()->doubleClickName()}) {
            if (!name.isEmpty())
                names.append(name);
        }
        return names;
    }

    [[nodiscard]] QString localizedActionDescription(const QString &name) const override
    {
        if (name == picture()->clickName())
            return QStringLiteral("Clicks the picture");
        if (name == picture()->doubleClickName())
            return QStringLiteral("Double-clicks the picture");
        return {};
    }

    void doAction(const QString &name) override
    {
        if (name.isEmpty() || blockedByModalWindow(picture()))
            return;
        if (name == picture()->clickName())
            performAfterAnswering(picture(), &PictureBox::performClick);
        else if (name == picture()->doubleClickName())
            performAfterAnswering(picture(), &PictureBox::performDoubleClick);
    }

    [[nodiscard]] QStringList keyBindingsForAction(const QString &name) const override
    {
        const QKeySequence key = keyOf(name);
        if (key.isEmpty())
            return {};
        return {key.toString(QKeySequence::NativeText)};
    }

    // What the picture shows, then the keys that do what its gestures do: a
    // user who cannot click learns there how to reach them.
    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        QString said = QAccessibleWidget::text(kind);
        if (kind != QAccessible::Description)
            return said;
        for (const QString &name : actionNames()) {
            const QKeySequence key = keyOf(name);
            if (key.isEmpty())
                continue;
            if (!said.isEmpty() && !said.endsWith(QLatin1Char('.')))
                said += QLatin1Char('.');
            if (!said.isEmpty())
                said += QLatin1Char(' ');
            said += QStringLiteral("%1: %2.").arg(key.toString(QKeySequence::NativeText), name);
        }
        return said;
    }

private:
    [[nodiscard]] PictureBox *picture() const { return static_cast<PictureBox *>(widget()); }

    [[nodiscard]] QKeySequence keyOf(const QString &name) const
    {
        if (name.isEmpty())
            return {};
        if (name == picture()->clickName())
            return picture()->clickKey();
        if (name == picture()->doubleClickName())
            return picture()->doubleClickKey();
        return {};
    }
};

// A push button, pressed as a click presses it: never while a modal box keeps
// the user's clicks from its window.
class AccessibleButton : public QAccessibleWidget
{
public:
    explicit AccessibleButton(QPushButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        QString said = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && said.isEmpty())
            said = QString(button()->text()).remove(QLatin1Char('&'));
        return said;
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button()->isDown();
        state.defaultButton = button()->isDefault();
        return state;
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        QStringList names;
        if (button()->isEnabled())
            names.append(pressAction());
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (!button()->isEnabled() || blockedByModalWindow(button()))
            return;
        // Pressed and let go a moment later, as the toolkit presses a button
        // for an assistive tool, so that the press shows.
        if (name == pressAction())
            button()->animateClick();
        else
            QAccessibleWidget::doAction(name);
    }

    [[nodiscard]] QStringList keyBindingsForAction(const QString & /*name*/) const override { return {}; }

private:
    [[nodiscard]] QPushButton *button() const { return static_cast<QPushButton *>(widget()); }
};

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

// A message box: alerted by its caption, or by its text where it has none,
// and modal where it keeps the user's input from the windows behind it.
class AccessibleMessageBox : public QAccessibleWidget
{
public:
    explicit AccessibleMessageBox(QMessageBox *box)
        : QAccessibleWidget(box, QAccessible::AlertMessage)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name: {
            const QString caption = QAccessibleWidget::text(kind);
            return caption.isEmpty() ? box()->text() : caption;
        }
        case QAccessible::Description:
            return widget()->accessibleDescription();
        case QAccessible::Value:
            return box()->text();
        case QAccessible::Help:
            return box()->informativeText();
        default:
            return {};
        }
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = box()->isModal();
        return state;
    }

private:
    [[nodiscard]] QMessageBox *box() const { return static_cast<QMessageBox *>(widget()); }
};

// The row of a box's buttons: a panel that only holds them. The focus it
// passes on to a button is that button's, so the panel never says it is
// focused itself.
class AccessibleButtonRow : public QAccessibleWidget
{
public:
    explicit AccessibleButtonRow(QWidget *row)
        : QAccessibleWidget(row, QAccessible::Grouping)
    {
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = QApplication::focusWidget() == widget();
        return state;
    }
};

// What a window announces, as a notification that screen readers speak when
// it shows. It is no widget: nothing of it is drawn, and no control moves.
class Notice : public QObject
{
    Q_OBJECT

public:
    explicit Notice(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
    }

    [[nodiscard]] const QString &text() const { return m_text; }

    void add(const QWidget *source, const QString &text)
    {
        for (auto &[from, said] : m_pending) {
            if (from == source) {
                said = text;
                return;
            }
        }
        if (m_pending.empty()) {
            // Told once the action is over, from the event queue. A window
            // that is not active yet is about to be, as a box or a window
            // before it has just gone: a screen reader speaks the focus it
            // then gets at once, over anything said before, so the notice
            // waits for the window's activation.
            if (m_window->isActiveWindow())
                tellLater();
            else
                m_window->installEventFilter(this);
        }
        m_pending.emplace_back(source, text);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::WindowActivate) {
            m_window->removeEventFilter(this);
            tellLater();
        }
        return false;
    }

private:
    void tellLater() { QMetaObject::invokeMethod(this, &Notice::tell, Qt::QueuedConnection); }

    void tell()
    {
        QStringList parts;
        for (const auto &[from, said] : m_pending)
            parts.append(said);
        m_pending.clear();
        m_text = parts.join(QLatin1Char(' '));
        // Readers keep the names they have read; they learn the new one first.
        QAccessibleEvent named(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

    QWidget *const m_window;
    QString m_text;
    // Only compared, never followed: a source may be gone by the time the
    // notice is told.
    std::vector<std::pair<const QWidget *, QString>> m_pending;
};

class AccessibleNotice : public QAccessibleObject
{
public:
    explicit AccessibleNotice(Notice *notice)
        : QAccessibleObject(notice)
    {
    }

    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Notification; }
    [[nodiscard]] QAccessible::State state() const override { return {}; }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? static_cast<Notice *>(object())->text() : QString();
    }

    [[nodiscard]] QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }

    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] QAccessibleInterface *child(int /*index*/) const override { return nullptr; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface * /*child*/) const override { return -1; }
};

#ifdef QUILLMARK_HAVE_ATSPI
// A run of characters as the bus sends it: its offsets, its text and a value
// of no use here.
struct TextRange
{
    int start = 0;
    int end = 0;
    QString text;
    QDBusVariant value;
};

QDBusArgument &operator<<(QDBusArgument &argument, const TextRange &range)
{
    argument.beginStructure();
    argument << range.start << range.end << range.text << range.value;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, TextRange &range)
{
    argument.beginStructure();
    argument >> range.start >> range.end >> range.text >> range.value;
    argument.endStructure();
    return argument;
}

// Where the toolkit puts its objects on the accessibility bus.
constexpr char ObjectsPath[] = "/org/a11y/atspi/accessible";

// An object on the bus as another is told of it: the connection it is on and
// its path.
struct ObjectReference
{
    QString service;
    QDBusObjectPath path;
};

QDBusArgument &operator<<(QDBusArgument &argument, const ObjectReference &reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ObjectReference &reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

// Assistive tools reach the program through the accessibility bus, where the
// toolkit answers for every object: for those whose interfaces the program
// makes, and for those the toolkit makes itself (the drop-down's list, the
// folder tree's cells, the scroll bars). The guard stands in front of the
// toolkit's answer there. While an application-modal box is up, a request
// that would change an object behind the box (an action, an edit, a caret or
// selection move, a focus grab, a value) is refused, as a click there is;
// so is one for a disabled control, which takes no click either (the
// statistics list). Reading goes through. It also answers the one text question the toolkit
// does not know, the string at an offset by granularity, the only way of
// asking for a paragraph; the items around an offset by their ends as well as
// their starts, which the toolkit cannot tell apart; the characters inside a
// rectangle, which the toolkit never answers; and it takes the range of an
// extents question into the text, which the toolkit walks character by
// character as it is given, for hours at the largest.
class BusGuard : public QDBusVirtualObject
{
public:
    explicit BusGuard(QDBusVirtualObject *toolkit)
        : QDBusVirtualObject(toolkit)
        , m_toolkit(toolkit)
    {
    }

    [[nodiscard]] QString introspect(const QString &path) const override { return m_toolkit->introspect(path); }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() == QLatin1String("org.a11y.atspi.Accessible")
            && message.member() == QLatin1String("GetState") && answerCellState(message, connection))
            return true;
        if (message.interface() == QLatin1String("org.a11y.atspi.Selection")
            && message.member() == QLatin1String("GetSelectedChild") && answerSelectedCell(message, connection))
            return true;
        if (message.interface() == QLatin1String("org.a11y.atspi.Text")) {
            const QString member = message.member();
            if (member == QLatin1String("GetStringAtOffset"))
                return answerStringAtOffset(message, connection);
            if (member == QLatin1String("GetTextBeforeOffset"))
                return answerTextItem(message, connection, -1);
            if (member == QLatin1String("GetTextAtOffset"))
                return answerTextItem(message, connection, 0);
            if (member == QLatin1String("GetTextAfterOffset"))
                return answerTextItem(message, connection, 1);
            if (member == QLatin1String("GetRangeExtents"))
                return answerRangeExtents(message, connection);
            if (member == QLatin1String("GetBoundedRanges"))
                return answerBoundedRanges(message, connection);
        }
        if (!changesState(message) || takesInput(message.path()))
            return m_toolkit->handleMessage(message, connection);
        // Refused as the toolkit refuses what it cannot do: a property is
        // left as it was, a method answers false.
        const bool property = message.interface() == QLatin1String("org.freedesktop.DBus.Properties");
        return connection.send(property ? message.createReply() : message.createReply(false));
    }

private:
    // Reading is what begins with Get or Is, and Contains; everything else
    // on the accessibility interfaces asks for a change.
    static bool changesState(const QDBusMessage &message)
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        const QString member = message.member();
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties"))
            return member == QLatin1String("Set");
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Introspectable"))
            return false;
        return !(member.startsWith(QLatin1String("Get")) || member.startsWith(QLatin1String("Is"))
                 || member == QLatin1String("Contains") || member == QLatin1String("Introspect"));
    }

    // The object of a path: the last part is its accessible id.
    static QAccessibleInterface *objectAt(const QString &path)
    {
        bool isId = false;
        const auto id = QAccessible::Id(path.section(QLatin1Char('/'), -1).toUInt(&isId));
        return isId ? QAccessible::accessibleInterface(id) : nullptr;
    }

    // Whether the object's widget takes the user's input now. An object of no
    // widget of its own (a list's cell) belongs to the widget around it.
    static bool takesInput(const QString &path)
    {
        QAccessibleInterface *object = objectAt(path);
        for (int depth = 0; object && depth < MaxDepth; ++depth, object = object->parent()) {
            if (object->object() && object->object()->isWidgetType()) {
                const auto *widget = static_cast<const QWidget *>(object->object());
                return widget->isEnabled() && !blockedByModalWindow(widget);
            }
        }
        return true;
    }

    // The granularities in the order the bus numbers them: character, word,
    // sentence, line, paragraph.
    bool answerStringAtOffset(const QDBusMessage &message, const QDBusConnection &connection)
    {
        constexpr std::array Granularities{QAccessible::CharBoundary, QAccessible::WordBoundary,
                                           QAccessible::SentenceBoundary, QAccessible::LineBoundary,
                                           QAccessible::ParagraphBoundary};
        QAccessibleInterface *object = objectAt(message.path());
        const QList<QVariant> arguments = message.arguments();
        const uint granularity = arguments.size() == 2 ? arguments.at(1).toUInt() : uint(Granularities.size());
        if (!object || !object->textInterface() || granularity >= Granularities.size())
            return m_toolkit->handleMessage(message, connection);
        int start = -1;
        int end = -1;
        const QString item =
            object->textInterface()->textAtOffset(arguments.at(0).toInt(), Granularities.at(granularity), &start, &end);
        return connection.send(message.createReply(QList<QVariant>{item, start, end}));
    }

    // The toolkit tells a list's or a tree's current cell focused whether or
    // not the view has the focus, and the cells of a disabled view enabled
    // and selectable. The state of such a cell is told here, as the toolkit
    // tells it but for those; that of any other object is the toolkit's.
    bool answerCellState(const QDBusMessage &message, const QDBusConnection &connection)
    {
        QAccessibleInterface *cell = objectAt(message.path());
        QAccessibleInterface *table = cell && !cell->object() ? cell->parent() : nullptr;
        const auto *view = table ? qobject_cast<const QAbstractItemView *>(table->object()) : nullptr;
        if (!view || (view->hasFocus() && view->isEnabled()))
            return false;
        QAccessible::State state = cell->state();
        state.focused = false;
        if (!view->isEnabled()) {
            state.disabled = true;
            state.selectable = state.focusable = false;
        }
        return connection.send(message.createReply(QVariant::fromValue(busStates(state, cell->role()))));
    }

    // The toolkit (6.8) tells a tree's selected cell by the item's row among
    // its siblings, so that the folder list names a cell of another folder
    // (the first folders of the root), which a screen reader then takes the
    // focus to and says nothing of. The selected cell is told here as the one
    // that stands where the view draws the selected item; where none does
    // (the item is scrolled out of sight), the toolkit answers.
    bool answerSelectedCell(const QDBusMessage &message, const QDBusConnection &connection)
    {
        QAccessibleInterface *table = objectAt(message.path());
        const auto *view = table ? qobject_cast<const QAbstractItemView *>(table->object()) : nullptr;
        const QList<QVariant> arguments = message.arguments();
        if (!view || !view->selectionModel() || arguments.size() != 1)
            return false;
        const QModelIndexList selected = view->selectionModel()->selectedIndexes();
        const int which = arguments.at(0).toInt();
        if (which < 0 || which >= selected.size())
            return false;
        const QRect drawn = view->visualRect(selected.at(which));
        if (drawn.isEmpty())
            return false;
        const QRect onScreen(view->viewport()->mapToGlobal(drawn.topLeft()), drawn.size());
        const int cells = table->childCount();
        for (int index = 0; index < cells; ++index) {
            QAccessibleInterface *cell = table->child(index);
            if (!cell || cell->object() || cell->rect() != onScreen)
                continue;
            const QString path =
                QStringLiteral("%1/%2").arg(QLatin1String(ObjectsPath)).arg(QAccessible::uniqueId(cell));
            const ObjectReference reference{connection.baseService(), QDBusObjectPath(path)};
            return connection.send(message.createReply(QVariant::fromValue(reference)));
        }
        return false;
    }

    // The states a cell can have, as the bus numbers them, in two words.
    static QList<uint> busStates(const QAccessible::State &state, QAccessible::Role role)
    {
        enum Bit : int {
            Checked = 4,
            Collapsed = 5,
            Enabled = 8,
            Expandable = 9,
            Expanded = 10,
            Focusable = 11,
            Focused = 12,
            MultiSelectable = 18,
            Selectable = 22,
            Selected = 23,
            Sensitive = 24,
            Showing = 25,
            Transient = 28,
            Visible = 30,
            Checkable = 41,
        };
        const auto bit = [](Bit which) { return quint64(1) << which; };
        const std::array<std::pair<bool, quint64>, 12> held{{
            {!state.disabled, bit(Enabled) | bit(Sensitive)},
            {!state.invisible && !state.offscreen, bit(Showing) | bit(Visible)},
            {bool(state.selected), bit(Selected)},
            {bool(state.focused), bit(Focused)},
            {bool(state.checked), bit(Checked)},
            {bool(state.checkable), bit(Checkable)},
            {bool(state.selectable), bit(Selectable)},
            {bool(state.focusable), bit(Focusable)},
            {state.multiSelectable || state.extSelectable, bit(MultiSelectable)},
            {bool(state.expandable), bit(Expandable)},
            {bool(state.expanded), bit(Expanded)},
            {bool(state.collapsed), bit(Collapsed)},
        }};
        quint64 bits = 0;
        for (const auto &[holds, states] : held) {
            if (holds)
                bits |= states;
        }
        // Rows come and go under a path that stays: no client may keep them.
        if (role == QAccessible::TreeItem || role == QAccessible::ListItem)
            bits |= bit(Transient);
        return {uint(bits & 0xFFFFFFFFU), uint(bits >> 32U)};
    }

    // The item before, at or after an offset, by the kinds in the order the
    // bus numbers them: the character, then each kind of item by its start
    // and by its end.
    bool answerTextItem(const QDBusMessage &message, const QDBusConnection &connection, int step)
    {
        using A = QAccessible;
        constexpr std::array Kinds{
            std::pair{A::CharBoundary, ItemEdge::Start},   std::pair{A::WordBoundary, ItemEdge::Start},
            std::pair{A::WordBoundary, ItemEdge::End},     std::pair{A::SentenceBoundary, ItemEdge::Start},
            std::pair{A::SentenceBoundary, ItemEdge::End}, std::pair{A::LineBoundary, ItemEdge::Start},
            std::pair{A::LineBoundary, ItemEdge::End}};
        const QList<QVariant> arguments = message.arguments();
        const std::optional<QString> whole = textOf(message.path());
        const uint kind = arguments.size() == 2 ? arguments.at(1).toUInt() : uint(Kinds.size());
        if (!whole || kind >= Kinds.size())
            return m_toolkit->handleMessage(message, connection);
        const auto [boundary, edge] = Kinds.at(kind);
        const TextItem item = textItem(*whole, arguments.at(0).toInt(), boundary, step, edge);
        const QString said = item.found() ? whole->mid(item.start, item.end - item.start) : QString();
        return connection.send(message.createReply(QList<QVariant>{said, item.start, item.end}));
    }

    // The toolkit answers for the range once it lies inside the text, the
    // end included, or is empty.
    bool answerRangeExtents(const QDBusMessage &message, const QDBusConnection &connection)
    {
        QAccessibleInterface *object = objectAt(message.path());
        QList<QVariant> arguments = message.arguments();
        if (object && object->textInterface() && arguments.size() == 3) {
            const int length = object->textInterface()->characterCount();
            const int end = arguments.at(1).toInt();
            arguments[0] = std::clamp(arguments.at(0).toInt(), 0, length);
            arguments[1] = end == -1 ? length : std::clamp(end, 0, length);
            QDBusMessage clamped = message;
            clamped.setArguments(arguments);
            return m_toolkit->handleMessage(clamped, connection);
        }
        return m_toolkit->handleMessage(message, connection);
    }

    // The runs of characters inside a rectangle, on the screen or in the
    // window, each as its offsets and its text. A clip leaves out a character
    // cut by that side of the rectangle; one wholly outside is always left out.
    bool answerBoundedRanges(const QDBusMessage &message, const QDBusConnection &connection)
    {
        QAccessibleInterface *object = objectAt(message.path());
        const QList<QVariant> arguments = message.arguments();
        if (!object || !object->textInterface() || arguments.size() != 7)
            return m_toolkit->handleMessage(message, connection);
        QRect box(arguments.at(0).toInt(), arguments.at(1).toInt(), arguments.at(2).toInt(), arguments.at(3).toInt());
        constexpr uint InWindow = 1;
        if (arguments.at(4).toUInt() == InWindow)
            box.translate(windowOrigin(object));
        const uint clipX = arguments.at(5).toUInt();
        const uint clipY = arguments.at(6).toUInt();
        QAccessibleTextInterface *text = object->textInterface();
        QList<TextRange> ranges;
        const int length = text->characterCount();
        for (int offset = 0; offset < length; ++offset) {
            const QRect character = text->characterRect(offset);
            const bool inside = !character.isEmpty()
                                && within(character.left(), character.right(), box.left(), box.right(), clipX)
                                && within(character.top(), character.bottom(), box.top(), box.bottom(), clipY);
            if (!inside)
                continue;
            if (!ranges.isEmpty() && ranges.constLast().end == offset)
                ranges.last().end = offset + 1;
            else
                ranges.append({offset, offset + 1, {}, QDBusVariant(QString())});
        }
        for (TextRange &range : ranges)
            range.text = text->text(range.start, range.end);
        return connection.send(message.createReply(QVariant::fromValue(ranges)));
    }

    // Whether a character from first to last, both inside it, is kept by a
    // rectangle's side from low to high under the clip the bus numbers: none,
    // the low side, the high side, both.
    static bool within(int first, int last, int low, int high, uint clip)
    {
        constexpr uint ClipLow = 1;
        constexpr uint ClipHigh = 2;
        if (last < low || first > high)
            return false;
        return !((clip & ClipLow) && first < low) && !((clip & ClipHigh) && last > high);
    }

    // Where the window of an object stands on the screen: the toolkit gives
    // window coordinates from there.
    static QPoint windowOrigin(QAccessibleInterface *object)
    {
        for (int depth = 0; object && depth < MaxDepth; ++depth, object = object->parent()) {
            if (object->role() == QAccessible::Window || object->role() == QAccessible::Dialog)
                return object->rect().topLeft();
        }
        return {};
    }

    // The whole text of an object that has one, if it can be told.
    static std::optional<QString> textOf(const QString &path)
    {
        QAccessibleInterface *object = objectAt(path);
        QAccessibleTextInterface *text = object ? object->textInterface() : nullptr;
        if (!text)
            return std::nullopt;
        const int length = text->characterCount();
        QString whole = text->text(0, length);
        if (whole.size() != length)
            return std::nullopt;
        return whole;
    }

    static constexpr int MaxDepth = 64;

    QDBusVirtualObject *const m_toolkit;
};

// The toolkit's connection to the accessibility bus goes by this name, and
// its objects by ObjectsPath. The path is the bus protocol's, but the name is
// the toolkit's own and no release promises it, so a guard that cannot stand
// where it should says so, and a test (tst_accessibilitybus) fails, rather
// than leave the requests behind a modal box unchecked.
constexpr char BusConnection[] = "a11y";

bool guardBus()
{
    QDBusConnection bus(QString::fromLatin1(BusConnection));
    const QString path = QString::fromLatin1(ObjectsPath);
    QObject *registered = bus.isConnected() ? bus.objectRegisteredAt(path) : nullptr;
    if (dynamic_cast<BusGuard *>(registered))
        return true;
    auto *toolkit = qobject_cast<QDBusVirtualObject *>(registered);
    if (!toolkit)
        return false;
    qDBusRegisterMetaType<TextRange>();
    qDBusRegisterMetaType<QList<TextRange>>();
    qDBusRegisterMetaType<ObjectReference>();
    auto *guard = new BusGuard(toolkit);
    bus.unregisterObject(path);
    if (bus.registerVirtualObject(path, guard, QDBusConnection::SubPath))
        return true;
    bus.registerVirtualObject(path, toolkit, QDBusConnection::SubPath);
    delete guard;
    return false;
}

// Run once the toolkit is on the bus, which it is when accessibility is
// active on a platform that speaks to the bus.
void guardBusOrWarn()
{
    if (QAccessible::isActive() && !guardBus())
        qWarning("The accessibility objects are not on the bus connection \"%s\" at %s: requests of assistive "
                 "tools behind a modal box cannot be refused",
                 BusConnection, ObjectsPath);
}

// The toolkit joins the bus when it becomes active and puts its objects there
// right after telling so.
class BusWatch : public QAccessible::ActivationObserver
{
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (active)
            QMetaObject::invokeMethod(qApp, &guardBusOrWarn, Qt::QueuedConnection);
    }
};
#endif

// The toolkit asks with each class name of an object's class and its bases in
// turn, this factory before its own, so "Form" answers for every window and
// "QPushButton" for every push button.
QAccessibleInterface *accessibleRole(const QString &className, QObject *object)
{
    if (auto *notice = qobject_cast<Notice *>(object))
        return new AccessibleNotice(notice);
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("Form"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("PictureBox"))
        return new AccessiblePicture(static_cast<PictureBox *>(widget));
    if (className == QLatin1String("QPushButton"))
        return new AccessibleButton(static_cast<QPushButton *>(widget));
    if (className == QLatin1String("QLineEdit"))
        return new AccessibleLineEdit(static_cast<QLineEdit *>(widget));
    if (className == QLatin1String("QMessageBox"))
        return new AccessibleMessageBox(static_cast<QMessageBox *>(widget));
    if (className == QLatin1String("QDialogButtonBox"))
        return new AccessibleButtonRow(widget);
    return nullptr;
}

} // namespace

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleRole);
#ifdef QUILLMARK_HAVE_ATSPI
        static BusWatch watch;
        QAccessible::installActivationObserver(&watch);
        if (QAccessible::isActive())
            QMetaObject::invokeMethod(qApp, &guardBusOrWarn, Qt::QueuedConnection);
#endif
        return true;
    }();
    Q_UNUSED(installed);
}

namespace {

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

bool blockedByModalWindow(const QWidget *widget)
{
    const QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !widget || modal->windowModality() != Qt::ApplicationModal)
        return false;
    // The modal window itself, and whatever it opened, take input.
    for (const QWidget *up = widget; up; up = up->parentWidget()) {
        if (up == modal)
            return false;
    }
    return true;
}

void announce(QWidget *source, const QString &text)
{
    if (!source)
        return;
    QWidget *window = source->window();
    auto *notice = window->findChild<Notice *>(QString(), Qt::FindDirectChildrenOnly);
    if (!notice)
        notice = new Notice(window);
    notice->add(source, text);
}

} // namespace accessibility

#include "accessibility.moc"
