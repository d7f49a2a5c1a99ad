// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// Feeds arbitrary bytes to the picture decoder as the content of a view file,
// decoded at the picture's own size and at a size it is shown at. Every input
// must end in a picture of the size asked for or in a PictureError; anything
// else (a crash, a sanitizer report, a leak, another exception, a hang) is a
// finding.

#include "picture/pictureloader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Where the pixel sum goes, so that the reads are not optimised away.
volatile unsigned pixelSum = 0;

// Reads every pixel the way painting does, so that a picture whose buffer is
// smaller than its size says is caught here.
unsigned checksum(const QImage &picture)
{
    unsigned sum = 0;
    const auto bytes = static_cast<std::size_t>(picture.bytesPerLine());
    for (int y = 0; y < picture.height(); ++y) {
        const uchar *line = picture.constScanLine(y);
        for (std::size_t x = 0; x < bytes; ++x)
            sum += line[x];
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The bytes are read where the fuzzer keeps them, so that a read past
    // their end is caught.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer device(&bytes);
    if (!device.open(QIODevice::ReadOnly))
        std::abort();

    // The size is taken from the input, so that shrinking, growing and mixed
    // axes are all reached.
    const QSize shown(size > 0 ? 1 + data[size - 1] % 97 : 31, size > 1 ? 1 + data[size - 2] % 89 : 17);
    for (const QSize target : {QSize(), shown}) {
        try {
            const QImage picture = decodePicture(device, QStringLiteral("zoomInBox.bmp"), {target, 0xff336699});
            if (picture.isNull() || picture.format() != QImage::Format_RGB32)
                std::abort(); // a refusal must be a PictureError, never a null picture
            if (!target.isEmpty() && picture.size() != target)
                std::abort();
            pixelSum = checksum(picture);
        } catch (const PictureError &error) {
            // A refusal is a correct outcome, but only of the content's kinds:
            // the bytes were there to read.
            switch (error.failure()) {
            case PictureFailure::NotFound:
            case PictureFailure::PermissionDenied:
            case PictureFailure::NotRegularFile:
                std::abort();
            default:
                break;
            }
        }
    }
    return 0;
}
