// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "bmpwriter.h"
#include "fixturecolours.h"
#include "sanitizers.h"
#include "trywait.h"

#include "content/views.h"
#include "controls/picturebox.h"
#include "picture/pictureloader.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using namespace std::chrono_literals;

// Ends the whole test program when a load takes longer than a load can take,
// so that a load that hangs (on a FIFO, say) fails the test instead of
// blocking it until someone notices.
class Watchdog
{
public:
    explicit Watchdog(QByteArray what)
        : m_what(std::move(what))
        , m_thread([this] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, 10s, [this] { return m_finished; })) {
                std::fprintf(stderr, "FAIL: %s hangs\n", m_what.constData());
                std::fflush(stderr);
                std::_Exit(3);
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    QByteArray m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

constexpr QRgb Magenta = 0xffff00ff;

QByteArray solidBmp(QRgb colour, int width = 4, int height = 4)
{
    BmpFile file;
    file.width = width;
    file.height = height;
    const QList<quint32> row(width, colour & 0xffffff);
    file.pixels = packRows(QList<QList<quint32>>(height, row), 24);
    return file.bytes();
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

QImage solidImage(QRgb colour, int width = 4, int height = 4)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A BMP of 4 x 4 red pixels with one field of its headers set.
QByteArray withField(qsizetype at, quint32 value, int bytes = 4)
{
    QByteArray file = solidBmp(Red);
    for (int i = 0; i < bytes; ++i)
        file[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return file;
}

QByteArray bitFields(quint32 red, quint32 green, quint32 blue)
{
    BmpFile file;
    file.bitCount = 32;
    file.compression = 3;
    file.masks = {red, green, blue};
    file.pixels = packRows(QList<QList<quint32>>(4, QList<quint32>(4, 0xff0000)), 32);
    return file.bytes();
}

QString describeFailure(PictureFailure failure)
{
    switch (failure) {
    case PictureFailure::NotFound:
        return "it was not found";
    case PictureFailure::PermissionDenied:
        return "permission to read it is denied";
    case PictureFailure::NotRegularFile:
        return "it is not a regular file";
    case PictureFailure::NotAPicture:
        return "it is not a valid picture";
    case PictureFailure::CutShort:
        return "it is cut short";
    case PictureFailure::TooLarge:
        return "it is too large";
    case PictureFailure::ReadError:
        return "it could not be read";
    case PictureFailure::OutOfMemory:
        return "there is not enough memory";
    }
    return {};
}

// How the text of a failure of a view in folder begins: the folder, written as
// the system writes it, closes the sentence of a file that is not there, and
// follows the file's name otherwise.
QString failureStart(PictureFailure failure, const QString &file, const QString &path)
{
    const QString folder = QDir::toNativeSeparators(path);
    if (failure == PictureFailure::NotFound)
        return "The picture \"" + file + "\" cannot be shown: it was not found in " + folder + ".";
    return "The picture \"" + file + "\" in " + folder + " cannot be shown: " + describeFailure(failure);
}

QRgb colourOf(PictureBox &box)
{
    return box.grab().toImage().pixel(box.width() / 2, box.height() / 2);
}

// The child's view of one load, for the cases that need a process of their own.
// Runs this program as "--load path [WxH]" in a child, behind the command in
// front (such as one that drops privileges), and returns what it printed. The
// picture is loaded at the size given, or at its own.
QString loadInChild(const QString &path, const QStringList &front = {},
                    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                    const QString &size = {})
{
    QStringList command = front + QStringList{QCoreApplication::applicationFilePath(), "--load", path};
    if (!size.isEmpty())
        command << size;
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(command.takeFirst(), command);
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished(quillmark::test::WaitBound);
        return "hangs";
    }
    return QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
}

QString outcome(const QString &path, QSize size = {})
{
    try {
        const QImage picture = loadPicture(path, {size});
        return QStringLiteral("loaded %1x%2").arg(picture.width()).arg(picture.height());
    } catch (const PictureError &error) {
        return QStringLiteral("refused %1: %2")
            .arg(static_cast<int>(error.failure()))
            .arg(QString::fromUtf8(error.what()));
    }
}

// A 24-bit BMP of 8000 x 8000 pixels, the largest size of view the program
// must show, in four coloured quadrants.
QString largeView(const QString &folder)
{
    QString path = folder + "/large.bmp";
    if (QFile::exists(path))
        return path;
    constexpr int Side = 8000;
    BmpFile header;
    header.width = Side;
    header.height = Side;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const QByteArray head = header.bytes();
    QByteArray withSize = head;
    qToLittleEndian(static_cast<quint32>(head.size() + qint64{Side} * Side * 3), withSize.data() + 2);
    file.write(withSize);
    // Rows are stored bottom first: blue | yellow below, red | green above.
    const auto row = [](QRgb left, QRgb right) {
        QByteArray line;
        line.reserve(qsizetype{Side} * 3);
        for (int x = 0; x < Side; ++x) {
            const QRgb colour = x < Side / 2 ? left : right;
            line += static_cast<char>(qBlue(colour));
            line += static_cast<char>(qGreen(colour));
            line += static_cast<char>(qRed(colour));
        }
        return line;
    };
    const QByteArray bottom = row(Blue, Yellow);
    const QByteArray top = row(Red, Green);
    for (int y = 0; y < Side; ++y)
        file.write(y < Side / 2 ? bottom : top);
    return path;
}

} // namespace

class PictureLoaderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void badFiles_data();
    void badFiles();
#ifdef Q_OS_UNIX
    void permissionDenied();
    void systemFaults_data();
    void systemFaults();
    void fileThatHoldsMoreThanItsSize();
    void folderNamedInTheLocalesEncoding_data();
    void folderNamedInTheLocalesEncoding();
#endif
    void faultsOnDiskBetweenActions();

    void coloursOfEveryDepth_data();
    void coloursOfEveryDepth();
    void pixelsAnRleStreamSkipsArePaletteColourZero();
    void decodesFromMemoryAsFromAFile();

    void showViewDecodesAtTheControlsSizeOverItsBackground();
    void largestViewShows();
    void capIgnoresTheEnvironment_data();
    void capIgnoresTheEnvironment();

private:
    enum class LocaleMade { Made, Missing, Failed };
    LocaleMade makeLocale(const QString &locale, QString &why);
    [[nodiscard]] bool inLocale(const QString &locale, QProcessEnvironment &environment);

    QTemporaryDir m_dir;
    QString m_startFolder;
    int m_rows = 0;
};

void PictureLoaderTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_startFolder = QDir::currentPath();
}

void PictureLoaderTest::cleanup()
{
    QDir::setCurrent(m_startFolder);
}

void PictureLoaderTest::badFiles_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("content");
    // -1: the file shows.
    QTest::addColumn<int>("failure");

    const auto notFound = static_cast<int>(PictureFailure::NotFound);
    const auto notRegular = static_cast<int>(PictureFailure::NotRegularFile);
    const auto notAPicture = static_cast<int>(PictureFailure::NotAPicture);
    const auto cutShort = static_cast<int>(PictureFailure::CutShort);
    const auto tooLarge = static_cast<int>(PictureFailure::TooLarge);
    const int shows = -1;

    QTest::newRow("a valid bitmap") << "file" << solidBmp(Blue) << shows;

    QTest::newRow("missing") << "missing" << QByteArray() << notFound;
    QTest::newRow("only the name with a suffix added") << "suffixed" << solidBmp(Blue) << notFound;
    QTest::newRow("directory") << "directory" << QByteArray() << notRegular;
#ifdef Q_OS_UNIX
    // Windows has no FIFOs or devices in a folder, and QFile::link makes a
    // shortcut there, which is a file of its own.
    QTest::newRow("dangling symlink") << "dangling" << QByteArray() << notFound;
    QTest::newRow("FIFO without a writer") << "fifo" << QByteArray() << notRegular;
    QTest::newRow("FIFO with a writer") << "fifo-writer" << solidBmp(Blue) << notRegular;
    QTest::newRow("symlink to /dev/zero") << "link:/dev/zero" << QByteArray() << notRegular;
    QTest::newRow("symlink to /dev/urandom") << "link:/dev/urandom" << QByteArray() << notRegular;
    QTest::newRow("symlink to a directory") << "link:/" << QByteArray() << notRegular;
    QTest::newRow("symlink to a valid bitmap") << "link:good" << solidBmp(Blue) << shows;
