// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QRgb>

// The colours that stand for the suite's containers and verdicts: the main
// window's legend shows them, and the views are drawn in them.
namespace legend {

inline constexpr QRgb Level1Container = 0x000000;
inline constexpr QRgb Level2Container = 0xFFFF00;
inline constexpr QRgb Level3Container = 0x00FFFF;
inline constexpr QRgb FailedTestCase = 0xFF0000;
inline constexpr QRgb InconclusiveTestCase = 0xC000C0;
inline constexpr QRgb PassedTestCase = 0x00FF00;

} // namespace legend
