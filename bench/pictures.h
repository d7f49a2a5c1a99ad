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

// Hostile files that the loader must refuse quickly and in bounded memory:
// their names, and the path of each once written.
inline constexpr std::array<const char *, 5> HostilePictures{{
    "cut-8000x8000.bmp",      // the header of an 8000 x 8000 24-bit bitmap and half its rows
    "liar-100000x100000.bmp", // a header claiming 10^10 pixels over a kilobyte
    "rle-liar.bmp",           // an RLE header claiming 100000 x 100000 pixels over four bytes
    "offset-in-palette.bmp",  // pixel data said to start inside the palette
    "text-chunks.png",        // a PNG of 385 KB of compressed text
}};
[[nodiscard]] bool writeHostilePictures();
[[nodiscard]] QString hostilePath(const char *name);

// The folder that holds the bitmap of the given size and depth.
[[nodiscard]] QString folderOf(const BenchPicture &picture);