#endif

    QTest::newRow("zero length") << "file" << QByteArray() << notAPicture;
    QTest::newRow("text") << "file" << QByteArray("Total Test Cases = 280\n") << notAPicture;
    QTest::newRow("PNG under the name") << "file" << encoded(solidImage(Blue), "png") << notAPicture;
    QTest::newRow("JPEG under the name") << "file" << encoded(solidImage(Blue, 16, 16), "jpeg") << notAPicture;
    QTest::newRow("PNG cut short") << "file" << encoded(solidImage(Blue, 64, 64), "png").chopped(20) << notAPicture;
    QTest::newRow("GIF under the name") << "file" << QByteArray("GIF89a\x04\0\x04\0\0\0\0;", 13) << notAPicture;
    QTest::newRow("file header only") << "file" << solidBmp(Blue).left(14) << cutShort;
    QTest::newRow("header cut short") << "file" << solidBmp(Blue).left(30) << cutShort;
    QTest::newRow("just BM") << "file" << QByteArray("BM") << cutShort;

    QTest::newRow("header size 20") << "file" << withField(14, 20) << notAPicture;
    QTest::newRow("header size 0xffffffff") << "file" << withField(14, 0xffffffff) << notAPicture;
    QTest::newRow("width 0") << "file" << withField(18, 0) << notAPicture;
    QTest::newRow("width -4") << "file" << withField(18, static_cast<quint32>(-4)) << notAPicture;
    QTest::newRow("height 0") << "file" << withField(22, 0) << notAPicture;
    QTest::newRow("height INT_MIN") << "file" << withField(22, 0x80000000u) << notAPicture;
    QTest::newRow("planes 0") << "file" << withField(26, 0, 2) << notAPicture;
    QTest::newRow("planes 2") << "file" << withField(26, 2, 2) << notAPicture;
    QTest::newRow("bit count 0") << "file" << withField(28, 0, 2) << notAPicture;
    QTest::newRow("bit count 2") << "file" << withField(28, 2, 2) << notAPicture;
    QTest::newRow("bit count 7") << "file" << withField(28, 7, 2) << notAPicture;
    QTest::newRow("bit count 48") << "file" << withField(28, 48, 2) << notAPicture;
    QTest::newRow("compression 9") << "file" << withField(30, 9) << notAPicture;
    QTest::newRow("RLE8 at 24 bits") << "file" << withField(30, 1) << notAPicture;
    QTest::newRow("bit fields at 24 bits") << "file" << withField(30, 3) << notAPicture;
    QTest::newRow("pixel data inside the header") << "file" << withField(10, 20) << notAPicture;
    QTest::newRow("pixel data past the end") << "file" << withField(10, 100000) << cutShort;
    {
        BmpFile file;
        file.bitCount = 8;
        file.palette = {Red, Green};
        file.coloursUsed = 300;
        file.pixels = packRows(QList<QList<quint32>>(4, QList<quint32>(4, 1)), 8);
        QTest::newRow("palette of 300 colours at 8 bits") << "file" << file.bytes() << notAPicture;
        file.coloursUsed = 0xffffffff;
        QTest::newRow("palette of 2^32-1 colours") << "file" << file.bytes() << notAPicture;
        file.coloursUsed = 2;
        file.pixels = packRows(QList<QList<quint32>>(4, QList<quint32>(4, 7)), 8);
        QTest::newRow("colour index past the palette") << "file" << file.bytes() << notAPicture;
    }
    QTest::newRow("red mask zero") << "file" << bitFields(0, 0xff00, 0xff) << notAPicture;
    QTest::newRow("blue mask zero") << "file" << bitFields(0xff0000, 0xff00, 0) << notAPicture;
    QTest::newRow("green mask all ones") << "file" << bitFields(0xff0000, 0xffffffff, 0xff) << notAPicture;
    QTest::newRow("valid bit fields") << "file" << bitFields(0xff0000, 0xff00, 0xff) << shows;
    // Channels wider than 8 bits are narrowed.
    QTest::newRow("11-bit red channel") << "file" << bitFields(0xffe00000, 0x1ffc00, 0x3ff) << shows;
    QTest::newRow("10-bit channels") << "file" << bitFields(0x3ff00000, 0xffc00, 0x3ff) << shows;

    {
        QByteArray cut = solidBmp(Blue, 8, 8);
        cut.chop(8 * 24 * 3 / 8 * 4 / 2);
        QTest::newRow("pixel data cut short") << "file" << cut << cutShort;
        QTest::newRow("last row short of its padding") << "file" << solidBmp(Blue, 5, 5).chopped(1) << shows;
        QTest::newRow("last pixel cut") << "file" << solidBmp(Blue, 5, 5).chopped(2) << cutShort;
    }

    // 4 x 4 pixels: a run of 4, end of line; the last line ends the bitmap.
    const QByteArray rows("\x04\x01\x00\x00\x04\x02\x00\x00\x04\x03\x00\x00\x04\x00\x00\x01", 16);
    QTest::newRow("RLE8 complete") << "file" << rle8(rows) << shows;
    QTest::newRow("RLE8 complete without end mark")
        << "file" << rle8(rows.left(12) + QByteArray("\x04\x00", 2)) << shows;
    QTest::newRow("RLE8 ends early") << "file" << rle8(rows.left(6)) << cutShort;
    QTest::newRow("RLE8 ends inside a literal run") << "file" << rle8(QByteArray("\x00\x04\x01\x02", 4)) << cutShort;
    QTest::newRow("RLE8 ends inside a move") << "file" << rle8(QByteArray("\x00\x02\x01", 3)) << cutShort;
    // Runs past the right edge are clipped there, as writers pad their rows.
    QTest::newRow("RLE8 run past the right edge") << "file" << rle8(QByteArray("\x05\x01\x00\x01", 4)) << shows;
    QTest::newRow("RLE8 literal past the right edge")
        << "file" << rle8(QByteArray("\x00\x06\x01\x01\x01\x01\x01\x01\x00\x01", 10)) << shows;
    QTest::newRow("RLE8 move past the right edge")
        << "file" << rle8(QByteArray("\x00\x02\x05\x00\x00\x01", 6)) << notAPicture;
    QTest::newRow("RLE8 move past the top")
        << "file" << rle8(QByteArray("\x00\x02\x00\x09\x01\x01\x00\x01", 8)) << notAPicture;
    QTest::newRow("RLE8 rows past the top")
        << "file" << rle8(rows.left(12) + rows.left(12) + QByteArray("\x00\x01", 2)) << notAPicture;
    QTest::newRow("RLE8 colour index past the palette")
        << "file" << rle8(QByteArray("\x04\x09\x00\x01", 4)) << notAPicture;
    QTest::newRow("RLE4 complete") << "file"
                                   << rle4(QByteArray(
                                          "\x04\x12\x00\x00\x04\x23\x00\x00\x04\x30\x00\x00\x04\x01\x00\x01", 16))
                                   << shows;
    QTest::newRow("RLE4 ends early") << "file" << rle4(QByteArray("\x04\x12\x00\x00", 4)) << cutShort;
    QTest::newRow("RLE4 colour index past the palette")
        << "file" << rle4(QByteArray("\x04\x9a\x00\x01", 4)) << notAPicture;
    {
        BmpFile file;
        file.bitCount = 8;
        file.compression = 1;
        file.height = -4;
        file.palette = {Red, Green};
        file.pixels = rows;
        QTest::newRow("RLE8 top-down") << "file" << file.bytes() << notAPicture;
    }

    {
        BmpFile liar;
        liar.width = 5000;
        liar.height = 5000;
        liar.pixels = QByteArray(16, '\x7f');
        QTest::newRow("70 bytes claiming 5000 x 5000") << "file" << liar.bytes() << tooLarge;
        liar.width = 16384;
        liar.height = 16384;
        liar.pixels = QByteArray(4096, '\x7f');
        QTest::newRow("16384 x 16384 over a short file") << "file" << liar.bytes() << tooLarge;
        liar.width = 1;
        liar.height = 0x7fffffff;
        QTest::newRow("1 x 2^31-1 over a short file") << "file" << liar.bytes() << tooLarge;
    }
}

