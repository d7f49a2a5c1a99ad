// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QString>

struct Suite;

namespace drawing {

// The sizes of the picture areas that show the views, so that no view needs
// stretching: imgShow in the main window and imgTable in the results window.
inline constexpr QSize ViewSize{801, 817};
inline constexpr QSize TableSize{497, 433};

// Makes the fixed face that every view draws its text with available; returns
// an error text, empty on success.
[[nodiscard]] QString loadFont();

// The containers nested in the legend's colours, each test case a square mark:
// without a verdict (white) in the structure view, in its verdict's colour
// after the run.
[[nodiscard]] QImage structure(const Suite &suite, bool afterRun);

// The zoomed level-3 box enlarged, each mark labelled with its identifier and
// verdict.
[[nodiscard]] QImage zoom(const Suite &suite);

// The table of the zoomed box's test cases: identifier, short name, verdict.
[[nodiscard]] QImage table(const Suite &suite);

} // namespace drawing
