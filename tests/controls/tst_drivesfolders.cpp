// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/drivelist.h"
#include "controls/folderlist.h"
#include "trywait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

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
    void folderListOpensThroughHiddenFolders();
    void folderOpensOnItsFolders_data();
    void folderOpensOnItsFolders();
    void folderNames();
    void manyFolders();
    void folderNamedInAnotherEncoding();
    void unreadableFolder();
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

// Deep below many folders, the current folder is under the cursor and in
// view as soon as the list is shown, every folder above it read by then; and
// the list leaves the process's current folder as it was.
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
    FolderTree *folders = list.folders();
    const QModelIndex current = list.currentIndex();
    QCOMPARE(folders->filePath(current), start);
    for (QModelIndex above = current.parent(); above.isValid(); above = above.parent())
        QVERIFY2(list.isExpanded(above), qPrintable(folders->filePath(above)));
    // The eighty folders beside "suites" are there, above it.
    const QModelIndex topFolder = current.parent().parent();
    QCOMPARE(folders->filePath(topFolder), top.path());
    QCOMPARE(folders->rowCount(topFolder), 81);
    QCOMPARE(current.parent().row(), 80);
    // In view from top to bottom; a folder this deep may well reach past the
    // list's right edge.
    const QRect row = list.visualRect(list.currentIndex());
    QVERIFY(row.top() >= 0 && row.bottom() < list.viewport()->height());
    QCOMPARE(QDir::currentPath(), start);
    QVERIFY(QDir::setCurrent(before));
}

// A current folder inside hidden folders is reached through them, and only
// they, of the hidden folders, are shown.
void DrivesFoldersTest::folderListOpensThroughHiddenFolders()
{
    QTemporaryDir top;
    QVERIFY(top.isValid());
    QDir base(top.path());
    QVERIFY(base.mkpath(QStringLiteral(".cache/suites")));
    QVERIFY(base.mkpath(QStringLiteral(".cache/.old")));
    QVERIFY(base.mkpath(QStringLiteral(".config")));
    QVERIFY(base.mkpath(QStringLiteral("visible")));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(base.filePath(QStringLiteral(".cache/suites"))));

    FolderList list;
    list.show();
    QVERIFY(QDir::setCurrent(before));
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    FolderTree *folders = list.folders();
    QCOMPARE(folders->filePath(list.currentIndex()), base.filePath(QStringLiteral(".cache/suites")));
    const QModelIndex cache = list.currentIndex().parent();
    QCOMPARE(folders->rowCount(cache), 1);
    const QModelIndex topFolder = cache.parent();
    QStringList names;
    for (int row = 0; row < folders->rowCount(topFolder); ++row)
        names << folders->index(row, 0, topFolder).data().toString();
    QCOMPARE(names, (QStringList{".cache", "visible"}));
}

// A folder of the list, opened as the user opens it, shows its folders, read
// then; opened and shut again, it shows them once, not read twice.
void DrivesFoldersTest::folderOpensOnItsFolders_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Right") << int(Qt::Key_Right);
    QTest::newRow("plus") << int(Qt::Key_Plus);
}

void DrivesFoldersTest::folderOpensOnItsFolders()
{
    QFETCH(int, key);
    QTemporaryDir top;
    QVERIFY(top.isValid());
    QDir base(top.path());
    QVERIFY(base.mkpath(QStringLiteral("suites/first/inner")));
    QVERIFY(base.mkpath(QStringLiteral("suites/second")));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(base.filePath(QStringLiteral("suites"))));

    FolderList list;
    list.resize(305, 126);
    list.show();
    QVERIFY(QDir::setCurrent(before));
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QModelIndex suites = list.currentIndex();
    QCOMPARE(list.folders()->filePath(suites), base.filePath(QStringLiteral("suites")));
    QCOMPARE(list.folders()->rowCount(suites), 0);
    QTest::keyClick(&list, Qt::Key(key));
    QVERIFY(list.isExpanded(suites));
    QCOMPARE(list.folders()->rowCount(suites), 2);
    // The first of them is drawn below it, in the list.
    const QModelIndex first = list.folders()->index(0, 0, suites);
    QCOMPARE(first.data().toString(), QStringLiteral("first"));
    QVERIFY(list.visualRect(first).top() > list.visualRect(suites).top());
    QCOMPARE(list.indexAt(list.visualRect(first).center()), first);

    list.collapse(suites);
    list.expand(suites);
    QCOMPARE(list.folders()->rowCount(suites), 2);
}

