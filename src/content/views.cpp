// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "content/views.h"

#include "controls/picturebox.h"
#include "picture/pictureloader.h"

#include <cstddef>
#include <new>

namespace {

const ViewFile &entryOf(ViewPicture view)
{
    return ViewFiles.at(static_cast<std::size_t>(view));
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
    // Running out of memory here becomes a PictureError, so callers handle one failure type.
    try {
        target.setPicture(picture);
    } catch (const std::bad_alloc &) {
        throw PictureError(PictureFailure::OutOfMemory, name);
    }
    // Comes last, so a throw above leaves the old description in place.
    target.describePicture(QString::fromLatin1(description(view)));
}
