// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/modality.h"

#include <QApplication>
#include <QWidget>

namespace accessibility {

bool blockedByModalWindow(const QWidget *widget)
{
    const QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !widget || modal->windowModality() != Qt::ApplicationModal)
        return false;
    // The modal window itself, and whatever it opened, take input.
    for (const QWidget *up = widget; up; up = up->parentWidget()) {
        if (up == modal)
            return false;
    }
    return true;
}

} // namespace accessibility
