// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// The plain, opaque colours that the tests draw their small pictures in, so
// that a shown pixel can be told by its colour alone.

#include <QRgb>

inline constexpr QRgb Red = 0xffff0000;
inline constexpr QRgb Green = 0xff00ff00;
inline constexpr QRgb Blue = 0xff0000ff;
inline constexpr QRgb Yellow = 0xffffff00;
inline constexpr QRgb Cyan = 0xff00ffff;
inline constexpr QRgb White = 0xffffffff;
inline constexpr QRgb Black = 0xff000000;
