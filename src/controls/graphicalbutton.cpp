// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/graphicalbutton.h"

#include "controls/colours.h"

#include <QPainter>
#include <QPolygon>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// The focus rectangle stands this far inside the button's outer edge, clear of
// the 3D edge.
constexpr int FocusInset = 4;

} // namespace

GraphicalButton::GraphicalButton(QWidget *parent)
    : QPushButton(parent)
{
    // Enter presses the button that has the focus, as Space does; no button is
    // a default button.
    setAutoDefault(true);
}

QColor GraphicalButton::focusColour() const
{
    const QColor face = palette().color(QPalette::Button);
    const QColor ground = parentWidget() ? parentWidget()->palette().color(QPalette::Window) : face;
    const auto worst = [&](const QColor &mark) {
        return std::min(colours::contrastRatio(mark, face), colours::contrastRatio(mark, ground));
    };
    return worst(Qt::black) >= worst(Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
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
        // Every second pixel of the rectangle's outline, counted from its
        // top-left corner, as the classic focus rectangle is dotted.
        const QRect mark = face.adjusted(FocusInset, FocusInset, -FocusInset, -FocusInset);
        QPolygon dots;
        for (int x = mark.left(); x <= mark.right(); ++x) {
            for (const int y : {mark.top(), mark.bottom()}) {
                if ((x + y) % 2 == 0)
                    dots << QPoint(x, y);
            }
        }
        for (int y = mark.top() + 1; y < mark.bottom(); ++y) {
            for (const int x : {mark.left(), mark.right()}) {
                if ((x + y) % 2 == 0)
                    dots << QPoint(x, y);
            }
        }
        painter.setPen(focusColour());
        painter.drawPoints(dots);
    }
}
