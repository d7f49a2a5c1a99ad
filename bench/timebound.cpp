// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// The bound on the work of a decode: whatever a file claims, decoding it for
// the picture area costs no more than the bytes it holds before its end mark
// and the picture area's size. Each file here is one of the worst found for
// that bound, up to 10 MB (and larger ones that hold less than they claim),
// decoded as a view switch decodes it; it may be shown or refused.

#include "timebound.h"
#include "pictures.h"

#include "picture/pictureloader.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr qint64 TenMegabytes = 10'000'000;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QByteArray le(quint32 value, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}

// The headers of a bitmap with a Windows 3 header (or an OS/2 2.x one of
// 64 bytes), a grey palette of colours entries and the masks given.
QByteArray headers(qint32 width, qint32 height, int bitCount, quint32 compression, int colours,
                   const QList<quint32> &masks = {}, quint32 infoBytes = 40)
{
    QByteArray palette;
    for (int i = 0; i < colours; ++i)
        palette += le(static_cast<quint32>(i * 255 / std::max(1, colours - 1)) * 0x010101U, 4);
    QByteArray maskBytes;
    for (const quint32 mask : masks)
        maskBytes += le(mask, 4);
    const auto offset = static_cast<quint32>(14 + infoBytes + maskBytes.size() + palette.size());
    QByteArray info = le(infoBytes, 4) + le(static_cast<quint32>(width), 4) + le(static_cast<quint32>(height), 4)
                      + le(1, 2) + le(static_cast<quint32>(bitCount), 2) + le(compression, 4) + le(0, 4) + le(2835, 4)
                      + le(2835, 4) + le(static_cast<quint32>(colours), 4) + le(0, 4);
    info += QByteArray(static_cast<qsizetype>(infoBytes) - info.size(), '\0');
    return "BM" + le(0, 4) + le(0, 4) + le(offset, 4) + info + maskBytes + palette;
}

// Writes head, body copies times and tail; and makes the file size bytes
// long, with a hole, where that is longer.
bool writeFile(const QString &path, const QByteArray &head, const QByteArray &body, qint64 copies,
               const QByteArray &tail, qint64 size = 0)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size())
        return false;
    QByteArray chunk;
    for (qint64 left = copies; left > 0;) {
        const qint64 now = std::min<qint64>(left, std::max<qint64>(1, (1 << 20) / body.size()));
        if (chunk.size() != now * body.size())
            chunk = body.repeated(now);
        if (file.write(chunk) != chunk.size())
            return false;
        left -= now;
    }
    if (file.write(tail) != tail.size())
        return false;
    return size <= file.size() || file.resize(size);
}

struct BoundFile
{
    QByteArray name;
    std::function<bool(const QString &)> write;
};

QByteArray code(int first, int second)
{
    return QByteArray(1, static_cast<char>(first)) + static_cast<char>(second);
}

// The rows of 131072 pixels that a 10 MB stream of rows of body each fills.
qint32 rowsOf(const QByteArray &body, qint64 total = TenMegabytes)
{
    return static_cast<qint32>(total / body.size());
}

QByteArray literalRow(int runs, bool four)
{
    QByteArray row;
    for (int run = 0; run < runs; ++run) {
        row += code(0, 254);
        for (int i = 0; i < (four ? 127 : 254); ++i)
            row += static_cast<char>((i * 37 + run) & (four ? 0x33 : 0xff));
        if (four)
            row += '\0'; // the bytes of a literal run padded to an even number
    }
    return row + code(0, 0);
}