// A folder's subfolders by name, in the order a person sorts them; files,
// hidden folders and links to nothing left out, links to folders kept;
// names beyond ASCII shown as they are written. Each folder is read when it
// is first opened, no sooner.
void DrivesFoldersTest::folderNames()
{
    QTemporaryDir top;
    QVERIFY(top.isValid());
    QDir base(top.path());
    for (const char *name :
         {"suite10", "Suite2", "suite1", "alpha", "Beta", "Prüfungen", "Ωmega 😀", ".hidden", "a/deeper"})
        QVERIFY(base.mkpath(QString::fromUtf8(name)));
    QFile file(base.filePath(QStringLiteral("notes.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QStringList expected{"a", "alpha", "Beta", "Prüfungen", "suite1", "Suite2", "suite10", "Ωmega 😀"};
#ifdef Q_OS_UNIX
    QVERIFY(QFile::link(base.filePath(QStringLiteral("alpha")), base.filePath(QStringLiteral("linked"))));
    QVERIFY(QFile::link(base.filePath(QStringLiteral("gone")), base.filePath(QStringLiteral("dangling"))));
    expected.insert(3, QStringLiteral("linked"));
#endif

    // In the C locale names are sorted by their characters' codes alone.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    FolderTree folders;
    const QModelIndex folder = folders.reach(top.path());
    QVERIFY(folder.isValid());
    QCOMPARE(folders.filePath(folder), top.path());
    QCOMPARE(folders.rowCount(folder), 0);
    folders.fetchMore(folder);
    QLocale::setDefault(before);
    QStringList names;
    for (int row = 0; row < folders.rowCount(folder); ++row)
        names << folders.index(row, 0, folder).data().toString();
    QCOMPARE(names, expected);

    const QModelIndex a = folders.index(0, 0, folder);
    QCOMPARE(folders.filePath(a), base.filePath(QStringLiteral("a")));
    QVERIFY(folders.hasChildren(a));
    QCOMPARE(folders.rowCount(a), 0);
    QVERIFY(folders.canFetchMore(a));
    folders.fetchMore(a);
    QCOMPARE(folders.rowCount(a), 1);
    QCOMPARE(folders.index(0, 0, a).data().toString(), QStringLiteral("deeper"));
    QVERIFY(!folders.canFetchMore(a));
}

// A folder of many thousands of entries lists all its folders, in the order
// of their numbers, and none of its files.
void DrivesFoldersTest::manyFolders()
{
    QTemporaryDir top;
    QVERIFY(top.isValid());
    QDir base(top.path());
    constexpr int Count = 1200;
    for (int i = Count; i >= 1; --i) {
        QVERIFY(base.mkdir(QStringLiteral("case%1").arg(i)));
        QFile file(base.filePath(QStringLiteral("case%1.log").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    FolderTree folders;
    const QModelIndex folder = folders.reach(top.path());
    folders.fetchMore(folder);
    QLocale::setDefault(before);
    QCOMPARE(folders.rowCount(folder), Count);
    for (int row = 0; row < Count; ++row)
        QCOMPARE(folders.index(row, 0, folder).data().toString(), QStringLiteral("case%1").arg(row + 1));
}

// A folder whose name the system stores in another encoding than UTF-8
// (Latin-1 here, as under an ISO-8859-1 locale) is listed, named as it reads,
// beside one of the same name in UTF-8, and the list opens at a current
// folder inside it.
void DrivesFoldersTest::folderNamedInAnotherEncoding()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows stores every name in UTF-16.");
#else
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QByteArray base = QFile::encodeName(top.path());
    QCOMPARE(::mkdir(base + "/caf\xe9", 0755), 0);
    QCOMPARE(::mkdir(base + "/caf\xe9/inner", 0755), 0);
    QVERIFY(QDir(top.path()).mkpath(QStringLiteral("café")));
    const QByteArray before = QFile::encodeName(QDir::currentPath());
    QCOMPARE(::chdir(base + "/caf\xe9/inner"), 0);

    FolderList list;
    list.show();
    QCOMPARE(::chdir(before.constData()), 0);
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QModelIndex inner = list.currentIndex();
    QCOMPARE(inner.data().toString(), QStringLiteral("inner"));
    const QModelIndex latin = inner.parent();
    QCOMPARE(latin.data().toString(), QStringLiteral("café"));
    QCOMPARE(list.folders()->filePath(inner), top.path() + QStringLiteral("/café/inner"));
    QCOMPARE(list.accessibleDescription(), QStringLiteral("Current folder: %1/café/inner").arg(top.path()));
    const QModelIndex topFolder = latin.parent();
    QCOMPARE(list.folders()->rowCount(topFolder), 2);
    QCOMPARE(list.folders()->index(0, 0, topFolder).data().toString(), QStringLiteral("café"));
    QCOMPARE(latin.row(), 1);
#endif
}

// A folder the user may not read keeps its branch mark and opens on nothing,
// and nothing below it is reached. Root reads every folder, so as root the
// test runs again in a child without root's privilege.
void DrivesFoldersTest::unreadableFolder()
{
#ifndef Q_OS_UNIX
    QSKIP("Permission bits are a POSIX system's.");
#else
    const QString given = qEnvironmentVariable("QUILLMARK_UNREADABLE_FOLDER");
    QTemporaryDir top;
    QString folder = given;
    if (folder.isEmpty()) {
        QVERIFY(top.isValid());
        folder = top.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/inside")));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions()));
        if (::geteuid() == 0) {
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty())
                QSKIP("Running as root without setpriv: a folder root cannot read cannot be made.");
            QVERIFY(QFile::setPermissions(top.path(), QFile::permissions(top.path()) | QFileDevice::ReadOther
                                                          | QFileDevice::ExeOther));
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QUILLMARK_UNREADABLE_FOLDER"), folder);
            child.setProcessEnvironment(environment);
            child.start(setpriv, {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                  QCoreApplication::applicationFilePath(), "unreadableFolder"});
            QVERIFY(child.waitForFinished(120000));
            const QByteArray said = child.readAllStandardOutput() + child.readAllStandardError();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, said.constData());
            QVERIFY2(said.contains("PASS   : DrivesFoldersTest::unreadableFolder()"), said.constData());
            return;
        }
    }
    FolderTree folders;
    const QModelIndex locked = folders.reach(folder);
    QVERIFY(locked.isValid());
    QVERIFY(folders.hasChildren(locked));
    QVERIFY(folders.canFetchMore(locked));
    folders.fetchMore(locked);
    QCOMPARE(folders.rowCount(locked), 0);
    QVERIFY(folders.hasChildren(locked));
    QVERIFY(!folders.reach(folder + QStringLiteral("/inside")).isValid());
#endif
}

QTEST_MAIN(DrivesFoldersTest)
#include "tst_drivesfolders.moc"
