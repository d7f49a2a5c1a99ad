// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "content/views.h"

#include "controls/picturebox.h"
#include "picture/pictureloader.h"

#include <new>

namespace {

struct ViewEntry
{
    const char *fileName;
    // What the picture shows, in words for screen readers.
    const char *description;
};

ViewEntry entryOf(ViewPicture view)
{
    switch (view) {
    case ViewPicture::StructView:
        return {"structView.bmp", "The structure of the test suite, its level 1, 2 and 3 containers"};
    case ViewPicture::RanCases:
        return {"ranCases.bmp", "The test suite after a test run, its test cases coloured by verdict"};
    case ViewPicture::ZoomInBox:
        return {"zoomInBox.bmp", "A zoom into the selected level 3 container box"};
    case ViewPicture::DynaTable:
        return {"dynaTable.bmp", "The table of test case results"};
    }
    return {"", ""};
}

} // namespace

const char *fileName(ViewPicture view)
{
    return entryOf(view).fileName;
}

const char *description(ViewPicture view)
{
    return entryOf(view).description;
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
