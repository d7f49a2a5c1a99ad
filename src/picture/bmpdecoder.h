// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>

class QIODevice;

// Decodes a BMP file while it is read, row by row, straight into a picture of
// the size it is shown at: the file's own picture is never held whole. One
// parser reads the headers, and every later step uses what it found.
namespace bmp {

// The widest picture decoded: a row of the source is held a few times over,
// which this keeps within 12 MiB, the most a decode works in besides the
// picture it makes.
inline constexpr int MaxWidth = 1 << 17;

// Decodes the BMP file held by device (seekable, open for reading, starting
// with "BM") into a picture of target size, or of its own size where target
// is empty. Pixels with real alpha are laid over background. Throws
// PictureError naming fileName when the file cannot be shown.
[[nodiscard]] QImage decode(QIODevice &device, const QString &fileName, QSize target, QRgb background);

} // namespace bmp