// Every bad file is refused with its own kind of failure, named in words with
// the file's name, and the picture control keeps the picture it had.
void PictureLoaderTest::badFiles()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, content);
    QFETCH(int, failure);

    const QString folder = m_dir.filePath(QStringLiteral("row%1").arg(++m_rows));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir::setCurrent(folder));
    const QString name = "ranCases.bmp";
    QCOMPARE(QString::fromLatin1(fileName(ViewPicture::RanCases)), name);

#ifdef Q_OS_UNIX
    int heldOpen = -1;
    const auto closeHeld = qScopeGuard([&heldOpen] {
        if (heldOpen >= 0)
            ::close(heldOpen);
    });
#endif
    if (entry == "file") {
        write(name, content);
    } else if (entry == "suffixed") {
        write(name + ".png", encoded(solidImage(Blue), "png"));
        write(name + ".bmp", content);
    } else if (entry == "directory") {
        QVERIFY(QDir().mkdir(name));
#ifdef Q_OS_UNIX
    } else if (entry == "dangling") {
        QVERIFY(QFile::link(folder + "/nowhere.bmp", name));
    } else if (entry.startsWith("fifo")) {
        QCOMPARE(::mkfifo(name.toLocal8Bit().constData(), 0600), 0);
        if (entry == "fifo-writer") {
            // Open for reading and writing, which does not wait, and fill the
            // pipe: a reader would now find a whole bitmap waiting.
            heldOpen = ::open(name.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            QVERIFY(heldOpen >= 0);
            QCOMPARE(::write(heldOpen, content.constData(), static_cast<size_t>(content.size())), content.size());
        }
    } else if (entry == "link:good") {
        write("good.bmp", content);
        QVERIFY(QFile::link("good.bmp", name));
    } else if (entry.startsWith("link:")) {
        QVERIFY(QFile::link(entry.mid(5), name));
#endif
    } else {
        QCOMPARE(entry, "missing");
    }

    PictureBox box;
    box.resize(10, 10);
    box.setPicture(solidImage(Magenta));

    const Watchdog watchdog(QByteArray("loading ") + QTest::currentDataTag());
    try {
        showView(box, ViewPicture::RanCases);
        QVERIFY2(failure == -1, "the file was shown");
        QVERIFY(colourOf(box) != Magenta);
    } catch (const PictureError &error) {
        const QString text = QString::fromUtf8(error.what());
        QVERIFY2(failure != -1, qPrintable(text));
        QCOMPARE(static_cast<int>(error.failure()), failure);
        QCOMPARE(error.fileName(), name);
        const QString start = failureStart(static_cast<PictureFailure>(failure), name, folder);
        QVERIFY2(text.startsWith(start), qPrintable(text));
        QCOMPARE(colourOf(box), Magenta);
    }
}

#ifdef Q_OS_UNIX
// Root reads any file, so the load runs in a child without root's privilege.
void PictureLoaderTest::permissionDenied()
{
    const QString folder = m_dir.filePath("permission");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/ranCases.bmp";
    write(path, solidBmp(Blue));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The folders on the way must let the child look in.
    QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);

    QStringList front;
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty())
            QSKIP("Running as root without setpriv: a file root cannot read cannot be made.");
        front = QStringList{setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        // The unprivileged child must be able to run this program at all.
        const QString readable = folder + "/readable.bmp";
        write(readable, solidBmp(Blue, 5, 3));
        QCOMPARE(loadInChild(readable, front), "loaded 5x3");
    } else {
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    }
    const QString seen = loadInChild(path, front);
    QVERIFY2(
        seen.startsWith("refused 1: The picture \"" + path + "\" cannot be shown: permission to read it is denied"),
        qPrintable(seen));
}

// Faults that the system brings, made by strace on the calls that touch the
// picture file alone, in a child: a failed read, first or later, is named a
// read failure with the system's own words, decoded from the locale's
// encoding, and a failed look at the file says which look it was; a look,
// an open or a read that a signal interrupts is made again.
void PictureLoaderTest::systemFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("seen");

    const QString readError =
        "refused 6: The picture \"ranCases.bmp\" in %1 cannot be shown: it could not be read (%2).";
    QTest::newRow("EIO on the first read") << "read:error=EIO:when=1"
                                           << "C" << readError.arg("%1", "Input/output error");
    QTest::newRow("EAGAIN on the first read") << "read:error=EAGAIN:when=1"
                                              << "C" << readError.arg("%1", "Resource temporarily unavailable");
    QTest::newRow("ENOMEM on the first read") << "read:error=ENOMEM:when=1"
                                              << "C" << readError.arg("%1", "Cannot allocate memory");
    QTest::newRow("EIO on the header's read") << "read:error=EIO:when=2"
                                              << "C" << readError.arg("%1", "Input/output error");
    QTest::newRow("EIO on the pixels' read") << "read:error=EIO:when=3"
                                             << "C" << readError.arg("%1", "Input/output error");
    QTest::newRow("ENOMEM in German, in ISO-8859-1")
        << "read:error=ENOMEM:when=1"
        << "de_DE.ISO-8859-1"
        << readError.arg("%1", QString::fromUtf8("Nicht gen\u00fcgend Hauptspeicher verf\u00fcgbar"));
    QTest::newRow("ENOMEM on the open, in German, in ISO-8859-1")
        << "openat:error=ENOMEM:when=1"
        << "de_DE.ISO-8859-1"
        << readError.arg("%1", QString::fromUtf8("Nicht gen\u00fcgend Hauptspeicher verf\u00fcgbar"));
    // The file is looked at three times: by its name before it is opened,
    // through its descriptor once it is, and when its size is checked. Which
    // call of the stat family makes each look is the C library's choice (glibc
    // 2.39 and later look through a descriptor with fstat, before them with
    // newfstatat), so these rows name the look as "look", its number as when,
    // and the test finds the call.
    QTest::newRow("EIO on the look by name") << "look:error=EIO:when=1"
                                             << "C"
                                             << readError.arg("%1", "the system could not say what it is: "
                                                                    "Input/output error");
    QTest::newRow("ENOMEM on the look at the opened file")
        << "look:error=ENOMEM:when=2"
        << "C" << readError.arg("%1", "the system could not say what the opened file is: Cannot allocate memory");
    QTest::newRow("EIO on the size") << "look:error=EIO:when=3"
                                     << "C" << readError.arg("%1", "its size could not be read: Input/output error");
    QTest::newRow("ENOMEM on the size, in German, in ISO-8859-1")
        << "look:error=ENOMEM:when=3"
        << "de_DE.ISO-8859-1"
        << readError.arg("%1", QString::fromUtf8("its size could not be read: Nicht gen\u00fcgend Hauptspeicher "
                                                 "verf\u00fcgbar"));
    QTest::newRow("EINTR on the open") << "openat:error=EINTR:when=1"
                                       << "C"
                                       << "loaded 7x5";
    QTest::newRow("EINTR on the first read") << "read:error=EINTR:when=1"
                                             << "C"
                                             << "loaded 7x5";
    QTest::newRow("EINTR on the look by name") << "look:error=EINTR:when=1"
                                               << "C"
                                               << "loaded 7x5";
    QTest::newRow("EINTR on the look at the opened file") << "look:error=EINTR:when=2"
                                                          << "C"
                                                          << "loaded 7x5";
    QTest::newRow("EINTR on the size") << "look:error=EINTR:when=3"
                                       << "C"
                                       << "loaded 7x5";
    // Made again for as long as signals interrupt it.
    QTest::newRow("EINTR on the look by name and its next two tries") << "look:error=EINTR:when=1..3"
                                                                      << "C"
                                                                      << "loaded 7x5";
}

