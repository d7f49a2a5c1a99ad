// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// Bitmaps from outside the project shown as what they hold: the BMP corpus
// beside the project against PIL's reading of it, and bitmaps that common
// tools write, made here at test time, against the pictures they were made
// from where the tool writes those colours exactly, or else (a palette the
// tool makes itself) against PIL's reading of the written file. At their own
// size the pixels are the same; at the sizes they are shown at, the same as
// the reference scaler makes from those pixels.

#include "bmpcorpus.h"
#include "prerequisite.h"
#include "reference.h"
#include "trywait.h"

#include "picture/pictureloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Debian's own interpreter, which has its PIL.
constexpr char Python[] = "/usr/bin/python3";
constexpr QRgb Background = 0xff285ac8;

QString script(const char *name)
{
    return QStringLiteral(QUILLMARK_SOURCE_DIR "/tests/picture/") + QLatin1String(name);
}

// Whether PIL can be imported by Debian's interpreter; why not where not.
QString pilMissing()
{
    QProcess python;
    python.start(QString::fromLatin1(Python), {"-c", "import PIL"});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return QStringLiteral("%1 with PIL (python3-pil)").arg(QLatin1String(Python));
    return {};
}

// Runs a script of the tests with Debian's interpreter; its output, or null
// when it fails.
QString runScript(const char *name, const QStringList &arguments, QString &failure)
{
    QProcess python;
    python.start(QString::fromLatin1(Python), QStringList{script(name)} + arguments);
    if (!python.waitForFinished(240000)) {
        python.kill();
        python.waitForFinished(quillmark::test::WaitBound);
        failure = QStringLiteral("%1 hangs").arg(QLatin1String(name));
        return {};
    }
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        failure = QStringLiteral("%1 failed: %2")
                      .arg(QLatin1String(name), QString::fromLocal8Bit(python.readAllStandardError()));
        return {};
    }
    return QString::fromLocal8Bit(python.readAllStandardOutput());
}

// Lays the colours of a picture with alpha over the background, each channel
// rounded to the nearest.
QImage over(const QImage &picture, QRgb background)
{
    const QImage straight = picture.convertToFormat(QImage::Format_ARGB32);
    QImage result(straight.size(), QImage::Format_RGB32);
    for (int y = 0; y < straight.height(); ++y) {
        for (int x = 0; x < straight.width(); ++x) {
            const QRgb pixel = straight.pixel(x, y);
            const double alpha = qAlpha(pixel) / 255.0;
            const auto mix = [&](int colour, int behind) {
                return static_cast<int>(std::lround(colour * alpha + behind * (1 - alpha)));
            };
            result.setPixel(x, y,
                            qRgb(mix(qRed(pixel), qRed(background)), mix(qGreen(pixel), qGreen(background)),
                                 mix(qBlue(pixel), qBlue(background))));
        }
    }
    return result;
}

// The sizes a picture is checked at besides its own: smaller both ways where
// it can be, larger both ways, and one axis each way.
QList<QSize> shownSizes(QSize own)
{
    const int w = own.width();
    const int h = own.height();
    return {QSize(std::max(1, w / 3), std::max(1, h / 2)), QSize(2 * w + 1, 3 * h + 2),
            QSize(std::max(1, (w + 1) / 2), 2 * h + 3), QSize(w + 17, std::max(1, h / 3))};
}

// Compares what the decoder makes of the bitmap, at its own size and at the
// sizes it is shown at, with what it must be (against says what that is).
void compareAtEverySize(const QString &bitmap, const QImage &expected, const QString &against, int tolerance,
                        QRgb background = Background)
{
    QImage own;
    try {
        own = loadPicture(bitmap, {{}, background});
    } catch (const PictureError &error) {
        QFAIL(error.what());
    }
    QCOMPARE(own.size(), expected.size());
    const int difference = reference::largestDifference(own, expected);
    QVERIFY2(difference <= tolerance,
             qPrintable(QStringLiteral("at its own size, off by %1 from %2").arg(difference).arg(against)));
    for (const QSize size : shownSizes(expected.size())) {
        const QImage shown = loadPicture(bitmap, {size, background});
        const int off = reference::largestDifference(shown, reference::scaled(expected, size));
        QVERIFY2(off >= 0 && off <= tolerance, qPrintable(QStringLiteral("at %1x%2, off by %3 from %4")
                                                              .arg(size.width())
                                                              .arg(size.height())
                                                              .arg(off)
                                                              .arg(against)));
    }
}

} // namespace

class PictureReferenceTest : public QObject
{
    Q_OBJECT

private slots:
    void bmpsuiteMatchesAnIndependentDecoder_data();
    void bmpsuiteMatchesAnIndependentDecoder();
    void bitmapsOfCommonToolsShowTheirPictures_data();
    void bitmapsOfCommonToolsShowTheirPictures();

private:
    QTemporaryDir m_dir;
};

