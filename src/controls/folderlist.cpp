#include "controls/folderlist.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileSystemModel>

#include <algorithm>

namespace {

// The folder and drive icons, looked up once. The model asks for an icon and a
// type name for every entry of a folder each time the folder changes, on the
// user interface thread; the toolkit's provider searches the icon theme and
// reads each file's content type for it, which in a busy folder kept the
// program from answering for seconds.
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
    [[nodiscard]] QString type(const QFileInfo & /*info*/) const override { return {}; }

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
    // children come from a reader thread later.
    const QModelIndex start = folders->index(QDir::currentPath());
    if (!start.isValid())
        return;
    for (QModelIndex above = start.parent(); above.isValid(); above = above.parent())
        expand(above);
    setCurrentIndex(start);
    scrollTo(start);
    m_start = start;
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { m_start = QPersistentModelIndex(); });
}

void FolderList::keepStartInView(const QString & /*loadedFolder*/)
{
    // Folders read above the start push it down, out of view; bring it back
    // until the user has moved the cursor.
    if (m_start.isValid())
        scrollTo(m_start);
}

void FolderList::toggleFolder(const QModelIndex &folder)
{
    setExpanded(folder, !isExpanded(folder));
}