// Makes the German locale in the encoding that locale names, for this test
// alone, in a folder of its own (LOCPATH); why says what is missing or failed.
PictureLoaderTest::LocaleMade PictureLoaderTest::makeLocale(const QString &locale, QString &why)
{
    const QString locales = m_dir.filePath("locales");
    const QString made = locales + "/" + locale;
    if (QFileInfo::exists(made))
        return LocaleMade::Made;
    const QString localedef = QStandardPaths::findExecutable("localedef");
    const bool haveSources = QFileInfo::exists("/usr/share/i18n/locales/de_DE")
                             && QFileInfo::exists("/usr/share/locale/de/LC_MESSAGES/libc.mo");
    if (localedef.isEmpty() || !haveSources) {
        why = "Missing: localedef, the German locale's sources or the C library's translations";
        return LocaleMade::Missing;
    }
    if (!QDir().mkpath(locales)) {
        why = "Cannot make " + locales;
        return LocaleMade::Failed;
    }
    QProcess define;
    define.start(localedef, {"-i", "de_DE", "-f", locale.section('.', 1), made});
    if (!define.waitForFinished(60000) || !QFileInfo::exists(made)) {
        why = "localedef made no " + locale + ": " + QString::fromLocal8Bit(define.readAllStandardError());
        return LocaleMade::Failed;
    }
    return LocaleMade::Made;
}

// Sets a child's environment to run in locale, which is made first where the
// system has none of that name. False where it cannot be had: the test is
// then failed, or skipped for want of what it needs (failed on CI), and its
// caller returns.
bool PictureLoaderTest::inLocale(const QString &locale, QProcessEnvironment &environment)
{
    environment.remove("LANGUAGE");
    environment.insert("LC_ALL", locale);
    if (locale.startsWith('C'))
        return true;
    QString why;
    const LocaleMade made = makeLocale(locale, why);
    if (made == LocaleMade::Failed
        || (made == LocaleMade::Missing && qEnvironmentVariable("CI") == QLatin1String("true"))) {
        QTest::qFail(qPrintable(why), __FILE__, __LINE__);
        return false;
    }
    if (made == LocaleMade::Missing) {
        QTest::qSkip(qPrintable(why), __FILE__, __LINE__);
        return false;
    }
    environment.insert("LOCPATH", m_dir.filePath("locales"));
    return true;
}

namespace {

// The calls of the stat family that a child loading ranCases.bmp makes on
// the file, in order, as strace sees them; empty where it saw none.
QStringList statCalls(const QString &strace, const QProcessEnvironment &environment, const QString &folder,
                      const QString &trace)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(folder);
    child.start(strace, {"-f", "-qq", "-o", trace, "-P", "ranCases.bmp", "-P", folder + "/ranCases.bmp", "-e",
                         "trace=%%stat", "--", QCoreApplication::applicationFilePath(), "--load", "ranCases.bmp"});
    if (!child.waitForFinished(60000))
        return {};
    QFile lines(trace);
    if (!lines.open(QIODevice::ReadOnly))
        return {};
    QStringList calls;
    static const QRegularExpression call(QStringLiteral("^(?:\\d+ +)?(\\w+)\\("));
    for (const QByteArray &line : lines.readAll().split('\n')) {
        const QRegularExpressionMatch found = call.match(QString::fromUtf8(line));
        if (found.hasMatch())
            calls << found.captured(1);
    }
    return calls;
}

