#include "content/views.h"

#include "controls/picturebox.h"
#include "picture/pictureloader.h"

#include <new>

const char *fileName(ViewPicture view)
{
    switch (view) {
    case ViewPicture::StructView:
        return "structView.bmp";
    case ViewPicture::RanCases:
        return "ranCases.bmp";
    case ViewPicture::ZoomInBox:
        return "zoomInBox.bmp";
    case ViewPicture::DynaTable:
        return "dynaTable.bmp";
    }
    return "";
}

void showView(PictureBox &target, ViewPicture view)
{
    const QString name = QString::fromLatin1(fileName(view));
    // Decoded once, straight at the size the control shows it at.
    const QImage picture = loadPicture(name, {target.pictureSize(), target.backgroundColour()});
    try {
        target.setPicture(picture);
    } catch (const std::bad_alloc &) {
        throw PictureError(PictureFailure::OutOfMemory, name);
    }
}
