// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QString>
#include <QTreeView>

#include <memory>
#include <vector>

// The file system's folders as a tree, by their names alone, from the roots
// (the drives) down. A folder's subfolders are read once, on the calling
// thread, when the tree is first asked to show them (a view opening the
// folder, or a path through it being reached); the tree is never read again
// and does not follow later changes on the disk. A folder that cannot be read
// has no subfolders. Hidden folders are left out, except on the way to a path
// reached.
class FolderTree : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit FolderTree(QObject *parent = nullptr);
    ~FolderTree() override;

    // The folder at path, with every folder on the way to it read; invalid
    // where path is no folder on a drive of the tree. The path as the toolkit
    // names it, or as the system does.
    QModelIndex reach(const QString &path);
    QModelIndex reachSystemPath(const QByteArray &path);
    // The folder's absolute path as the user reads it, with '/' between the
    // names; empty for none.
    [[nodiscard]] QString filePath(const QModelIndex &index) const;

    [[nodiscard]] QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QModelIndex parent(const QModelIndex &child) const override;
    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    [[nodiscard]] bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    struct Folder;

    [[nodiscard]] Folder *folderOf(const QModelIndex &index) const;
    [[nodiscard]] QModelIndex indexOf(const Folder *folder) const;
    void readDrives();
    void read(Folder *folder);
    Folder *addFolder(Folder *parent, const QString &name, const QByteArray &systemName);

    std::unique_ptr<Folder> m_top;
    const QIcon m_folderIcon;
    const QIcon m_driveIcon;
};

// A list of folders that the user browses as a tree, from the file system's
// roots down. It opens at the process's current folder when it is first
// shown, as desktop programs' folder lists do: the folders above it opened,
// the folder itself under the cursor and scrolled into view. A double-click
// or Enter opens or shuts the folder under the cursor, as the arrow keys and
// the branch marks do. It shows no files, and it never changes the process's
// current folder. Its accessible description tells the folder under the
// cursor. While it has the focus, the folder under the cursor is marked by a
// dotted rectangle, as a focused control of the program is.
class FolderList : public QTreeView
{
    Q_OBJECT

public:
    explicit FolderList(QWidget *parent = nullptr);

    [[nodiscard]] FolderTree *folders() const { return m_folders; }

protected:
    void showEvent(QShowEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void openAtCurrentFolder();
    void toggleFolder(const QModelIndex &folder);
    void describeCurrentFolder();

    FolderTree *const m_folders;
    bool m_opened = false;
};
