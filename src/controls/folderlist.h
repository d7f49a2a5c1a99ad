#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

// A list of folders that the user browses as a tree, from the file system's
// roots down. It opens at the process's current folder, as desktop programs'
// folder lists do: the folders above it opened, the folder itself under the
// cursor and scrolled into view. A double-click or Enter opens or shuts the
// folder under the cursor, as the arrow keys and the branch marks do. It shows
// no files, and it never changes the process's current folder. Its accessible
// description tells the folder under the cursor.
class FolderList : public QTreeView
{
    Q_OBJECT

public:
    explicit FolderList(QWidget *parent = nullptr);

private:
    void openAtCurrentFolder();
    void keepStartInView(const QString &loadedFolder);
    void toggleFolder(const QModelIndex &folder);
    void describeCurrentFolder();

    // The folder the list opened at, kept in view while the folders above it
    // are still being read; the user's first move of the cursor ends that.
    QPersistentModelIndex m_start;
};
