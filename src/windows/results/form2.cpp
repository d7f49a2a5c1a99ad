// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "windows/results/form2.h"

#include "controls/layout.h"
#include "controls/picturebox.h"

namespace {

// Builds the results window around one picture, which stays empty until showView fills it.
constexpr TwipsSize ClientSize{7530, 6510};

} // namespace

Form2::Form2()
    : Form(QStringLiteral("TestCaseResults"), ClientSize, Placement::CentreScreen)
{
    setFont(Arial12Bold.toFont());
    // Called here because a virtual call from Form's constructor would not reach this class's
    // createControls.
    load();
}

void Form2::createControls()
{
    imgTable = layout::place<PictureBox>(this, {"imgTable", {0, 0, 7455, 6495}});
    imgTable->setAccessibleName(QStringLiteral("Test case results table"));
    // Stands until showView first succeeds; a failed load leaves it.
    imgTable->setAccessibleDescription(QStringLiteral("No table shown yet"));
}
