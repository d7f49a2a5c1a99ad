/*
 * Turns layout table rows into widget settings, converting twips to pixels, and links controls
 * into a tab chain.
 */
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

void apply(QWidget *control, const ControlSpec &row)
{
    control->setObjectName(row.name);
    control->setGeometry(twips::toPixels(row.rect));
    if (row.font)
        control->setFont(row.font->toFont());
    if (row.background) {
        QPalette palette = control->palette();
        // Window fills a plain widget, Button the face that GraphicalButton paints; QColor ignores
        // the alpha byte, so 0xFFFFFF is opaque white.
        palette.setColor(QPalette::Window, QColor(*row.background));
        palette.setColor(QPalette::Button, QColor(*row.background));
        control->setPalette(palette);
        control->setAutoFillBackground(true);
    }
    control->lower();
}

void chainTabOrder(std::initializer_list<QWidget *> order)
{
    QWidget *previous = nullptr;
    for (QWidget *control : order) {
        // The first control has no predecessor, so three controls make two links.
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

} // namespace layout
