// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// Small view bitmaps for tests, each one colour, written where a test wants them.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

inline bool writeView(const QString &path, QColor colour, QSize size = {16, 12})
{
    QImage picture(size, QImage::Format_RGB888);
    picture.fill(colour);
    return picture.save(path, "BMP");
}

// The colour in the middle of what a widget shows, as a person would see it.
inline QColor centreColour(QWidget *widget)
{
    const QImage grab = widget->grab().toImage();
    return grab.pixelColor(grab.rect().center());
}