const QList<BoundFile> &boundFiles()
{
    static const QList<BoundFile> files = [] {
        QList<BoundFile> list;
        // The end of the bitmap at once, then nothing that draws: zeros
        // written out, or a hole in a sparse file.
        for (const int mebibytes : {1, 4, 64}) {
            const QByteArray name = "rle8-eob-then-zeros-" + QByteArray::number(mebibytes) + "MiB";
            list.append({name, [mebibytes](const QString &path) {
                             const QByteArray head = headers(131072, 16384, 8, 1, 256);
                             const qint64 size = qint64{mebibytes} << 20;
                             // 1 MiB of zeros written out, the larger ones a hole.
                             const qint64 zeros = mebibytes == 1 ? size - head.size() - 2 : 0;
                             return writeFile(path, head + code(0, 1), QByteArray(1, '\0'), zeros, {}, size);
                         }});
        }
        list.append({"rle8-rows-of-32-runs-10MB", [](const QString &path) {
                         QByteArray row;
                         for (int i = 0; i < 32; ++i)
                             row += code(255, i * 7);
                         row += code(0, 0);
                         return writeFile(path, headers(131072, rowsOf(row), 8, 1, 256), row, rowsOf(row), code(0, 1));
                     }});
        // 131072 pixels wide it is refused as a liar; 16 wide its moves are
        // followed.
        for (const int width : {131072, 16}) {
            const QByteArray name = "rle8-moves-of-255-rows-sparse-100MB-" + QByteArray::number(width) + "-wide";
            list.append({name, [width](const QString &path) {
                             const QByteArray move = code(0, 2) + code(0, 255);
                             constexpr int Moves = 7000;
                             return writeFile(path, headers(width, Moves * 255, 8, 1, 256), move, Moves, code(0, 1),
                                              100'000'000);
                         }});
        }
        // The worst found: as many codes as 10 MB holds, each drawing or
        // skipping as much as a code can.
        list.append({"rle8-full-rows-of-255-runs-10MB", [](const QString &path) {
                         QByteArray row;
                         for (int i = 0; i < 131072 / 255 + 1; ++i)
                             row += code(255, i);
                         row += code(0, 0);
                         return writeFile(path, headers(131072, rowsOf(row), 8, 1, 256), row, rowsOf(row), code(0, 1));
                     }});
        list.append({"rle8-literals-10MB", [](const QString &path) {
                         const QByteArray row = literalRow(131072 / 254 + 1, false);
                         return writeFile(path, headers(131072, rowsOf(row), 8, 1, 256), row, rowsOf(row), code(0, 1));
                     }});
        list.append({"rle4-literals-10MB", [](const QString &path) {
                         const QByteArray row = literalRow(131072 / 254 + 1, true);
                         return writeFile(path, headers(131072, rowsOf(row), 4, 2, 16), row, rowsOf(row), code(0, 1));
                     }});
        for (const int width : {131072, 3300, 1000, 400}) {
            const QByteArray name = "rle4-two-colour-runs-" + QByteArray::number(width) + "-wide-10MB";
            list.append({name, [width](const QString &path) {
                             QByteArray row;
                             for (int i = 0; i < width / 255 + 1; ++i)
                                 row += code(255, 0x1e - (i & 1));
                             row += code(0, 0);
                             return writeFile(path, headers(width, rowsOf(row), 4, 2, 16), row, rowsOf(row),
                                              code(0, 1));
                         }});
        }
        // The largest picture drawn row by row, each row one run: every row
        // is drawn out and scaled at full width.
        list.append({"rle8-8000x8000-a-run-a-row", [](const QString &path) {
                         const QByteArray row = code(255, 9) + code(0, 0);
                         return writeFile(path, headers(8000, 8000, 8, 1, 256), row, 8000, code(0, 1));
                     }});
        list.append({"rle8-one-pixel-rows-10MB", [](const QString &path) {
                         const QByteArray row = code(1, 9) + code(0, 0);
                         return writeFile(path, headers(4096, rowsOf(row), 8, 1, 256), row, rowsOf(row), code(0, 1));
                     }});
        list.append({"rle8-ends-of-line-10MB", [](const QString &path) {
                         const QByteArray row = code(0, 0);
                         return writeFile(path, headers(2048, rowsOf(row), 8, 1, 256), row, rowsOf(row), code(0, 1));
                     }});
        list.append({"rle8-moves-and-runs-10MB", [](const QString &path) {
                         // A pixel, a move up a row, a pixel and the end of that row.
                         const QByteArray step = code(1, 200) + code(0, 2) + code(0, 1) + code(1, 7) + code(0, 0);
                         return writeFile(path, headers(64, 2 * rowsOf(step), 8, 1, 256), step, rowsOf(step),
                                          code(0, 1));
                     }});
        list.append({"rle24-literals-10MB", [](const QString &path) {
                         QByteArray row;
                         for (int run = 0; run < 16; ++run) {
                             row += code(0, 254);
                             for (int i = 0; i < 254 * 3; ++i)
                                 row += static_cast<char>(i * 13 + run);
                         }
                         row += code(0, 0);
                         return writeFile(path, headers(16 * 254, rowsOf(row), 24, 4, 0, {}, 64), row, rowsOf(row),
                                          code(0, 1));
                     }});
        // Uncompressed depths, 10 MB of pixels each: the work is the bytes.
        struct Depth
        {
            int bits;
            QList<quint32> masks;
            qint32 side;
        };
        for (const Depth &depth :
             {Depth{16, {0xf800, 0x07e0, 0x001f}, 2236}, Depth{32, {0xff0000, 0xff00, 0xff, 0xff000000}, 1581},
              Depth{64, {}, 1118}, Depth{1, {}, 8944}}) {
            const QByteArray name = QByteArray::number(depth.bits) + "-bit-" + QByteArray::number(depth.side) + "x"
                                    + QByteArray::number(depth.side) + (depth.masks.size() == 4 ? "-alpha" : "");
            list.append({name, [depth](const QString &path) {
                             const qint64 rowBytes = (qint64{depth.side} * depth.bits + 31) / 32 * 4;
                             QByteArray row(rowBytes, '\0');
                             for (qint64 i = 0; i < rowBytes; ++i)
                                 row[i] = static_cast<char>(i * 29 + 1);
                             // Method 6 for the alpha mask, 3 for the others.
                             const quint32 method = depth.masks.isEmpty() ? 0 : depth.masks.size() == 4 ? 6 : 3;
                             return writeFile(path,
                                              headers(depth.side, depth.side, depth.bits, method,
                                                      depth.bits == 1 ? 2 : 0, depth.masks),
                                              row, depth.side, {});
                         }});
        }
        return list;
    }();
    return files;
}

QString pathOf(const BoundFile &file)
{
    return folder().filePath(QString::fromLatin1(file.name) + QStringLiteral(".bmp"));
}

void decodeForTheView(benchmark::State &state, const BoundFile *file)
{
    const QString path = pathOf(*file);
    bool shown = false;
    while (state.KeepRunning()) {
        try {
            benchmark::DoNotOptimize(loadPicture(path, {PictureAreaSize}).constBits());
            shown = true;
        } catch (const PictureError &refused) {
            benchmark::DoNotOptimize(refused.failure());
        }
    }
    state.SetLabel(shown ? "shown" : "refused");
}

} // namespace

bool writeTimeBoundFiles()
{
    if (!folder().isValid())
        return false;
    return std::ranges::all_of(boundFiles(), [](const BoundFile &file) {
        if (file.write(pathOf(file)))
            return true;
        std::fprintf(stderr, "Cannot write %s\n", qPrintable(pathOf(file)));
        return false;
    });
}

void registerTimeBoundBenchmarks()
{
    for (const BoundFile &file : boundFiles())
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("TimeBound/%1").arg(QString::fromLatin1(file.name))),
                                     decodeForTheView, &file)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
}
