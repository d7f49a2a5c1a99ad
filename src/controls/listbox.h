// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QListWidget>

// A list box: one line of text a row, each row as high as a line of its font,
// so that a list shows as many lines as its height holds. Lines wider than the
// list are cut at its edge, with no horizontal scroll bar. Its lines stay
// readable while it is disabled.
//
// Whenever its lines change, it announces them to screen readers, which would
// not learn of the change otherwise: a disabled list never has the focus.
class ListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit ListBox(QWidget *parent = nullptr);
    ~ListBox() override;

private:
    void announceLines();
};
