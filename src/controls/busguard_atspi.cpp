// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/busguard.h"

#include "controls/accessibletext.h"
#include "controls/modality.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMetaObject>
#include <QWidget>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace accessibility {

namespace {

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

} // namespace

void watchBus()
{
    static BusWatch watch;
    QAccessible::installActivationObserver(&watch);
    if (QAccessible::isActive())
        QMetaObject::invokeMethod(qApp, &guardBusOrWarn, Qt::QueuedConnection);
}

} // namespace accessibility
