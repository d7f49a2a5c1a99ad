// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/drivelist.h"
#include "controls/folderlist.h"
#include "trywait.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(QList<MountedVolume>)

// The drive list and the folder list of the selection dialog, as a person
// meets them: the drives a file manager would show, and the folder list open
// at the current folder.
class DrivesFoldersTest : public QObject
{
    Q_OBJECT

private slots:
    void driveChoice_data();
    void driveChoice();
    void machineVolumes();
    void folderListOpensAtCurrentFolder();
};

void DrivesFoldersTest::driveChoice_data()
{
    QTest::addColumn<QList<MountedVolume>>("mounted");
    QTest::addColumn<QString>("currentFolder");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("current");

    const MountedVolume root{"/", "/dev/sda2", "ext4", ""};
    QTest::newRow("a desktop with a stick in")
        << QList<MountedVolume>{root,
                                {"/boot/efi", "/dev/sda1", "vfat", "EFI"},
                                {"/proc", "proc", "proc", ""},
                                {"/sys", "sysfs", "sysfs", ""},
                                {"/dev", "udev", "devtmpfs", ""},
                                {"/run", "tmpfs", "tmpfs", ""},
                                {"/dev/shm", "tmpfs", "tmpfs", ""},
                                {"/run/user/1000", "tmpfs", "tmpfs", ""},
                                {"/snap/core22/1380", "/dev/loop3", "squashfs", ""},
                                {"/home", "/dev/sda3", "ext4", "Home"},
                                {"/media/anna/USBSTICK", "/dev/sdb1", "vfat", "USBSTICK"},
                                {"/run/media/anna/Backup disk", "/dev/sdc1", "exfat", ""}}
        << "/media/anna/USBSTICK/suites" << QStringList{"/", "Home", "USBSTICK", "/run/media/anna/Backup disk"} << 2;
    QTest::newRow("a container: overlay root, bound files, a sandbox")
        << QList<MountedVolume>{{"/", "overlay", "overlay", ""},
                                {"/etc/hosts", "/dev/vda", "ext4", ""},
                                {"/etc/resolv.conf", "/dev/vda", "ext4", ""},
                                {"/mnt/sandboxing/tools", "none", "model_tools_unavailable", ""},
                                {"/var/lib/docker/overlay2/4f1/merged", "overlay", "overlay", ""},
                                {"/work", "/dev/vdb", "ext4", ""}}
        << "/root" << QStringList{"/", "/work"} << 0;
    QTest::newRow("a disk bound a second time")
        << QList<MountedVolume>{{"/", "/dev/vda", "ext4", ""}, {"/srv/chroot", "/dev/vda", "ext4", ""}}
        << "/srv/chroot/work" << QStringList{"/"} << 0;
    QTest::newRow("started on a memory file system")
        << QList<MountedVolume>{root, {"/tmp", "tmpfs", "tmpfs", ""}} << "/tmp/suite" << QStringList{"/", "/tmp"} << 1;
    QTest::newRow("a share on the network")
        << QList<MountedVolume>{root, {"/mnt/lab", "server:/export/lab", "nfs4", ""}, {"/mnt/other", "x", "fuse", ""}}
        << "/mnt/lab/h248" << QStringList{"/", "/mnt/lab"} << 1;
    QTest::newRow("the root by its label") << QList<MountedVolume>{{"/", "/dev/nvme0n1p2", "btrfs", "Debian"}}
                                           << "/home/anna" << QStringList{"Debian"} << 0;
    QTest::newRow("Windows' drives") << QList<MountedVolume>{{"C:/", R"(\\?\Volume{6a1f}\)", "NTFS", ""},
                                                             {"D:/", R"(\\?\Volume{90c2}\)", "NTFS", "DATA"},
                                                             {"E:/", R"(\\?\Volume{77e0}\)", "FAT32", "STICK"}}
                                     << "E:/suites" << QStringList{R"(C:\)", "DATA", "STICK"} << 2;
    // Inside a root entered with chroot the system lists only the mounts made
    // there, none of which holds the root's own folders.
    const QList<MountedVolume> buildRoot{{"/proc", "proc", "proc", ""},    {"/sys", "sysfs", "sysfs", ""},
                                         {"/dev", "udev", "devtmpfs", ""}, {"/dev/pts", "devpts", "devpts", ""},
                                         {"/tmp", "tmpfs", "tmpfs", ""},   {"/build/corpus", "/dev/vdb", "ext4", ""}};
    QTest::newRow("a build root") << buildRoot << "/build/quillmark" << QStringList{"/", "/build/corpus"} << 0;
    QTest::newRow("a build root, in its memory file system")
        << buildRoot << "/tmp/suite" << QStringList{"/tmp", "/build/corpus"} << 0;
    QTest::newRow("a Windows folder on no drive listed")
        << QList<MountedVolume>{{"D:/", R"(\\?\Volume{90c2}\)", "NTFS", "DATA"}} << "C:/suites"
        << QStringList{R"(C:\)", "DATA"} << 0;
    // A folder whose name begins with a mount point's is not on that volume.
    QTest::newRow("beside a mount point of a like name")
        << QList<MountedVolume>{root, {"/media/usb", "/dev/sdb1", "vfat", "STICK"}} << "/media/usb2/suites"
        << QStringList{"/", "STICK"} << 0;
}

