#include "app/imagereaders.h"

#include "app/firstpaint.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <thread>

namespace app {

void prepareImageReaders()
{
    // Qt's reader asks every image format plugin whether it can read a file
    // before it falls back to its built-in formats, loading each plugin on the
    // first read; a read of a tiny picture does that here instead. The first
    // frame reads no picture, and loading plugins while it is being built
    // would only hold up the loader locks that the window's start needs.
    afterFirstPaint([] {
        std::thread([] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadWrite);
            QImage(1, 1, QImage::Format_RGB32).save(&buffer, "PNG");
            buffer.seek(0);
            QImageReader(&buffer, "png").read();
        }).detach();
    });
}

} // namespace app
