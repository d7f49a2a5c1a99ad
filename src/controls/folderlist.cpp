// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/folderlist.h"

#include "controls/colours.h"
#include "controls/folderread.h"

#include <QCollator>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>

namespace {

// Drive letters and Windows' folder names are the same in any case; elsewhere
// the case tells names apart.
constexpr Qt::CaseSensitivity NameCase =
#ifdef Q_OS_WIN
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

// The path of a folder in another: a root ("/", "C:/") ends in the separator.
QString pathIn(const QString &parent, const QString &name)
{
    return parent.endsWith(QLatin1Char('/')) ? parent + name : parent + QLatin1Char('/') + name;
}

QByteArray pathIn(const QByteArray &parent, const QByteArray &name)
{
    return parent.endsWith('/') ? parent + name : parent + '/' + name;
}

// Names as the system stores them (UTF-8 where the names are the toolkit's).
bool sameName(const QByteArray &left, const QByteArray &right)
{
    return NameCase == Qt::CaseSensitive ? left == right
                                         : QString::fromUtf8(left).compare(QString::fromUtf8(right), NameCase) == 0;
}

bool startsWithName(const QByteArray &path, const QByteArray &start)
{
    return NameCase == Qt::CaseSensitive ? path.startsWith(start)
                                         : QString::fromUtf8(path).startsWith(QString::fromUtf8(start), NameCase);
}

// A drive by its root, without the separator that only a root keeps ("C:").
QString driveName(const QString &root)
{
    return root.size() > 1 && root.endsWith(QLatin1Char('/')) ? QDir::toNativeSeparators(root.chopped(1)) : root;
}

// Names in the order file managers show them: letters regardless of case,
// numbers by their value ("suite2" before "suite10"), and names that only
// differ in case always in the same order.
class NameOrder
{
public:
    NameOrder()
    {
        m_collator.setNumericMode(true);
        m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    }

    [[nodiscard]] bool operator()(const QString &left, const QString &right) const
    {
        const int order = m_collator.compare(left, right);
        return order != 0 ? order < 0 : left < right;
    }

    // Two names that read alike (one stored in UTF-8, one in Latin-1) in the
    // order of their bytes.
    [[nodiscard]] bool operator()(const folderread::Entry &left, const folderread::Entry &right) const
    {
        if (left.name != right.name)
            return (*this)(left.name, right.name);
        return left.systemName < right.systemName;
    }

private:
    QCollator m_collator;
};

} // namespace

struct FolderTree::Folder
{
    QString name;
    QString path;
    // The path as the system stores it, to read the folder by.
    QByteArray systemPath;
    Folder *parent = nullptr;
    int row = 0;
    bool isDrive = false;
    bool read = false;
    std::vector<std::unique_ptr<Folder>> children;
};

FolderTree::FolderTree(QObject *parent)
    : QAbstractItemModel(parent)
    , m_top(std::make_unique<Folder>())
    , m_folderIcon(QFileIconProvider().icon(QAbstractFileIconProvider::Folder))
    , m_driveIcon(QFileIconProvider().icon(QAbstractFileIconProvider::Drive))
{
}

FolderTree::~FolderTree() = default;

FolderTree::Folder *FolderTree::folderOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Folder *>(index.internalPointer()) : m_top.get();
}

QModelIndex FolderTree::indexOf(const Folder *folder) const
{
    if (folder == m_top.get())
        return {};
    return createIndex(folder->row, 0, folder);
}

QModelIndex FolderTree::index(int row, int column, const QModelIndex &parent) const
{
    const Folder *folder = folderOf(parent);
    if (column != 0 || row < 0 || std::size_t(row) >= folder->children.size())
        return {};
    return createIndex(row, 0, folder->children[std::size_t(row)].get());
}

QModelIndex FolderTree::parent(const QModelIndex &child) const
{
    return child.isValid() ? indexOf(folderOf(child)->parent) : QModelIndex();
}

int FolderTree::rowCount(const QModelIndex &parent) const
{
    return parent.column() > 0 ? 0 : int(folderOf(parent)->children.size());
}

int FolderTree::columnCount(const QModelIndex &parent) const
{
    return parent.column() > 0 ? 0 : 1;
}

// Any folder may hold folders until it is opened, and keeps its branch mark
// once opened, empty or unreadable, as the file system's own model shows it.
bool FolderTree::hasChildren(const QModelIndex &parent) const
{
    return parent.column() <= 0;
}

QVariant FolderTree::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Folder *folder = folderOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return folder->name;
    case Qt::DecorationRole:
        return folder->isDrive ? m_driveIcon : m_folderIcon;
    default:
        return {};
    }
}

QVariant FolderTree::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return tr("Name");
    return QAbstractItemModel::headerData(section, orientation, role);
}

Qt::ItemFlags FolderTree::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool FolderTree::canFetchMore(const QModelIndex &parent) const
{
    return parent.column() <= 0 && !folderOf(parent)->read;
}

void FolderTree::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        readDrives();
    else if (parent.column() == 0)
        read(folderOf(parent));
}

QString FolderTree::filePath(const QModelIndex &index) const
{
    return index.isValid() ? folderOf(index)->path : QString();
}

