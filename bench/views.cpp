// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// A view switch as a picture click makes it, against the way it was made
// before the program decoded its bitmaps itself, which is also what a viewer
// built on the toolkit alone does: read the file, decode it whole with Qt's
// reader and scale it smoothly once to the picture area's size.

#include "benchwindow.h"
#include "pictures.h"

#include "content/views.h"
#include "controls/picturebox.h"
#include "picture/pictureloader.h"
#include "windows/main/form1.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

namespace {

void viewSwitch(benchmark::State &state, BenchPicture picture)
{
    PictureBox &imgShow = *benchWindow().imgShow;
    if (imgShow.size() * imgShow.devicePixelRatioF() != PictureAreaSize) {
        state.SkipWithError("The picture area is not 801x817 device pixels");
        return;
    }
    QDir::setCurrent(folderOf(picture));
    while (state.KeepRunning()) {
        try {
            showView(imgShow, ViewPicture::ZoomInBox);
        } catch (const PictureError &refused) {
            state.SkipWithError(refused.what());
            break;
        }
    }
}

void qtPath(benchmark::State &state, BenchPicture picture)
{
    const QString path = pathOf(picture);
    // Qt's reader would refuse the largest bitmaps at its default limit.
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(0);
    while (state.KeepRunning()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("Cannot open the bitmap");
            break;
        }
        QImageReader reader(&file);
        const QImage decoded = reader.read();
        const QImage scaled = decoded.scaled(PictureAreaSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (scaled.isNull()) {
            state.SkipWithError("Cannot decode the bitmap");
            break;
        }
        benchmark::DoNotOptimize(scaled.constBits());
    }
    QImageReader::setAllocationLimit(limit);
}

// A hostile file refused, at the picture area's size, as a view switch meets
// it; a file that is shown is a failure of the benchmark.
void refusal(benchmark::State &state, const char *name)
{
    const QString path = hostilePath(name);
    while (state.KeepRunning()) {
        try {
            (void)loadPicture(path, {PictureAreaSize});
            state.SkipWithError("A hostile file was shown");
            break;
        } catch (const PictureError &refused) {
            benchmark::DoNotOptimize(refused.failure());
        }
    }
}

} // namespace

void registerViewBenchmarks()
{
    for (const BenchPicture &picture : BenchPictures) {
        for (auto [what, function] : {std::pair{"QtPath", &qtPath}, std::pair{"ViewSwitch", &viewSwitch}}) {
            const QString name = QLatin1String(what) + QLatin1Char('/') + nameOf(picture);
            benchmark::RegisterBenchmark(qPrintable(name), function, picture)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    for (const char *name : HostilePictures)
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("Refusal/%1").arg(QLatin1String(name))), refusal, name)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
}
