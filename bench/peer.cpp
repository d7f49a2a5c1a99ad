// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// The loader against another library's way to show the same bitmap at the
// picture area's size: SDL 2 reads the file whole into a surface of its own
// format and scales it by nearest neighbour into a 32-bit surface. For an 8-bit
// picture SDL cannot scale and convert in one blit, so it scales at 8 bits and
// converts the small result, its cheapest way. Both run on one thread.

#include "failurewatch.h"
#include "pictures.h"

#include "picture/pictureloader.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <memory>

namespace {

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// The bitmaps of a screen's size and of the picture area's, which nearest
// neighbour handles as well as averaging does.
constexpr std::array<BenchPicture, 5> PeerPictures{{
    {800, 800, 24},
    {800, 800, 8},
    {1920, 1080, 24},
    {1920, 1080, 8},
    {1920, 1080, 8, true},
}};

Surface scaledBySdl(const QString &path)
{
    Surface source(SDL_LoadBMP(qPrintable(path)), &SDL_FreeSurface);
    if (!source)
        return {nullptr, &SDL_FreeSurface};
    const int width = PictureAreaSize.width();
    const int height = PictureAreaSize.height();
    if (source->format->BytesPerPixel == 1) {
        Surface small(SDL_CreateRGBSurfaceWithFormat(0, width, height, 8, source->format->format), &SDL_FreeSurface);
        if (!small || SDL_SetSurfacePalette(small.get(), source->format->palette) != 0
            || SDL_SoftStretch(source.get(), nullptr, small.get(), nullptr) != 0)
            return {nullptr, &SDL_FreeSurface};
        return {SDL_ConvertSurfaceFormat(small.get(), SDL_PIXELFORMAT_XRGB8888, 0), &SDL_FreeSurface};
    }
    Surface scaled(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888), &SDL_FreeSurface);
    if (!scaled || SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_NONE) != 0
        || SDL_BlitScaled(source.get(), nullptr, scaled.get(), nullptr) != 0)
        return {nullptr, &SDL_FreeSurface};
    return scaled;
}

void sdl(benchmark::State &state, BenchPicture picture)
{
    const QString path = pathOf(picture);
    while (state.KeepRunning()) {
        const Surface scaled = scaledBySdl(path);
        if (!scaled) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        benchmark::DoNotOptimize(scaled->pixels);
    }
}

void loader(benchmark::State &state, BenchPicture picture)
{
    const QString path = pathOf(picture);
    while (state.KeepRunning()) {
        try {
            const QImage shown = loadPicture(path, {PictureAreaSize});
            benchmark::DoNotOptimize(shown.constBits());
        } catch (const PictureError &refused) {
            state.SkipWithError(refused.what());
            break;
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    SDL_SetMainReady();
    if (!writeBenchPictures(PeerPictures))
        return 1;
    for (const BenchPicture &picture : PeerPictures) {
        for (auto [what, function] : {std::pair{"Loader", &loader}, std::pair{"SDL", &sdl}}) {
            const QString name = QStringLiteral("Peer/%1/%2").arg(QLatin1String(what), nameOf(picture));
            benchmark::RegisterBenchmark(qPrintable(name), function, picture)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    FailureWatch reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
