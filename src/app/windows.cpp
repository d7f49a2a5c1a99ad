// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/windows.h"

#include "controls/listbox.h"
#include "controls/picturebox.h"
#include "runtime/application.h"
#include "windows/main/form1.h"
#include "windows/results/form2.h"
#include "windows/selection/form3.h"

#include <QApplication>

#include <memory>

namespace app {

namespace {

template <class Window>
std::unique_ptr<Window> &slotOf()
{
    static std::unique_ptr<Window> slot = [] {
        // A widget must not outlive the application object.
        qAddPostRoutine([] { slotOf<Window>().reset(); });
        return std::unique_ptr<Window>();
    }();
    return slot;
}

// What the main window's buttons and picture open: the other two windows,
// each made on first use.
class MainWindowOpenings final : public ::Form1::Openings
{
public:
    void showSelection() override { app::form3().showForm(); }

    PictureBox &showResults() override
    {
        ::Form2 &results = app::Form2();
        results.showForm();
        // The results window builds its table anew after it was closed.
        return *results.imgTable;
    }
};

::Form1 &makeMainWindow(Form::Opening opening)
{
    static MainWindowOpenings openings;
    std::unique_ptr<::Form1> &slot = slotOf<::Form1>();
    slot = std::make_unique<::Form1>(openings, opening);
    // The message boxes belong to it where no other window is in front.
    runtime::setMainWindow(slot.get());
    return *slot;
}

} // namespace

void reserveWindows()
{
    slotOf<::form3>();
    slotOf<::Form2>();
    slotOf<::Form1>();
}

::Form1 &showMainWindow()
{
    std::unique_ptr<::Form1> &slot = slotOf<::Form1>();
    if (!slot)
        return makeMainWindow(Form::Opening::Maximized);
    slot->showMaximized();
    return *slot;
}

::Form1 &Form1()
{
    std::unique_ptr<::Form1> &slot = slotOf<::Form1>();
    return slot ? *slot : makeMainWindow(Form::Opening::Hidden);
}

::form3 &form3()
{
    std::unique_ptr<::form3> &slot = slotOf<::form3>();
    if (!slot) {
        ::Form1 &main = Form1();
        slot = std::make_unique<::form3>(::form3::SuiteDisplay{*main.imgShow, *main.Stats});
    }
    return *slot;
}

::Form2 &Form2()
{
    std::unique_ptr<::Form2> &slot = slotOf<::Form2>();
    if (!slot)
        slot = std::make_unique<::Form2>();
    return *slot;
}

} // namespace app
