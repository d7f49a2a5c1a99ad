// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include "controls/form.h"

#include <QPointer>

class DriveList;
class FolderList;
class Frame;
class PictureBox;
class QLabel;
class QListWidget;
class QPushButton;

// The test suite selection dialog: a drive list and a folder list that the
// user can browse, "Select" and "Cancel". Nothing reads what is chosen.
class form3 : public Form
{
    Q_OBJECT

public:
    // Where Select shows the structure of the suite and its statistics: the
    // main window's picture area and statistics list.
    struct SuiteDisplay
    {
        PictureBox &picture;
        QListWidget &statistics;
    };

    explicit form3(SuiteDisplay display);

    // Event handlers.
    void cmdSelect_Click();
    void cmdQuit_Click();

    // The controls are built again after the window was closed, so the members
    // follow them rather than point at what a close discarded.
    // The window's own controls, topmost first.
    QPointer<QPushButton> cmdSelect;
    QPointer<QPushButton> cmdQuit;
    QPointer<Frame> Frame1;

    // In Frame1, topmost first.
    QPointer<DriveList> Drive1;
    QPointer<FolderList> Dir1;
    QPointer<QLabel> Label2;
    QPointer<QLabel> Label1;

protected:
    void createControls() override;

private:
    const SuiteDisplay m_display;

    void setTabOrder();
    void describeControls();
    void wireEvents();
};
