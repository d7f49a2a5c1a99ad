#include "controls/graphicalbutton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

GraphicalButton::GraphicalButton(QWidget *parent)
    : QPushButton(parent)
{
    // Enter presses the button that has the focus, as Space does; no button is
    // a default button.
    setAutoDefault(true);
}

void GraphicalButton::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    const QRect face = rect();
    const bool sunken = isDown();
    const QBrush background = palette().brush(QPalette::Button);
    qDrawWinButton(&painter, face, palette(), sunken, &background);

    QRect caption = face.adjusted(3, 3, -3, -3);
    if (sunken)
        caption.translate(1, 1);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(caption, Qt::AlignCenter | Qt::TextWordWrap, text());

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = face.adjusted(4, 4, -4, -4);
        focus.backgroundColor = background.color();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}
