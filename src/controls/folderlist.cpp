#include "controls/folderlist.h"

#include <QDir>
#include <QFileSystemModel>

FolderList::FolderList(QWidget *parent)
    : QTreeView(parent)
{
    auto *folders = new QFileSystemModel(this);
    folders->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    folders->setReadOnly(true);
    folders->setRootPath(QString());
    setModel(folders);
    // Only the folder names: no size, type or date columns.
    for (int column = 1; column < folders->columnCount(); ++column)
        hideColumn(column);
    setHeaderHidden(true);
    // Activation opens the folder, so the double-click must not also do it.
    setExpandsOnDoubleClick(false);
    connect(this, &QTreeView::activated, this, &FolderList::toggleFolder);
}

void FolderList::toggleFolder(const QModelIndex &folder)
{
    setExpanded(folder, !isExpanded(folder));
}
