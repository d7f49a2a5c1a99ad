// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include "controls/form.h"

#include <QPointer>

class PictureBox;

// The test case results window: the table of results as one picture.
class Form2 : public Form
{
    Q_OBJECT

public:
    Form2();

    // Built again after the window was closed, so the member follows it.
    QPointer<PictureBox> imgTable;

protected:
    void createControls() override;
};
