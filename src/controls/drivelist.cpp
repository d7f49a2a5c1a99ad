// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/drivelist.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QDir>
#include <QEvent>
#include <QItemSelectionModel>
#include <QMetaObject>
#include <QStorageInfo>

#include <algorithm>
#include <array>

namespace drives {

namespace {

// File systems that hold no disk or share of the user's: the kernel's
// interfaces, memory, packages and containers mounted as file systems.
constexpr std::array SystemFileSystems{
    "autofs",    "binfmt_misc", "bpf",        "cgroup",          "cgroup2",    "configfs",    "debugfs",
    "devpts",    "devtmpfs",    "efivarfs",   "fusectl",         "fuse.lxcfs", "fuse.portal", "fuse.snapfuse",
    "hugetlbfs", "mqueue",      "nsfs",       "overlay",         "proc",       "pstore",      "ramfs",
    "rootfs",    "rpc_pipefs",  "securityfs", "selinuxfs",       "squashfs",   "sysfs",       "tmpfs",
    "tracefs",   "aufs",        "nfsd",       "fuse.gvfsd-fuse",
};

// Shares on the network, which have no device node of their own.
constexpr std::array NetworkFileSystems{"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p"};

// Where the system mounts its own parts; a disk mounted there is not one the
// user goes to.
constexpr std::array SystemFolders{"/boot",
                                   "/efi",
                                   "/proc",
                                   "/sys",
                                   "/dev",
                                   "/run",
                                   "/snap",
                                   "/var/snap",
                                   "/var/lib/docker",
                                   "/var/lib/containers",
                                   "/var/lib/lxc",
                                   "/var/lib/lxd",
                                   "/var/lib/snapd",
                                   "/usr",
                                   "/var",
                                   "/etc",
                                   "/opt",
                                   "/tmp"};
// ... but removable media go under /run/media and /media.
constexpr std::array UserFolders{"/run/media", "/media", "/mnt"};

bool isIn(const QString &path, const QString &folder)
{
    // A root ("/", or a drive's "C:/") ends in the separator already.
    if (folder.endsWith(QLatin1Char('/')))
        return path.startsWith(folder) || path + QLatin1Char('/') == folder;
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

template <std::size_t N>
bool isOneOf(const QString &name, const std::array<const char *, N> &names)
{
    return std::any_of(names.begin(), names.end(), [&name](const char *known) { return name == QLatin1String(known); });
}

template <std::size_t N>
bool isUnder(const QString &path, const std::array<const char *, N> &folders)
{
    return std::any_of(folders.begin(), folders.end(),
                       [&path](const char *folder) { return isIn(path, QString::fromLatin1(folder)); });
}

// A drive letter's root, as Windows names its volumes ("C:/").
bool isDriveRoot(const QString &rootPath)
{
    return rootPath.size() == 3 && rootPath.at(0).isLetter() && rootPath.endsWith(QLatin1String(":/"));
}

bool isUsersVolume(const MountedVolume &volume)
{
    // Windows mounts only the drives a person knows under a letter.
    if (isDriveRoot(volume.rootPath))
        return true;
    if (isOneOf(volume.fileSystemType, SystemFileSystems))
        return false;
    const bool disk = volume.device.startsWith(QLatin1String("/dev/"));
    if (!disk && !isOneOf(volume.fileSystemType, NetworkFileSystems))
        return false;
    if (volume.rootPath == QLatin1String("/"))
        return true;
    return isUnder(volume.rootPath, UserFolders) || !isUnder(volume.rootPath, SystemFolders);
}

// A volume without a label goes by its mount point; a drive letter's root as
// Windows writes it, with a backslash (the system lists "C:/" for "C:\").
QString nameOf(const MountedVolume &volume)
{
    if (!volume.label.isEmpty())
        return volume.label;
    if (isDriveRoot(volume.rootPath))
        return volume.rootPath.left(2) + QLatin1Char('\\');
    return volume.rootPath;
}

// The volume whose mount point is the longest one above path.
const MountedVolume *holding(const QList<MountedVolume> &mounted, const QString &path)
{
    const MountedVolume *found = nullptr;
    for (const MountedVolume &volume : mounted) {
        if (isIn(path, volume.rootPath) && (!found || volume.rootPath.size() > found->rootPath.size()))
            found = &volume;
    }
    return found;
}

// The root of the volume a path is on: its drive letter's on Windows, "/" elsewhere.
QString rootOf(const QString &path)
{
    if (path.size() >= 3 && isDriveRoot(path.left(3)))
        return path.left(3);
    return QStringLiteral("/");
}

} // namespace

DriveChoice driveChoice(const QList<MountedVolume> &mounted, const QString &currentFolder)
{
    const MountedVolume *current = holding(mounted, currentFolder);
    DriveChoice offered;
    QStringList devices;
    // In a root entered with chroot the system lists only the mounts made
    // inside it, and none holds the root's own folders: its root stands for them.
    if (!current) {
        offered.current = 0;
        offered.names << nameOf({rootOf(currentFolder), QString(), QString(), QString()});
        devices << QString();
    }
    for (const MountedVolume &volume : mounted) {
        const bool isCurrent = &volume == current;
        if (!isUsersVolume(volume) && !isCurrent)
            continue;
        // A disk or share mounted in two places (a bind mount) is one drive,
        // under the name of its first mount.
        const qsizetype seen = devices.indexOf(volume.device);
        if (seen >= 0) {
            if (isCurrent)
                offered.current = int(seen);
            continue;
        }
        if (isCurrent)
            offered.current = int(offered.names.size());
        offered.names << nameOf(volume);
        devices << volume.device;
    }
    return offered;
}

QList<MountedVolume> mountedVolumes()
{
    QList<MountedVolume> mounted;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        mounted.append({volume.rootPath(), QString::fromLocal8Bit(volume.device()),
                        QString::fromLatin1(volume.fileSystemType()), volume.name()});
    }
    return mounted;
}

} // namespace drives

