#pragma once

#include <QSize>
#include <QString>

#include <array>

// The bitmaps the view benchmarks load: every size at every depth, each written
// once at start into a folder of its own under a temporary folder, under the
// file name of the view that a picture click shows.
struct BenchPicture
{
    int side;
    int bitsPerPixel;
};

inline constexpr std::array<BenchPicture, 6> BenchPictures{{
    {800, 24},
    {800, 8},
    {4000, 24},
    {4000, 8},
    {8000, 24},
    {8000, 8},
}};

// The picture area of the main window in device pixels at a device pixel ratio
// of 1: the size every view is scaled to.
inline constexpr QSize PictureAreaSize{801, 817};

// Writes every bitmap; returns false when one cannot be written as asked.
[[nodiscard]] bool writeBenchPictures();

// The folder that holds the bitmap of the given size and depth.
[[nodiscard]] QString folderOf(const BenchPicture &picture);
