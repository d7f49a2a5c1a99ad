#include "controls/picturebox.h"

#include <QAccessibleWidget>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Screen readers meet the control as a picture, not as an anonymous filler.
QAccessibleInterface *accessiblePicture(const QString &className, QObject *object)
{
    if (className == QLatin1String("PictureBox") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
    return nullptr;
}

} // namespace

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
{
    static const bool accessible = (QAccessible::installFactory(accessiblePicture), true);
    Q_UNUSED(accessible);
}

void PictureBox::setPicture(const QImage &picture)
{
    const qreal ratio = devicePixelRatioF();
    const QSize target = size() * ratio;
    QImage scaled = picture.size() == target
        ? picture
        : picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_picture = QPixmap::fromImage(std::move(scaled));
    m_picture.setDevicePixelRatio(ratio);
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), m_picture);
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