// A fault on the nth look at the file ("look:error=EIO:when=2", or
// "when=1..3" for that look and the tries after it) as the call that makes
// it: "newfstatat:error=EIO:when=2" where every look is a newfstatat.
QString faultOnLook(const QString &fault, const QStringList &calls)
{
    const QString when = fault.section(QStringLiteral(":when="), 1);
    const int first = when.section(QStringLiteral(".."), 0, 0).toInt();
    const int last = when.contains(QStringLiteral("..")) ? when.section(QStringLiteral(".."), 1).toInt() : first;
    if (first < 1 || first > calls.size())
        return {};
    const QString &name = calls.at(first - 1);
    const auto occurrence = calls.mid(0, first).count(name);
    const QString occurrences = last == first ? QString::number(occurrence)
                                              : QStringLiteral("%1..%2").arg(occurrence).arg(occurrence + last - first);
    return name + fault.section(QStringLiteral(":when="), 0, 0).mid(4) + QStringLiteral(":when=") + occurrences;
}

} // namespace

void PictureLoaderTest::systemFaults()
{
    QFETCH(QString, fault);
    QFETCH(QString, locale);
    QFETCH(QString, seen);

    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL("Missing: strace");
        QSKIP("Missing: strace");
    }
    const QString folder = m_dir.filePath("faults-injected");
    QVERIFY(QDir().mkpath(folder));
    write(folder + "/ranCases.bmp", solidBmp(Blue, 7, 5));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!inLocale(locale, environment))
        return;

    // A process that strace follows cannot be stopped once more for
    // AddressSanitizer's leak check, which would end it before it says what
    // it saw.
    if (AddressSanitized)
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");

    if (fault.startsWith(QLatin1String("look:"))) {
        const QStringList calls = statCalls(strace, environment, folder, m_dir.filePath("looks.trace"));
        QVERIFY2(calls.size() == 3, qPrintable("the looks at the file: " + calls.join(' ')));
        fault = faultOnLook(fault, calls);
        QVERIFY(!fault.isEmpty());
    }

    const QString file = folder + "/ranCases.bmp";
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(folder);
    // The file by the name it is opened with and by the one its descriptor has.
    child.start(strace, {"-f", "-qq", "-o", "/dev/null", "-P", "ranCases.bmp", "-P", file, "-e",
                         "trace=" + fault.section(':', 0, 0), "-e", "inject=" + fault, "--",
                         QCoreApplication::applicationFilePath(), "--load", "ranCases.bmp"});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), seen.contains("%1") ? seen.arg(folder) : seen);
}

// A file of /proc says it holds nothing, and holds text all the same: it is
// read to know what it holds.
void PictureLoaderTest::fileThatHoldsMoreThanItsSize()
{
    const QString folder = m_dir.filePath("environment");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir::setCurrent(folder));
    QVERIFY(QFile::link("/proc/self/environ", "ranCases.bmp"));
    QCOMPARE(QFileInfo("ranCases.bmp").size(), 0);
    PictureBox box;
    box.resize(10, 10);
    try {
        showView(box, ViewPicture::RanCases);
        QFAIL("the environment was shown");
    } catch (const PictureError &error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 "The picture \"ranCases.bmp\" in " + folder
                     + " cannot be shown: it is not a valid picture (its content is not BMP).");
    }
}

void PictureLoaderTest::folderNamedInTheLocalesEncoding_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("folder"); // its name as the system holds it

    QTest::newRow("Latin-1, in ISO-8859-1") << "de_DE.ISO-8859-1" << QByteArray("caf\xe9-views");
    QTest::newRow("UTF-8, in UTF-8") << "C.UTF-8" << QByteArray("caf\xc3\xa9-views");
}

// The folder that a view was not found in is named as the user's locale
// writes its name, whatever encoding that is, in a child in that locale.
void PictureLoaderTest::folderNamedInTheLocalesEncoding()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, folder);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!inLocale(locale, environment))
        return;

    // The toolkit names every path in UTF-8, so the folder is made by its
    // bytes and entered through a link of a plain name; the child's current
    // folder is the folder itself.
    const QByteArray named = QFile::encodeName(m_dir.path()) + "/" + folder;
    QVERIFY(::mkdir(named.constData(), 0700) == 0 || errno == EEXIST);
    const QString link = m_dir.filePath("views-" + QString::fromLatin1(QTest::currentDataTag()).left(5));
    QVERIFY(QFile::exists(link) || ::symlink(named.constData(), QFile::encodeName(link).constData()) == 0);

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(link);
    child.start(QCoreApplication::applicationFilePath(), {"--load", "ranCases.bmp"});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(),
             "refused 0: The picture \"ranCases.bmp\" cannot be shown: it was not found in " + m_dir.path()
                 + QString::fromUtf8("/caf\u00e9-views."));
}
#endif

// Each action reads the file as it is at that moment, whatever happened to it
// since the last one.
void PictureLoaderTest::faultsOnDiskBetweenActions()
{
    const QString folder = m_dir.filePath("faults");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir::setCurrent(folder));
    const QString name = "zoomInBox.bmp";
    PictureBox box;
    box.resize(10, 10);

    const auto show = [&box]() -> QString {
        const Watchdog watchdog("a load between faults");
        try {
            showView(box, ViewPicture::ZoomInBox);
            return "shown";
        } catch (const PictureError &error) {
            return describeFailure(error.failure());
        }
    };

    write(name, solidBmp(Red));
    QCOMPARE(show(), "shown");
    QCOMPARE(colourOf(box), Red);

    write(name, solidBmp(Blue));
    QCOMPARE(show(), "shown");
    QCOMPARE(colourOf(box), Blue);

    // Replaced by a new file of another size.
    QVERIFY(QFile::remove(name));
    write(name, solidBmp(Green, 3, 7));
    QCOMPARE(show(), "shown");
    QCOMPARE(colourOf(box), Green);

    QVERIFY(QFile::remove(name));
    QCOMPARE(show(), describeFailure(PictureFailure::NotFound));
    QCOMPARE(colourOf(box), Green);

    QVERIFY(QDir().mkdir(name));
    QCOMPARE(show(), describeFailure(PictureFailure::NotRegularFile));
    QVERIFY(QDir().rmdir(name));

