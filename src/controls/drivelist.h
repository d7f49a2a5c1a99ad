// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QComboBox>
#include <QList>
#include <QString>
#include <QStringList>

// A mounted volume as the system lists it.
struct MountedVolume
{
    QString rootPath;
    QString device;
    QString fileSystemType;
    QString label;
};

namespace drives {

// The volumes that a drive list offers, by the names a person knows them by,
// and the one holding the current folder.
struct DriveChoice
{
    QStringList names;
    int current = -1;
};

// Of the mounted volumes, the ones a file manager shows: the root and the
// other disks and shares, without the system's own mounts (kernel interfaces,
// memory file systems, boot partitions, packages and containers mounted as
// file systems, sandboxes) and without a second entry for a disk mounted twice.
// The volume holding currentFolder is always offered, and chosen; where no
// volume listed holds it (a root entered with chroot), its root is offered
// first, and chosen. A volume is named by its label, or by its mount point
// where it has none.
[[nodiscard]] DriveChoice driveChoice(const QList<MountedVolume> &mounted, const QString &currentFolder);

// The machine's mounted volumes, in the order the system lists them.
[[nodiscard]] QList<MountedVolume> mountedVolumes();

} // namespace drives

// A one-line drop-down of the machine's volumes, the one holding the current
// folder chosen. Choosing one changes nothing else. Its accessible
// description tells the drive chosen, on every system; once it has dropped
// down, screen readers learn the line with the cursor, not the bare list.
class DriveList : public QComboBox
{
    Q_OBJECT

public:
    explicit DriveList(QWidget *parent = nullptr);

protected:
    // Once the drop-down has closed, however it closed (a choice, Escape, a
    // click elsewhere), none of its lines has the cursor: the toolkit tells
    // screen readers that the line with the cursor has the focus, shown or
    // not.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void describeChoice();
    void tellLineWithFocus();
};
