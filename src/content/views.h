// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

class PictureBox;

// The prepared views of the test suite, each a bitmap file read by its bare
// name from the current folder.
enum class ViewPicture {
    StructView, // the structure of the suite, its containers
    RanCases,   // the suite after a test run
    ZoomInBox,  // a zoom into the selected level-3 container box
    DynaTable,  // the table of test-case results
};

// The file name of a view, exactly as it is looked up.
[[nodiscard]] const char *fileName(ViewPicture view);

// What the view shows, in words, for those who cannot see it.
[[nodiscard]] const char *description(ViewPicture view);

// Reads the view's file anew from the current folder and makes it the target's
// picture, stretched to the target's size, described by the view's
// description. When the file cannot be loaded it throws PictureError and the
// target keeps the picture and the description it had.
void showView(PictureBox &target, ViewPicture view);