#ifdef Q_OS_UNIX
    QCOMPARE(::mkfifo(name.toLocal8Bit().constData(), 0600), 0);
    QCOMPARE(show(), describeFailure(PictureFailure::NotRegularFile));
    QVERIFY(QFile::remove(name));
#endif

    write(name, "no picture");
    QCOMPARE(show(), describeFailure(PictureFailure::NotAPicture));
    QCOMPARE(colourOf(box), Green);

    write(name, solidBmp(Yellow));
    QCOMPARE(show(), "shown");
    QCOMPARE(colourOf(box), Yellow);

#ifdef Q_OS_UNIX
    // The current folder itself goes away (Windows keeps a current folder):
    // there is no folder left to name.
    QVERIFY(QDir(folder).removeRecursively());
    try {
        showView(box, ViewPicture::ZoomInBox);
        QFAIL("shown from a folder that is gone");
    } catch (const PictureError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), "The picture \"zoomInBox.bmp\" cannot be shown: it was not found.");
    }
    QCOMPARE(colourOf(box), Yellow);
#endif
}

void PictureLoaderTest::coloursOfEveryDepth_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<QRgb>>("quadrants"); // top left, top right, bottom left, bottom right

    // 6 x 4 pixels in four quadrants of 3 x 2.
    const auto quadrantRows = [](quint32 topLeft, quint32 topRight, quint32 bottomLeft, quint32 bottomRight) {
        const QList<quint32> top = {topLeft, topLeft, topLeft, topRight, topRight, topRight};
        const QList<quint32> bottom = {bottomLeft, bottomLeft, bottomLeft, bottomRight, bottomRight, bottomRight};
        return QList<QList<quint32>>{top, top, bottom, bottom};
    };
    const QList<QRgb> four = {Red, Green, Blue, Yellow};

    for (const bool topDown : {false, true}) {
        const char *order = topDown ? "top-down" : "bottom-up";
        const auto file = [&](quint16 bitCount, const QList<QList<quint32>> &rows) {
            BmpFile bmp;
            bmp.width = 6;
            bmp.height = topDown ? -4 : 4;
            bmp.bitCount = bitCount;
            bmp.pixels = packRows(rows, bitCount, topDown);
            return bmp;
        };

        BmpFile mono = file(1, quadrantRows(0, 1, 1, 0));
        mono.palette = {Red, Blue};
        QTest::addRow("1-bit %s", order) << mono.bytes() << QList<QRgb>{Red, Blue, Blue, Red};

        BmpFile pal4 = file(4, quadrantRows(3, 1, 2, 0));
        pal4.palette = {Yellow, Green, Blue, Red};
        QTest::addRow("4-bit %s", order) << pal4.bytes() << four;

        BmpFile pal8 = file(8, quadrantRows(0, 200, 3, 17));
        pal8.palette = QList<QRgb>(256, Magenta);
        pal8.palette[0] = Red;
        pal8.palette[200] = Green;
        pal8.palette[3] = Blue;
        pal8.palette[17] = Yellow;
        QTest::addRow("8-bit %s", order) << pal8.bytes() << four;

        QTest::addRow("16-bit 5-5-5 %s", order)
            << file(16, quadrantRows(0x7c00, 0x03e0, 0x001f, 0x7fe0)).bytes() << four;

        BmpFile rgb565 = file(16, quadrantRows(0xf800, 0x07e0, 0x001f, 0xffe0));
        rgb565.compression = 3;
        rgb565.masks = {0xf800, 0x07e0, 0x001f};
        QTest::addRow("16-bit 5-6-5 %s", order) << rgb565.bytes() << four;

        QTest::addRow("24-bit %s", order)
            << file(24, quadrantRows(0xff0000, 0x00ff00, 0x0000ff, 0xffff00)).bytes() << four;
        QTest::addRow("32-bit %s", order)
            << file(32, quadrantRows(0xff0000, 0x00ff00, 0x0000ff, 0xffff00)).bytes() << four;

        BmpFile bgrx = file(32, quadrantRows(0x0000ff00, 0x00ff0000, 0xff000000, 0x00ffff00));
        bgrx.compression = 3;
        bgrx.masks = {0x0000ff00, 0x00ff0000, 0xff000000};
        QTest::addRow("32-bit bit fields %s", order) << bgrx.bytes() << four;

        BmpFile os2 = file(8, quadrantRows(1, 2, 3, 0));
        os2.infoBytes = 12;
        os2.palette = QList<QRgb>{Yellow, Red, Green, Blue} + QList<QRgb>(252, Magenta);
        if (!topDown)
            QTest::addRow("8-bit OS/2 %s", order) << os2.bytes() << four;
    }
}

void PictureLoaderTest::coloursOfEveryDepth()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<QRgb>, quadrants);

    QBuffer buffer(&content);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QImage picture;
    try {
        picture = decodePicture(buffer, "colours.bmp");
    } catch (const PictureError &error) {
        QFAIL(error.what());
    }
    QCOMPARE(picture.size(), QSize(6, 4));
    const QList<QRgb> seen = {picture.pixel(1, 0), picture.pixel(4, 1), picture.pixel(0, 2), picture.pixel(5, 3)};
    QCOMPARE(seen, quadrants);
}

