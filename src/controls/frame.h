// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QGroupBox>

// A captioned frame: an etched line around its area with the caption set into
// the top line near the left, as the system's own frames are drawn. The line
// runs through the middle of the caption's line, so that the frame's corner is
// its outer top-left corner, caption line included.
class Frame : public QGroupBox
{
    Q_OBJECT

public:
    explicit Frame(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
