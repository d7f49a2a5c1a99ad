// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include "controls/form.h"

#include <QPointer>

class DriveList;
class FolderList;
class Frame;
class QLabel;
class QPushButton;

// The test suite selection dialog: a drive list and a folder list that the
// user can browse, "Select" and "Cancel". Nothing reads what is chosen.
class form3 : public Form
{
    Q_OBJECT

public:
    form3();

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
    void setTabOrder();
    void describeControls();
    void wireEvents();
};
