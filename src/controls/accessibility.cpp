#include "controls/accessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace accessibility {

namespace {

// The toolkit asks with each class name of a widget's class and its bases in
// turn, so "Form" answers for every window.
QAccessibleInterface *accessibleRole(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("Form"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("PictureBox"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    return nullptr;
}

} // namespace

void install()
{
    static const bool installed = (QAccessible::installFactory(accessibleRole), true);
    Q_UNUSED(installed);
}

} // namespace accessibility
