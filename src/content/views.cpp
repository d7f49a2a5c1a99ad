#include "content/views.h"

#include "controls/picturebox.h"
#include "picture/pictureloader.h"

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
    target.setPicture(loadPicture(QString::fromLatin1(fileName(view))));
}