void DrivesFoldersTest::driveChoice()
{
    QFETCH(QList<MountedVolume>, mounted);
    QFETCH(QString, currentFolder);
    QFETCH(QStringList, names);
    QFETCH(int, current);

    const drives::DriveChoice offered = drives::driveChoice(mounted, currentFolder);
    QCOMPARE(offered.names, names);
    QCOMPARE(offered.current, current);
}

// On this machine, whatever it mounts: no kernel interface or memory file
// system is offered unless it holds the current folder, and a volume is chosen.
void DrivesFoldersTest::machineVolumes()
{
#ifdef Q_OS_WIN
    // Every volume there has a drive letter: the one of the current folder is chosen.
    QVERIFY(QDir::setCurrent(QDir::tempPath()));
    const DriveList drives;
    QVERIFY(drives.count() > 0);
    const QStorageInfo holding(QDir::tempPath());
    QCOMPARE(drives.currentText(),
             holding.name().isEmpty() ? QDir::toNativeSeparators(holding.rootPath()) : holding.name());
    return;
#endif
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        QSKIP("no /proc/self/mounts on this system");
    QStringList system;
    const QStringList systemTypes{"proc",    "sysfs", "devtmpfs", "devpts",   "cgroup",
                                  "cgroup2", "tmpfs", "overlay",  "squashfs", "mqueue"};
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 2 && systemTypes.contains(QString::fromLatin1(fields[2])))
            system << QString::fromLocal8Bit(fields[1]);
    }

    const DriveList list;
    QVERIFY(list.count() > 0);
    QVERIFY(list.currentIndex() >= 0);
    const QString currentFolder = QDir::currentPath() + QLatin1Char('/');
    for (int row = 0; row < list.count(); ++row) {
        const QString name = list.itemText(row);
        if (system.contains(name))
            QVERIFY2(row == list.currentIndex() && currentFolder.startsWith(name + QLatin1Char('/')), qPrintable(name));
    }
}

// Deep below many folders, the current folder is still the one under the
// cursor and in view once every folder above it has been read; and the list
// leaves the process's current folder as it was.
void DrivesFoldersTest::folderListOpensAtCurrentFolder()
{
    QTemporaryDir top;
    QVERIFY(top.isValid());
    QDir base(top.path());
    for (int i = 0; i < 80; ++i)
        QVERIFY(base.mkpath(QStringLiteral("folder%1").arg(i, 2, 10, QLatin1Char('0'))));
    QVERIFY(base.mkpath(QStringLiteral("suites/h248")));
    const QString start = base.filePath(QStringLiteral("suites/h248"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(start));

    FolderList list;
    list.resize(305, 126);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto *folders = qobject_cast<QFileSystemModel *>(list.model());
    const QModelIndex current = list.currentIndex();
    QCOMPARE(folders->filePath(current), start);
    for (QModelIndex above = current.parent(); above.isValid(); above = above.parent())
        QVERIFY2(list.isExpanded(above), qPrintable(folders->filePath(above)));
    // The eighty folders beside "suites" are read after the list opened and
    // come in above it.
    QUILLMARK_TRY_COMPARE_WITH_TIMEOUT(folders->rowCount(folders->index(top.path())), 81, 60000);
    // In view from top to bottom; a folder this deep may well reach past the
    // list's right edge.
    const auto startInView = [&list] {
        const QRect row = list.visualRect(list.currentIndex());
        return row.top() >= 0 && row.bottom() < list.viewport()->height();
    };
    QUILLMARK_TRY_VERIFY_WITH_TIMEOUT(startInView(), 60000);
    QCOMPARE(QDir::currentPath(), start);
    QVERIFY(QDir::setCurrent(before));
}

QTEST_MAIN(DrivesFoldersTest)
#include "tst_drivesfolders.moc"
