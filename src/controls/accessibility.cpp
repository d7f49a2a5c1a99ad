#include "controls/accessibility.h"

#include "controls/picturebox.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

#include <utility>
#include <vector>

namespace accessibility {

namespace {

// Runs a gesture once the assistive tool has had its answer, from the event
// queue: a handler may wait in a modal box, and the tool must not wait with
// it. Refused again if a modal box has come up meanwhile.
template <class Control, class Gesture>
void later(Control *control, Gesture gesture)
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
            later(picture(), &PictureBox::performClick);
        else if (name == picture()->doubleClickName())
            later(picture(), &PictureBox::performDoubleClick);
    }

    [[nodiscard]] QStringList keyBindingsForAction(const QString & /*name*/) const override { return {}; }

private:
    [[nodiscard]] PictureBox *picture() const { return static_cast<PictureBox *>(widget()); }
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
    return nullptr;
}

} // namespace

void install()
{
    static const bool installed = (QAccessible::installFactory(accessibleRole), true);
    Q_UNUSED(installed);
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