DriveList::DriveList(QWidget *parent)
    : QComboBox(parent)
{
    const drives::DriveChoice offered = drives::driveChoice(drives::mountedVolumes(), QDir::currentPath());
    addItems(offered.names);
    setCurrentIndex(offered.current);
    describeChoice();
    connect(this, &QComboBox::currentIndexChanged, this, &DriveList::describeChoice);
    // Its lines are watched as they take the focus, and as they hide, which
    // they also do on Escape, past hidePopup().
    view()->installEventFilter(this);
}

bool DriveList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(this, &DriveList::tellLineWithFocus, Qt::QueuedConnection);
    // Cleared once the event is over: a line chosen with Enter is taken from
    // the cursor right after the drop-down hides.
    if (watched == view() && event->type() == QEvent::Hide) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (QItemSelectionModel *lines = view()->selectionModel(); lines && !view()->isVisible())
                    lines->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
            },
            Qt::QueuedConnection);
    }
    return QComboBox::eventFilter(watched, event);
}

// The drop-down's lines get the focus as the list does, which the toolkit
// tells screen readers of the list alone; the line with the cursor is told
// once the list's own focus has been.
void DriveList::tellLineWithFocus()
{
    QAbstractItemView *lines = view();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(lines);
    const QModelIndex current = lines->currentIndex();
    if (!lines->hasFocus() || !list || !list->tableInterface() || !current.isValid())
        return;
    QAccessibleInterface *line = list->tableInterface()->cellAt(current.row(), current.column());
    if (!line)
        return;
    QAccessibleEvent focus(lines, QAccessible::Focus);
    focus.setChild(list->indexOfChild(line));
    QAccessible::updateAccessibility(&focus);
}

void DriveList::describeChoice()
{
    setAccessibleDescription(currentIndex() < 0 ? QStringLiteral("No drive chosen")
                                                : QStringLiteral("Drive chosen: %1").arg(currentText()));
}
