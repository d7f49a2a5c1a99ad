// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/accessibility.h"

#include "controls/accessiblecontrols.h"
#include "controls/busguard.h"

#include <QAccessible>
#include <QObject>
#include <QWidget>

namespace accessibility {

namespace {

// The toolkit asks with each class name of an object's class and its bases in
// turn, this factory before its own, so "Form" answers for every window and
// "QPushButton" for every push button.
QAccessibleInterface *accessibleRole(const QString &className, QObject *object)
{
    if (QAccessibleInterface *announcement = accessibleAnnouncement(object))
        return announcement;
    if (!object || !object->isWidgetType())
        return nullptr;
    return accessibleControl(className, static_cast<QWidget *>(object));
}

} // namespace

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleRole);
        watchBus();
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace accessibility
