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

const char *description(ViewPicture view)
{
    switch (view) {
    case ViewPicture::StructView:
        return "The structure of the test suite, its level 1, 2 and 3 containers";
    case ViewPicture::RanCases:
        return "The test suite after a test run, its test cases coloured by verdict";
    case ViewPicture::ZoomInBox:
        return "A zoom into the selected level 3 container box";
    case ViewPicture::DynaTable:
        return "The table of test case results";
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
    target.describePicture(QString::fromLatin1(description(view)));
}
