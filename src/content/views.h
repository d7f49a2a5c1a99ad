// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// ViewPicture and ViewFiles, made from data/views.txt.
#include "content/viewlist.h"

class PictureBox;

// The file name of a view, exactly as it is looked up.
[[nodiscard]] const char *fileName(ViewPicture view);

// What the view shows, in words, for those who cannot see it.
[[nodiscard]] const char *description(ViewPicture view);

// Reads the view's file anew from the current folder and makes it the target's
// picture, stretched to the target's size, described by the view's
// description. When the file cannot be loaded it throws PictureError and the
// target keeps the picture and the description it had.
void showView(PictureBox &target, ViewPicture view);
