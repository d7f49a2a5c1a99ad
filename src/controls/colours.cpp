// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/colours.h"

#include <algorithm>
#include <cmath>

namespace colours {

namespace {

// The contrast that text needs to be read by those who see less.
constexpr double LegibleContrast = 4.5;
// Text is drawn with its glyphs blended into the ground, so that even their
// fullest pixels can fall a level or two short of its colour: greyed text,
// which is held near the least, keeps that much more than it needs.
constexpr double LegibleGreyContrast = 4.65;

double luminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

} // namespace

double contrastRatio(const QColor &one, const QColor &other)
{
    // By value: minmax of two temporaries would hand back references to them.
    const auto [darker, lighter] = std::minmax({luminance(one), luminance(other)});
    return (lighter + 0.05) / (darker + 0.05);
}

namespace {

// Black or white, whichever stands out more on a ground.
QColor standingOut(const QColor &ground)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrastRatio(black, ground) >= contrastRatio(white, ground) ? black : white;
}

} // namespace

QColor legibleOn(const QColor &ground, const QColor &text)
{
    if (contrastRatio(text, ground) >= LegibleContrast)
        return text;
    return standingOut(ground);
}

QColor legibleGreyOn(const QColor &ground, const QColor &grey)
{
    if (contrastRatio(grey, ground) >= LegibleGreyContrast)
        return grey;
    const QColor far = standingOut(ground);
    // In small steps from the grey: one on the other side of the ground first
    // loses contrast on its way, so no halving would do.
    constexpr int Steps = 255;
    for (int step = 1; step < Steps; ++step) {
        const auto towards = [step](int from, int to) { return from + (to - from) * step / Steps; };
        const QColor nearer(towards(grey.red(), far.red()), towards(grey.green(), far.green()),
                            towards(grey.blue(), far.blue()));
        if (contrastRatio(nearer, ground) >= LegibleGreyContrast)
            return nearer;
    }
    return far;
}

} // namespace colours
