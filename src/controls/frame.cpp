// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/frame.h"

#include "controls/layout.h"
#include "controls/twips.h"

#include <QPainter>
#include <qdrawutil.h>

namespace {

// Where the caption stands in the top line, and the gap it leaves in the line
// on either side.
constexpr int CaptionLeftTwips = 120;
constexpr int CaptionGapTwips = 30;

} // namespace

Frame::Frame(QWidget *parent)
    : QGroupBox(parent)
{
    // The caption is drawn on the frame's own ground, which breaks the line.
    layout::keepLegible(this, {{QPalette::Window, QPalette::WindowText}});
}

void Frame::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int lineTop = metrics.height() / 2;
    qDrawShadeRect(&painter, rect().adjusted(0, lineTop, 0, 0), palette(), true);

    const QString caption = title();
    if (caption.isEmpty())
        return;
    const int gap = twips::toPixels(CaptionGapTwips);
    const QRect text(twips::toPixels(CaptionLeftTwips), 0, metrics.horizontalAdvance(caption), metrics.height());
    // The caption's ground breaks the line behind it.
    painter.fillRect(text.adjusted(-gap, 0, gap, 0), palette().brush(backgroundRole()));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, caption);
}