void PictureReferenceTest::bmpsuiteMatchesAnIndependentDecoder_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("bitmap");
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<int>("tolerance");

    QString missing;
    if (!hasBmpCorpus())
        missing = QString::fromLatin1(NoBmpCorpus);
    else
        missing = pilMissing();
    if (!missing.isEmpty()) {
        QTest::newRow("prerequisite") << missing << QString() << QString() << 0;
        return;
    }
    const QDir corpus(bmpCorpus("g"));
    QStringList files;
    for (const QString &name : corpus.entryList({"*.bmp"}, QDir::Files, QDir::Name))
        files << corpus.filePath(name);
    QVERIFY(!files.isEmpty());
    const QString folder = m_dir.filePath("pil");
    QVERIFY(QDir().mkpath(folder));
    QString failure;
    const QString said = runScript("pil_decode.py", QStringList{folder} + files, failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The files PIL gets wrong are held against PIL's picture of the file
    // that draws the same picture in another encoding, as the corpus says.
    const QHash<QString, QString> sameAs = {
        {"pal4rle.bmp", "pal4.bmp"},  // PIL 9.4 shows every second pixel of an RLE4 run black
        {"rgb32bf.bmp", "rgb24.bmp"}, // PIL refuses its layout of bit fields
    };
    for (const QString &path : files) {
        const QString name = QFileInfo(path).fileName();
        // PIL widens a 5- or 6-bit channel by truncating (v * 255 / 31 or 63);
        // this decoder rounds to the nearest, which can be one more.
        const int tolerance = name.startsWith("rgb16") ? 1 : 0;
        const QString decodedBy = sameAs.value(name, name);
        QTest::newRow(qPrintable(name)) << QString() << path << QDir(folder).filePath(decodedBy + ".ppm") << tolerance;
    }
    for (const QString &line : said.split('\n', Qt::SkipEmptyParts))
        QVERIFY2(sameAs.contains(line.section(' ', 1, 1).chopped(1)), qPrintable(line));
}

void PictureReferenceTest::bmpsuiteMatchesAnIndependentDecoder()
{
    QFETCH(QString, missing);
    QFETCH(QString, bitmap);
    QFETCH(QString, decoded);
    QFETCH(int, tolerance);
    if (!missing.isEmpty())
        QUILLMARK_MISSING(missing);

    const QImage expected(decoded, "PPM");
    QVERIFY2(!expected.isNull(), qPrintable(decoded));
    compareAtEverySize(bitmap, expected,
                       QStringLiteral("PIL's reading of %1").arg(QFileInfo(decoded).completeBaseName()), tolerance);
}

void PictureReferenceTest::bitmapsOfCommonToolsShowTheirPictures_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("bitmap");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<bool>("readBack");

    const QString pil = pilMissing();
    if (!pil.isEmpty()) {
        QTest::newRow("prerequisite") << pil << QString() << QString() << false << false;
        return;
    }
    const QString folder = m_dir.filePath("tools");
    QString failure;
    runScript("toolcorpus.py", {folder}, failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QFile manifest(QDir(folder).filePath("manifest.txt"));
    QVERIFY(manifest.open(QIODevice::ReadOnly | QIODevice::Text));
    int rows = 0;
    for (const QString &line : QString::fromUtf8(manifest.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        QCOMPARE(fields.size() >= 2, true);
        if (fields[0] == "missing") {
            QTest::newRow(qPrintable("missing " + fields[1])) << fields[1] << QString() << QString() << false << false;
            continue;
        }
        // A tool that is there and fails to write a form it offers is a fault
        // of the corpus, not of the decoder.
        QVERIFY2(fields[0] != "failed", qPrintable(fields.value(1)));
        QVERIFY2(fields.value(3) == "given" || fields.value(3) == "read", qPrintable(line));
        QTest::newRow(qPrintable(fields[0]))
            << QString() << QDir(folder).filePath(fields[0]) << QDir(folder).filePath(fields[1])
            << (fields.value(2) == "over") << (fields.value(3) == "read");
        ++rows;
    }
    QVERIFY(rows > 0);
}

void PictureReferenceTest::bitmapsOfCommonToolsShowTheirPictures()
{
    QFETCH(QString, missing);
    QFETCH(QString, bitmap);
    QFETCH(QString, picture);
    QFETCH(bool, alpha);
    QFETCH(bool, readBack);
    if (!missing.isEmpty())
        QUILLMARK_MISSING(missing);

    const QImage held(picture, "PNG");
    QVERIFY2(!held.isNull(), qPrintable(picture));
    const QImage expected = alpha ? over(held, Background) : held.convertToFormat(QImage::Format_RGB32);
    compareAtEverySize(
        bitmap, expected,
        readBack ? QStringLiteral("PIL's reading of the file") : QStringLiteral("the picture it was given"), 0);
}

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    PictureReferenceTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_picturereference.moc"
