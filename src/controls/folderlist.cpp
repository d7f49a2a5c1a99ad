// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/folderlist.h"

#include "controls/layout.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// The folder and drive icons, looked up once, and a fixed type name. The model
// asks for an icon and a type name for every entry of a folder each time the
// folder changes; the toolkit's provider searches the icon theme and reads each
// file's content type for them, which would keep a busy folder's list from
// answering for seconds.
class FolderIcons : public QFileIconProvider
{
public:
    FolderIcons()
        : m_folder(QFileIconProvider::icon(QAbstractFileIconProvider::Folder))
        , m_drive(QFileIconProvider::icon(QAbstractFileIconProvider::Drive))
    {
    }

    [[nodiscard]] QIcon icon(IconType type) const override { return type == Drive ? m_drive : m_folder; }
    [[nodiscard]] QIcon icon(const QFileInfo &info) const override { return info.isRoot() ? m_drive : m_folder; }
    // Every entry has a type name: the model leaves out of a folder's listing
    // the entries read while it has none for them, so that the folders above
    // the one the list opens at would show only part of their folders.
    [[nodiscard]] QString type(const QFileInfo &info) const override
    {
        return info.isRoot() ? QStringLiteral("Drive") : QStringLiteral("Folder");
    }

private:
    const QIcon m_folder;
    const QIcon m_drive;
};

// The folders by their names alone. The model's size, type and date columns
// would be hidden from sight only, and still be read out by screen readers.
class FolderNames : public QFileSystemModel
{
public:
    using QFileSystemModel::QFileSystemModel;

    [[nodiscard]] int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return std::min(QFileSystemModel::columnCount(parent), 1);
    }
};

} // namespace

FolderList::FolderList(QWidget *parent)
    : QTreeView(parent)
{
    auto *folders = new FolderNames(this);
    // One for every list, for the program's whole run: the models' reader
    // threads use it until they end.
    static auto *const icons = new FolderIcons;
    folders->setIconProvider(icons);
    folders->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    folders->setReadOnly(true);
    folders->setRootPath(QString());
    setModel(folders);
    setHeaderHidden(true);
    // Activation opens the folder, so the double-click must not also do it.
    setExpandsOnDoubleClick(false);
    connect(this, &QTreeView::activated, this, &FolderList::toggleFolder);
    // Folders read come in as rows, in batches, before and after the reader
    // says their folder is done, and are sorted in place a moment later.
    connect(folders, &QFileSystemModel::rowsInserted, this, &FolderList::keepStartInView);
    connect(folders, &QFileSystemModel::layoutChanged, this, &FolderList::keepStartInView);
    connect(folders, &QFileSystemModel::directoryLoaded, this, &FolderList::keepStartInView);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &FolderList::describeCurrentFolder);
    openAtCurrentFolder();
    describeCurrentFolder();
}

void FolderList::describeCurrentFolder()
{
    const QString folder = static_cast<QFileSystemModel *>(model())->filePath(currentIndex());
    setAccessibleDescription(folder.isEmpty()
                                 ? QStringLiteral("No folder open")
                                 : QStringLiteral("Current folder: %1").arg(QDir::toNativeSeparators(folder)));
}

void FolderList::openAtCurrentFolder()
{
    auto *folders = static_cast<QFileSystemModel *>(model());
    // The model finds the folders along the path at once; their other
    // children come from its reader thread as they are read.
    const QModelIndex start = folders->index(QDir::currentPath());
    if (!start.isValid())
        return;
    for (QModelIndex above = start.parent(); above.isValid(); above = above.parent())
        expand(above);
    m_start = folders->filePath(start);
    keepStartInView();
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { m_start.clear(); });
}

void FolderList::keepStartInView()
{
    if (m_start.isEmpty())
        return;
    const QModelIndex start = static_cast<QFileSystemModel *>(model())->index(m_start);
    if (!start.isValid())
        return;
    if (currentIndex() != start)
        setCurrentIndex(start);
    scrollTo(start);
}

void FolderList::keyPressEvent(QKeyEvent *event)
{
    m_start.clear();
    QTreeView::keyPressEvent(event);
}

void FolderList::mousePressEvent(QMouseEvent *event)
{
    m_start.clear();
    QTreeView::mousePressEvent(event);
}

void FolderList::wheelEvent(QWheelEvent *event)
{
    m_start.clear();
    QTreeView::wheelEvent(event);
}

void FolderList::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QTreeView::drawRow(painter, option, index);
    if (!hasFocus() || index != currentIndex())
        return;
    // The style's own mark of the current folder is a faint line, which the
    // highlight of the folder chosen hides; the program marks the focus as it
    // does on its buttons, in whichever of black and white stands out more on
    // the row.
    const QRect folder = visualRect(index).intersected(option.rect);
    const QPalette::ColorGroup group = isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    const QColor row =
        palette().color(group, selectionModel()->isSelected(index) ? QPalette::Highlight : QPalette::Base);
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    QPen dots(contrastRatio(black, row) >= contrastRatio(white, row) ? black : white, 1, Qt::CustomDashLine);
    dots.setDashPattern({1, 1});
    dots.setCosmetic(true);
    painter->save();
    painter->setPen(dots);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(folder.adjusted(0, 0, -1, -1));
    painter->restore();
}

void FolderList::toggleFolder(const QModelIndex &folder)
{
    setExpanded(folder, !isExpanded(folder));
}
