// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QColor>

// How colours read against one another, by their contrast ratio as the web's
// accessibility guidelines measure it.
namespace colours {

// The contrast ratio of two colours, 1 to 21, from their relative luminance.
[[nodiscard]] double contrastRatio(const QColor &one, const QColor &other);

// The colour that text takes on a ground: its own where it stands out at
// 4.5:1 or more, else black or white, whichever stands out more.
[[nodiscard]] QColor legibleOn(const QColor &ground, const QColor &text);

// The colour that greyed text takes on a ground: its own where it stands out
// at 4.5:1 or more as drawn, else the nearest colour on the way from it to
// black or white, whichever stands out more, that does; so it still reads as
// greyed.
[[nodiscard]] QColor legibleGreyOn(const QColor &ground, const QColor &grey);

} // namespace colours