void FolderTree::readDrives()
{
    if (m_top->read)
        return;
    m_top->read = true;
    const QFileInfoList drives = QDir::drives();
    if (drives.isEmpty())
        return;
    beginInsertRows(QModelIndex(), 0, int(drives.size()) - 1);
    for (const QFileInfo &drive : drives) {
        auto folder = std::make_unique<Folder>();
        folder->path = drive.absoluteFilePath();
        folder->systemPath = folderread::systemName(folder->path);
        folder->name = driveName(folder->path);
        folder->parent = m_top.get();
        folder->row = int(m_top->children.size());
        folder->isDrive = true;
        m_top->children.push_back(std::move(folder));
    }
    endInsertRows();
}

void FolderTree::read(Folder *folder)
{
    if (folder->read)
        return;
    folder->read = true;
    // Symbolic links to folders are folders here, as they are to the user;
    // an unreadable folder lists nothing.
    QList<folderread::Entry> entries = folderread::subfolders(folder->systemPath);
    if (entries.isEmpty())
        return;
    const NameOrder order;
    std::sort(entries.begin(), entries.end(), order);
    beginInsertRows(indexOf(folder), 0, int(entries.size()) - 1);
    folder->children.reserve(std::size_t(entries.size()));
    for (const folderread::Entry &entry : std::as_const(entries)) {
        auto child = std::make_unique<Folder>();
        child->name = entry.name;
        child->path = pathIn(folder->path, entry.name);
        child->systemPath = pathIn(folder->systemPath, entry.systemName);
        child->parent = folder;
        child->row = int(folder->children.size());
        folder->children.push_back(std::move(child));
    }
    endInsertRows();
}

FolderTree::Folder *FolderTree::addFolder(Folder *parent, const QString &name, const QByteArray &systemName)
{
    const NameOrder order;
    auto &children = parent->children;
    const auto at = std::lower_bound(
        children.begin(), children.end(), name,
        [&order](const std::unique_ptr<Folder> &child, const QString &value) { return order(child->name, value); });
    const int row = int(at - children.begin());
    beginInsertRows(indexOf(parent), row, row);
    auto child = std::make_unique<Folder>();
    child->name = name;
    child->path = pathIn(parent->path, name);
    child->systemPath = pathIn(parent->systemPath, systemName);
    child->parent = parent;
    Folder *added = children.insert(at, std::move(child))->get();
    for (auto next = std::size_t(row); next < children.size(); ++next)
        children[next]->row = int(next);
    endInsertRows();
    return added;
}

QModelIndex FolderTree::reach(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (!QDir::isAbsolutePath(clean))
        return {};
    return reachSystemPath(folderread::systemName(clean));
}

QModelIndex FolderTree::reachSystemPath(const QByteArray &path)
{
    readDrives();
    Folder *folder = nullptr;
    for (const auto &drive : m_top->children) {
        if (startsWithName(path, drive->systemPath) || sameName(path + '/', drive->systemPath))
            folder = drive.get();
    }
    if (!folder)
        return {};
    const QList<QByteArray> names = path.mid(folder->systemPath.size()).split('/');
    for (const QByteArray &name : names) {
        if (name.isEmpty() || name == ".")
            continue;
        read(folder);
        const auto &children = folder->children;
        const auto found =
            std::find_if(children.begin(), children.end(), [&name](const std::unique_ptr<Folder> &child) {
                return sameName(child->systemPath.mid(child->systemPath.lastIndexOf('/') + 1), name);
            });
        if (found != children.end()) {
            folder = found->get();
            continue;
        }
        // A hidden folder, or one made since its folder was read: shown
        // since the user is on the way through it.
        if (name == ".." || !folderread::isFolder(pathIn(folder->systemPath, name)))
            return {};
        folder = addFolder(folder, folderread::readable(name), name);
    }
    return indexOf(folder);
}

FolderList::FolderList(QWidget *parent)
    : QTreeView(parent)
    , m_folders(new FolderTree(this))
{
    setModel(m_folders);
    setHeaderHidden(true);
    // Activation opens the folder, so the double-click must not also do it.
    setExpandsOnDoubleClick(false);
    connect(this, &QTreeView::activated, this, &FolderList::toggleFolder);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &FolderList::describeCurrentFolder);
    describeCurrentFolder();
}

void FolderList::describeCurrentFolder()
{
    const QString folder = m_folders->filePath(currentIndex());
    setAccessibleDescription(folder.isEmpty()
                                 ? QStringLiteral("No folder open")
                                 : QStringLiteral("Current folder: %1").arg(QDir::toNativeSeparators(folder)));
}

// The folders are read when the list is first shown, not when it is made,
// and once: shown again, the list is as the user left it.
void FolderList::showEvent(QShowEvent *event)
{
    if (!m_opened) {
        m_opened = true;
        openAtCurrentFolder();
    }
    QTreeView::showEvent(event);
}

void FolderList::openAtCurrentFolder()
{
    const QModelIndex start = m_folders->reachSystemPath(folderread::currentFolder());
    if (!start.isValid())
        return;
    for (QModelIndex above = start.parent(); above.isValid(); above = above.parent())
        expand(above);
    setCurrentIndex(start);
    scrollTo(start);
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
    QPen dots(colours::contrastRatio(black, row) >= colours::contrastRatio(white, row) ? black : white, 1,
              Qt::CustomDashLine);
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
