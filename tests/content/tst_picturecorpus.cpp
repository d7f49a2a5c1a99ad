// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// Every picture of the BMP corpus is shown or refused, and what is shown is
// written out whole, so that a run under memcheck sees any uninitialised byte
// that would reach the screen.

#include "bmpcorpus.h"
#include "controls/picturebox.h"
#include "picture/pictureloader.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QtTest>

namespace {

const QString Corpus = bmpCorpus();

// Hands the pixels to the kernel, which is where memcheck checks every byte of
// a buffer for being defined. In 32 bits a line has no padding bytes, which
// are never set.
void writeOut(const QImage &image)
{
    const QImage picture = image.convertToFormat(QImage::Format_ARGB32);
    QFile sink(QStringLiteral("/dev/null"));
    QVERIFY(sink.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const auto size = static_cast<qint64>(picture.sizeInBytes());
    QCOMPARE(sink.write(reinterpret_cast<const char *>(picture.constBits()), size), size);
}

// Shows the picture stretched in a picture control, as a view is shown, and
// writes out both the decoded picture and what the control paints.
void showAndWriteOut(const QImage &picture)
{
    writeOut(picture);
    PictureBox box;
    box.resize(301, 157);
    box.setPicture(picture);
    const QImage painted = box.grab().toImage();
    QCOMPARE(painted.size(), QSize(301, 157));
    writeOut(painted);
}

} // namespace

class PictureCorpusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void goodFilesAreShown_data();
    void goodFilesAreShown();
    void questionableFilesAreShownOrRefused_data();
    void questionableFilesAreShownOrRefused();
    void questionableFilesShowThePictureTheyEncode_data();
    void questionableFilesShowThePictureTheyEncode();
};

// Without the corpus nothing here can run: the whole program is skipped, which
// CTest reports as such, unless CI insists on it.
void PictureCorpusTest::initTestCase()
{
    if (hasBmpCorpus())
        return;
    if (qEnvironmentVariable("CI") == QLatin1String("true"))
        QFAIL(qPrintable(QStringLiteral("CI runs need the BMP corpus at %1").arg(Corpus)));
    QSKIP(NoBmpCorpus);
}

void PictureCorpusTest::goodFilesAreShown_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");

    for (const char *file :
         {"pal1.bmp",   "pal1bg.bmp",   "pal1wb.bmp",    "pal4.bmp",         "pal4gs.bmp",    "pal4rle.bmp",
          "pal8-0.bmp", "pal8.bmp",     "pal8gs.bmp",    "pal8os2.bmp",      "pal8rle.bmp",   "pal8topdown.bmp",
          "pal8v4.bmp", "pal8v5.bmp",   "rgb16-565.bmp", "rgb16-565pal.bmp", "rgb16.bmp",     "rgb16bfdef.bmp",
          "rgb24.bmp",  "rgb24pal.bmp", "rgb32.bmp",     "rgb32bf.bmp",      "rgb32bfdef.bmp"})
        QTest::newRow(file) << QString::fromLatin1(file) << QSize(127, 64);
    QTest::newRow("pal8nonsquare.bmp") << "pal8nonsquare.bmp" << QSize(127, 32);
    QTest::newRow("pal8w124.bmp") << "pal8w124.bmp" << QSize(124, 61);
    QTest::newRow("pal8w125.bmp") << "pal8w125.bmp" << QSize(125, 62);
    QTest::newRow("pal8w126.bmp") << "pal8w126.bmp" << QSize(126, 63);
}

void PictureCorpusTest::goodFilesAreShown()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);

    QImage picture;
    try {
        picture = loadPicture(Corpus + "/g/" + file);
    } catch (const PictureError &error) {
        QFAIL(error.what());
    }
    QCOMPARE(picture.size(), size);
    showAndWriteOut(picture);

    // Files that draw the same picture as another, in another encoding.
    static const QHash<QString, QString> sameAs = {
        {"pal4rle.bmp", "pal4.bmp"},
        {"pal8-0.bmp", "pal8.bmp"},
        {"pal8topdown.bmp", "pal8.bmp"},
        {"pal8rle.bmp", "pal8.bmp"},
        {"pal8os2.bmp", "pal8.bmp"},
        {"pal8v4.bmp", "pal8.bmp"},
        {"pal8v5.bmp", "pal8.bmp"},
        {"rgb24pal.bmp", "rgb24.bmp"},
        {"rgb32.bmp", "rgb24.bmp"},
        {"rgb32bf.bmp", "rgb24.bmp"},
        {"rgb32bfdef.bmp", "rgb24.bmp"},
        {"rgb16bfdef.bmp", "rgb16.bmp"},
        {"rgb16-565pal.bmp", "rgb16-565.bmp"},
    };
    const QString reference = sameAs.value(file);
    if (!reference.isEmpty())
        QCOMPARE(picture.convertToFormat(QImage::Format_RGB32),
                 loadPicture(Corpus + "/g/" + reference).convertToFormat(QImage::Format_RGB32));
}

void PictureCorpusTest::questionableFilesAreShownOrRefused_data()
{
    QTest::addColumn<QString>("path");
    const QFileInfoList files = QDir(Corpus + "/q").entryInfoList({"*.bmp"}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files)
        QTest::newRow(qPrintable(file.fileName())) << file.filePath();
}

void PictureCorpusTest::questionableFilesAreShownOrRefused()
{
    QFETCH(QString, path);

    QImage picture;
    try {
        picture = loadPicture(path);
    } catch (const PictureError &error) {
        // A refusal names the file and says why, for the user's message.
        const QString text = QString::fromUtf8(error.what());
        QVERIFY2(text.startsWith("The picture \"" + path + "\" cannot be shown: "), qPrintable(text));
        QVERIFY2(text.contains('(') && text.endsWith(")."), qPrintable(text));
        return;
    }
    QVERIFY(!picture.isNull());
    // Pixels left undefined would differ from one load to the next.
    QCOMPARE(loadPicture(path), picture);
    showAndWriteOut(picture);
}

void PictureCorpusTest::questionableFilesShowThePictureTheyEncode_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("same");
    // Files of other header forms, depths and methods that encode the picture
    // of a good file.
    for (const auto &[file, same] :
         {std::pair{"q/pal8os2sp.bmp", "g/pal8.bmp"}, std::pair{"q/pal8os2v2-16.bmp", "g/pal8.bmp"},
          std::pair{"q/pal8oversizepal.bmp", "g/pal8.bmp"}, std::pair{"q/rgb24rle24.bmp", "g/pal8.bmp"},
          std::pair{"q/rgb32h52.bmp", "g/rgb24.bmp"}, std::pair{"q/rgba32abf.bmp", "q/rgba32h56.bmp"}})
        QTest::newRow(file) << QString::fromLatin1(file) << QString::fromLatin1(same);
}

void PictureCorpusTest::questionableFilesShowThePictureTheyEncode()
{
    QFETCH(QString, file);
    QFETCH(QString, same);
    try {
        QCOMPARE(loadPicture(Corpus + "/" + file), loadPicture(Corpus + "/" + same));
        QCOMPARE(loadPicture(Corpus + "/" + file, {QSize(301, 157)}),
                 loadPicture(Corpus + "/" + same, {QSize(301, 157)}));
    } catch (const PictureError &error) {
        QFAIL(error.what());
    }
}

QTEST_MAIN(PictureCorpusTest)
#include "tst_picturecorpus.moc"
