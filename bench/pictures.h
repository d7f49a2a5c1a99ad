// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QSize>
#include <QString>

#include <array>
#include <span>

// The bitmaps the view benchmarks load, each written once at start into a
// folder of its own under a temporary folder, under the file name of the view
// that a picture click shows: squares at every size and depth, a screen's
// size, 8-bit pictures compressed with RLE (as a drawing program writes
// them, and in long runs of one colour), and 32-bit pictures plain, with
// bit fields and with an alpha mask, the same pixels.
struct BenchPicture
{
    // How a 32-bit picture's channels are stated: plain blue, green, red and
    // a spare byte; the same as bit fields; or in a Windows 5 header with an
    // alpha mask, every pixel opaque, as many programs write 32-bit files.
    enum class Masks { None, BitFields, Alpha };

    int width;
    int height;
    int bitsPerPixel;
    bool rle = false;
    Masks masks = Masks::None;
    // An RLE picture of runs of 50 pixels of one colour, and nothing else.
    bool longRuns = false;
};

inline constexpr std::array<BenchPicture, 18> BenchPictures{{
    {800, 800, 24},
    {800, 800, 8},
    {1920, 1080, 24},
    {1920, 1080, 8},
    {1920, 1080, 8, true},
    {4000, 4000, 24},
    {4000, 4000, 8},
    {8000, 8000, 24},
    {8000, 8000, 8},
    {8000, 8000, 8, true},
    {1920, 1080, 8, true, BenchPicture::Masks::None, true},
    {8000, 8000, 8, true, BenchPicture::Masks::None, true},
    {1920, 1080, 32},
    {1920, 1080, 32, false, BenchPicture::Masks::BitFields},
    {1920, 1080, 32, false, BenchPicture::Masks::Alpha},
    {8000, 8000, 32},
    {8000, 8000, 32, false, BenchPicture::Masks::BitFields},
    {8000, 8000, 32, false, BenchPicture::Masks::Alpha},
}};

// The picture's name in benchmark names and folders: "1920x1080/24bit",
// "8000x8000/8bit-rle", "8000x8000/8bit-rle-runs", "1920x1080/32bit-bitfields",
// "1920x1080/32bit-alpha".
[[nodiscard]] QString nameOf(const BenchPicture &picture);
// The path of the picture's bitmap, once written.
[[nodiscard]] QString pathOf(const BenchPicture &picture);

// The picture area of the main window in device pixels at a device pixel ratio
// of 1: the size every view is scaled to.
inline constexpr QSize PictureAreaSize{801, 817};

// Writes the bitmaps; returns false when one cannot be written as asked.
[[nodiscard]] bool writeBenchPictures(std::span<const BenchPicture> pictures = BenchPictures);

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