// A stream may end its lines and the bitmap early; what it leaves out is the
// palette's first colour, never whatever the memory held.
void PictureLoaderTest::pixelsAnRleStreamSkipsArePaletteColourZero()
{
    // Bottom row: two green pixels, end of line; next row: move two right and
    // one up, one blue pixel; end of bitmap.
    QByteArray content = rle8(QByteArray("\x02\x01\x00\x00\x00\x02\x02\x01\x01\x02\x00\x01", 12));
    QBuffer buffer(&content);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const QImage picture = decodePicture(buffer, "skips.bmp").convertToFormat(QImage::Format_RGB32);

    QImage expected(4, 4, QImage::Format_RGB32);
    expected.fill(Red);
    expected.setPixel(0, 3, Green);
    expected.setPixel(1, 3, Green);
    expected.setPixel(2, 1, Blue);
    QCOMPARE(picture, expected);
}

// The entry point for pictures already in memory gives the same result as a
// load from the file.
void PictureLoaderTest::decodesFromMemoryAsFromAFile()
{
    // Two green pixels, end of line; one red and two blue; end of bitmap.
    QByteArray bytes = rle8(QByteArray("\x02\x01\x00\x00\x01\x00\x02\x02\x00\x01", 10));
    const QString path = m_dir.filePath("memory.bmp");
    write(path, bytes);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const QImage fromMemory = decodePicture(buffer, "memory");
    QCOMPARE(fromMemory.pixel(1, 3), Green);
    QCOMPARE(fromMemory.pixel(0, 2), Red);
    QCOMPARE(fromMemory, loadPicture(path));

    QByteArray garbage("BM garbage");
    QBuffer bad(&garbage);
    QVERIFY(bad.open(QIODevice::ReadOnly));
    try {
        (void)decodePicture(bad, "memory");
        QFAIL("garbage decoded");
    } catch (const PictureError &error) {
        QCOMPARE(error.failure(), PictureFailure::CutShort);
        QCOMPARE(error.fileName(), "memory");
    }
}

// The view is decoded at the picture area's size in device pixels, and what is
// transparent in it shows the window's background.
void PictureLoaderTest::showViewDecodesAtTheControlsSizeOverItsBackground()
{
    const QString folder = m_dir.filePath("shown");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir::setCurrent(folder));
    // 60 x 40: the left half opaque red, the right half fully transparent.
    BmpFile file;
    file.infoBytes = 108;
    file.width = 60;
    file.height = 40;
    file.bitCount = 32;
    file.compression = 3;
    file.masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
    QList<quint32> row(30, 0xffff0000);
    row += QList<quint32>(30, 0x0000ff00);
    file.pixels = packRows(QList<QList<quint32>>(40, row), 32);
    write("zoomInBox.bmp", file.bytes());

    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Yellow);
    window.setPalette(palette);
    PictureBox box(&window);
    box.setGeometry(0, 0, 30, 20);
    QCOMPARE(box.pictureSize(), QSize(30, 20));
    showView(box, ViewPicture::ZoomInBox);

    QImage expected(30, 20, QImage::Format_RGB32);
    expected.fill(Yellow);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 15; ++x)
            expected.setPixel(x, y, Red);
    QCOMPARE(box.grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
}

// The largest view shows at the picture area's size, each quadrant in place.
void PictureLoaderTest::largestViewShows()
{
    const QString path = largeView(m_dir.path());
    QVERIFY(!path.isEmpty());
    const QImage picture = loadPicture(path, {QSize(801, 817)});
    QCOMPARE(picture.size(), QSize(801, 817));
    QCOMPARE(picture.pixel(100, 100), Red);
    QCOMPARE(picture.pixel(700, 100), Green);
    QCOMPARE(picture.pixel(100, 700), Blue);
    QCOMPARE(picture.pixel(700, 700), Yellow);
}

// The toolkit's image allocation limit, which the environment sets, plays no
// part: the program decodes its pictures itself.
void PictureLoaderTest::capIgnoresTheEnvironment_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("seen");

    QTest::newRow("lowered to 1 MB: the largest view") << "1"
                                                       << "large.bmp"
                                                       << "loaded 801x817";
    QTest::newRow("default: the largest view") << ""
                                               << "large.bmp"
                                               << "loaded 801x817";
}

void PictureLoaderTest::capIgnoresTheEnvironment()
{
    QFETCH(QString, limit);
    QFETCH(QString, file);
    QFETCH(QString, seen);

    QVERIFY(!largeView(m_dir.path()).isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (limit.isEmpty())
        environment.remove("QT_IMAGEIO_MAXALLOC");
    else
        environment.insert("QT_IMAGEIO_MAXALLOC", limit);
    const QString result = loadInChild(m_dir.filePath(file), {}, environment, "801x817");
    QVERIFY2(result.startsWith(seen), qPrintable(result));
}

// Run as "--load PATH [WxH]", the program loads one picture and says what came of it:
// "loaded WxH" or "refused KIND: message".
int main(int argc, char *argv[])
{
    if ((argc == 3 || argc == 4) && qstrcmp(argv[1], "--load") == 0) {
        QCoreApplication application(argc, argv);
        const QList<QByteArray> size = argc == 4 ? QByteArray(argv[3]).split('x') : QList<QByteArray>();
        const QSize shown = size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize();
        std::printf("%s\n", qPrintable(outcome(QString::fromLocal8Bit(argv[2]), shown)));
        return 0;
    }
    QApplication application(argc, argv);
    PictureLoaderTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pictureloader.moc"
