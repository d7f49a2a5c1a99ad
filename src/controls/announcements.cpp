// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/announcements.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>
#include <vector>

namespace accessibility {

namespace {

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

} // namespace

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

QAccessibleInterface *accessibleAnnouncement(QObject *object)
{
    auto *notice = qobject_cast<Notice *>(object);
    return notice ? new AccessibleNotice(notice) : nullptr;
}

} // namespace accessibility

#include "announcements.moc"
