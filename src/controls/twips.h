// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QRect>
#include <QSize>

// Every place and size of a window or control is given in twips, 1/1440 inch.
// Qt lays widgets out in device-independent pixels at 96 logical dots per inch,
// so 15 twips make one pixel, and Qt scales pixels to the screen's density.
struct TwipsRect
{
    int left;
    int top;
    int width;
    int height;
};

struct TwipsSize
{
    int width;
    int height;
};

namespace twips {

inline constexpr int PerPixel = 15;

// The one conversion from twips to pixels: rounded to the nearest pixel, halves
// away from zero.
[[nodiscard]] constexpr int toPixels(int twips)
{
    return twips >= 0 ? (twips + PerPixel / 2) / PerPixel : -((-twips + PerPixel / 2) / PerPixel);
}

[[nodiscard]] constexpr QSize toPixels(TwipsSize size)
{
    return {toPixels(size.width), toPixels(size.height)};
}

[[nodiscard]] constexpr QRect toPixels(TwipsRect rect)
{
    return {toPixels(rect.left), toPixels(rect.top), toPixels(rect.width), toPixels(rect.height)};
}

} // namespace twips
