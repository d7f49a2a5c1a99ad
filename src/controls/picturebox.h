// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QKeySequence>
#include <QPixmap>
#include <QWidget>

class QImage;

// A picture control that stretches its picture to its own width and height,
// each axis by itself, and has no border. Without a picture it paints nothing,
// so the window's background shows through.
//
// It reports a click on the release of the left button inside it, and a
// double-click on the second press; the release that ends a double-click is
// not a second click. A double-click thus arrives as clicked() followed by
// doubleClicked().
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    // Replaces the picture. An image of any other size than pictureSize() is
    // scaled once, here, to that size; only that copy is kept, and painting
    // never scales. Throws std::bad_alloc when there is no memory for it.
    void setPicture(const QImage &picture);

    // The size in device pixels that the picture is shown at.
    [[nodiscard]] QSize pictureSize() const;
    // The colour that shows through where the picture is transparent: the
    // window's background.
    [[nodiscard]] QRgb backgroundColour() const;

    [[nodiscard]] bool hasPicture() const { return !m_picture.isNull(); }

    // Says what the picture shows, for screen readers: it becomes the
    // control's accessible description and is announced while it is on screen.
    void describePicture(const QString &description);

    // The gestures as assistive tools perform them, by these names. A control
    // given no names offers them no action.
    void setGestureNames(const QString &click, const QString &doubleClick);
    [[nodiscard]] QString clickName() const { return m_clickName; }
    [[nodiscard]] QString doubleClickName() const { return m_doubleClickName; }

    // The keys of the window that do what the gestures do, as assistive tools
    // tell them; the picture itself takes no key.
    void setGestureKeys(const QKeySequence &click, const QKeySequence &doubleClick);
    [[nodiscard]] QKeySequence clickKey() const { return m_clickKey; }
    [[nodiscard]] QKeySequence doubleClickKey() const { return m_doubleClickKey; }

    // What the mouse delivers: a click, and a double-click as a click
    // followed by a double-click.
    void performClick();
    void performDoubleClick();

signals:
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QPixmap m_picture;
    bool m_pressed = false;
    QString m_clickName;
    QString m_doubleClickName;
    QKeySequence m_clickKey;
    QKeySequence m_doubleClickKey;
};
