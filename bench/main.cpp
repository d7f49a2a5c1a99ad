// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// The viewer's benchmarks. They run on the offscreen platform unless another
// is asked for, so that no display is needed.

#include "benchwindow.h"
#include "failurewatch.h"
#include "pictures.h"
#include "timebound.h"

#include <benchmark/benchmark.h>

#include <QApplication>

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    if (!writeBenchPictures() || !writeHostilePictures() || !writeTimeBoundFiles())
        return 1;
    registerViewBenchmarks();
    registerTimeBoundBenchmarks();
    registerReportBenchmarks();
    registerWindowBenchmarks();
    FailureWatch reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
