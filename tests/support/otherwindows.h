// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// What a window that a test makes on its own is handed of the other windows:
// stand-ins that note what the main window asks to open, and a picture and a
// list of their own where the application would hand the other windows' ones,
// made only once asked for, so that a test sees no window it did not ask for.

#include "controls/listbox.h"
#include "controls/picturebox.h"
#include "windows/main/form1.h"
#include "windows/selection/form3.h"

#include <QStringList>

#include <memory>

class OtherWindows final : public Form1::Openings
{
public:
    void showSelection() override { opened << QStringLiteral("selection"); }

    PictureBox &showResults() override
    {
        opened << QStringLiteral("results");
        return made(m_resultsTable);
    }

    [[nodiscard]] form3::SuiteDisplay suiteDisplay() { return {made(m_mainPicture), made(m_mainStatistics)}; }

    // What the main window asked to open, in order.
    QStringList opened;

    [[nodiscard]] PictureBox *resultsTable() const { return m_resultsTable.get(); }
    [[nodiscard]] PictureBox *mainPicture() const { return m_mainPicture.get(); }
    [[nodiscard]] ListBox *mainStatistics() const { return m_mainStatistics.get(); }

private:
    template <class Control>
    static Control &made(std::unique_ptr<Control> &control)
    {
        if (!control)
            control = std::make_unique<Control>();
        return *control;
    }

    std::unique_ptr<PictureBox> m_resultsTable;
    std::unique_ptr<PictureBox> m_mainPicture;
    std::unique_ptr<ListBox> m_mainStatistics;
};
