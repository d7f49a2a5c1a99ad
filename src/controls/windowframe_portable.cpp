// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/windowframe.h"

// Elsewhere than on X11 the toolkit knows a window's frame as soon as the
// window exists, and no window manager says one before.
namespace windowframe {

std::optional<QMarginsF> around(const QWindow &window)
{
    if (!window.handle())
        return std::nullopt;
    return QMarginsF(window.frameMargins());
}

std::optional<QPoint> clientCorner(const QWindow &window)
{
    if (!window.handle())
        return std::nullopt;
    return window.geometry().topLeft();
}

bool readFromTree()
{
    return false;
}

bool placesRemappedWindowsAnew()
{
    return false;
}

struct Watch::Native
{};

Watch::Watch(QObject *parent)
    : QObject(parent)
{
}

Watch::~Watch() = default;

std::optional<QMarginsF> Watch::forNewWindow() const
{
    return std::nullopt;
}

} // namespace windowframe
