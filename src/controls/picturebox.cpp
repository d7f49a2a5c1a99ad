// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/picturebox.h"

#include "controls/announcements.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <new>

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
{
}

QSize PictureBox::pictureSize() const
{
    return size() * devicePixelRatioF();
}

QRgb PictureBox::backgroundColour() const
{
    return palette().color(QPalette::Window).rgb();
}

void PictureBox::setPicture(const QImage &picture)
{
    const qreal ratio = devicePixelRatioF();
    const QSize target = pictureSize();
    // Qt scales an opaque picture smoothly as it is only from 32-bit RGB; from
    // a palette it makes premultiplied ARGB, which the pixmap would then scan
    // for alpha and convert a second time. Converting first spares that pass.
    const QImage opaque = picture.hasAlphaChannel() || picture.format() == QImage::Format_RGB32
                              ? picture
                              : picture.convertToFormat(QImage::Format_RGB32);
    QImage scaled =
        opaque.size() == target ? opaque : opaque.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(std::move(scaled));
    if (pixmap.isNull() && !picture.isNull())
        throw std::bad_alloc();
    m_picture = std::move(pixmap);
    m_picture.setDevicePixelRatio(ratio);
    update();
}

void PictureBox::describePicture(const QString &description)
{
    setAccessibleDescription(description);
    if (isVisible())
        accessibility::announce(this, QStringLiteral("%1: %2.").arg(accessibleName(), description));
}

void PictureBox::setGestureNames(const QString &click, const QString &doubleClick)
{
    m_clickName = click;
    m_doubleClickName = doubleClick;
}

void PictureBox::setGestureKeys(const QKeySequence &click, const QKeySequence &doubleClick)
{
    m_clickKey = click;
    m_doubleClickKey = doubleClick;
}

void PictureBox::performClick()
{
    emit clicked();
}

void PictureBox::performDoubleClick()
{
    emit clicked();
    emit doubleClicked();
}

void PictureBox::paintEvent(QPaintEvent * /*event*/)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    // The copy was made for this size; only a control that changed its size or
    // screen since then has its picture stretched again while painting.
    if (m_picture.deviceIndependentSize() == QSizeF(size()))
        painter.drawPixmap(QPoint(0, 0), m_picture);
    else
        painter.drawPixmap(rect(), m_picture);
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The second press of a double-click: its release must not click again.
    m_pressed = false;
    emit doubleClicked();
}
