// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <QTreeView>

// A list of folders that the user browses as a tree, from the file system's
// roots down. It opens at the process's current folder, as desktop programs'
// folder lists do: the folders above it opened, the folder itself under the
// cursor and scrolled into view. A double-click or Enter opens or shuts the
// folder under the cursor, as the arrow keys and the branch marks do. It shows
// no files, and it never changes the process's current folder. Its accessible
// description tells the folder under the cursor. While it has the focus, the
// folder under the cursor is marked by a dotted rectangle, as a focused
// control of the program is.
class FolderList : public QTreeView
{
    Q_OBJECT

public:
    explicit FolderList(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void openAtCurrentFolder();
    void keepStartInView();
    void toggleFolder(const QModelIndex &folder);
    void describeCurrentFolder();

    // The folder the list opened at, kept under the cursor and in view while
    // the folders around it are still being read, until the user first moves
    // the cursor or the view. Held by its path: the model may replace the row
    // of a folder it reads again.
    QString m_start;
};
