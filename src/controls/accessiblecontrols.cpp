// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/accessiblecontrols.h"

#include "controls/accessibletext.h"
#include "controls/modality.h"
#include "controls/picturebox.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>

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

} // namespace

QAccessibleInterface *accessibleControl(const QString &className, QWidget *widget)
{
    if (className == QLatin1String("Form"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("PictureBox"))
        return new AccessiblePicture(static_cast<PictureBox *>(widget));
    if (className == QLatin1String("QPushButton"))
        return new AccessibleButton(static_cast<QPushButton *>(widget));
    if (className == QLatin1String("QLineEdit"))
        return accessibleTextBox(static_cast<QLineEdit *>(widget));
    if (className == QLatin1String("QMessageBox"))
        return new AccessibleMessageBox(static_cast<QMessageBox *>(widget));
    if (className == QLatin1String("QDialogButtonBox"))
        return new AccessibleButtonRow(widget);
    return nullptr;
}

} // namespace accessibility
