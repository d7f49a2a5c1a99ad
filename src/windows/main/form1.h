// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include "controls/controlarray.h"
#include "controls/form.h"

class Frame;
class GraphicalButton;
class ListBox;
class PictureBox;
class QLabel;
class QLineEdit;

// The main window: the control panel with the colour legend, the action
// buttons and the statistics list down the left, the picture area beside it.
class Form1 : public Form
{
    Q_OBJECT

public:
    // The windows that the main window opens, which the application provides.
    class Openings
    {
    public:
        // Shows the test suite selection dialog ("Load Test Suite").
        virtual void showSelection() = 0;
        // Shows the results window and yields its table, which the picture's
        // double-click fills.
        virtual PictureBox &showResults() = 0;

    protected:
        ~Openings() = default;
    };

    explicit Form1(Openings &openings, Opening opening = Opening::Hidden);

    // Event handlers; the index of a control-array element is not used.
    void Command1_Click(int index);
    void Command2_Click();
    void Command3_Click();
    void imgShow_Click();
    void cmdLoad_Click(int index);
    void imgShow_DblClick();

    // The window's own controls, topmost first.
    ListBox *Stats = nullptr;
    Frame *frmCtrlPannel = nullptr;
    PictureBox *imgShow = nullptr;

    // In frmCtrlPannel, topmost first.
    ControlArray<GraphicalButton> cmdLoad;
    ControlArray<GraphicalButton> Command1;
    ControlArray<QLineEdit> Text1;
    Frame *Frame1 = nullptr;
    Frame *Frame2 = nullptr;
    ControlArray<QLabel> Label1;
    QLabel *lblLegend = nullptr;

    // In Frame1, topmost first.
    GraphicalButton *Command3 = nullptr;
    GraphicalButton *Command2 = nullptr;

protected:
    void createControls() override;

private:
    Openings &m_openings;

    void setTabOrder();
    void describeControls();
    void wireEvents();
    void createPictureKeys();
};
