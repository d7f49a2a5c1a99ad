#include "controls/layout.h"

#include <QPalette>

QFont FontSpec::toFont() const
{
    QFont font(QString::fromLatin1(face));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

namespace layout {

void apply(QWidget *control, const ControlSpec &spec)
{
    control->setObjectName(spec.name);
    control->setGeometry(twips::toPixels(spec.rect));
    if (spec.font)
        control->setFont(spec.font->toFont());
    if (spec.background) {
        QPalette palette = control->palette();
        palette.setColor(QPalette::Window, QColor(*spec.background));
        palette.setColor(QPalette::Button, QColor(*spec.background));
        control->setPalette(palette);
        control->setAutoFillBackground(true);
    }
    control->lower();
}

} // namespace layout
