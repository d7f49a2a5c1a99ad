// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QPushButton>

// A push button in graphical style: its face is flat in the background colour of
// its palette's Button role, inside the system's raised 3D edge, so that the
// colour reads as the button's meaning rather than as a tint of a gradient.
//
// The button with the focus shows the classic dotted rectangle inside its edge,
// in black or white, whichever stands out more against both its face and the
// ground around the button.
class GraphicalButton : public QPushButton
{
    Q_OBJECT

public:
    explicit GraphicalButton(QWidget *parent = nullptr);

    // The colour of the focus rectangle on this button's face.
    [[nodiscard]] QColor focusColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
