#pragma once

#include <QTreeView>

// A list of folders that the user browses as a tree, from the file system's
// roots down: a double-click or Enter opens or shuts the folder under the
// cursor, as the arrow keys and the branch marks do. It shows no files, and it
// never changes the process's current folder.
class FolderList : public QTreeView
{
    Q_OBJECT

public:
    explicit FolderList(QWidget *parent = nullptr);

private:
    void toggleFolder(const QModelIndex &folder);
};
