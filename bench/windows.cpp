// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// Building each window and filling its list: what every start and every action
// pays, so that a regression in either shows.

#include "benchwindow.h"

#include "content/reports.h"
#include "controls/listbox.h"
#include "windows/main/form1.h"
#include "windows/results/form2.h"
#include "windows/selection/form3.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QPixmap>

#include <memory>

Form1 &benchWindow()
{
    static std::unique_ptr<Form1> window;
    if (!window) {
        window = std::make_unique<Form1>();
        // A widget must not outlive the application object.
        qAddPostRoutine([] { window.reset(); });
    }
    return *window;
}

namespace {

template <class Window>
void construct(benchmark::State &state)
{
    while (state.KeepRunning()) {
        Window window;
        benchmark::DoNotOptimize(&window);
    }
}

// Construction and the first rendering of every control, as the first show
// would paint them.
template <class Window>
void constructAndPaint(benchmark::State &state)
{
    while (state.KeepRunning()) {
        Window window;
        const QPixmap frame = window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
}

void report(benchmark::State &state, const StatsReport *shown)
{
    QListWidget &Stats = *benchWindow().Stats;
    while (state.KeepRunning()) {
        showReport(Stats, *shown);
        benchmark::DoNotOptimize(Stats.count());
    }
}

} // namespace

void registerWindowBenchmarks()
{
    benchmark::RegisterBenchmark("Construct/Form1", &construct<Form1>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Construct/form3", &construct<form3>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Construct/Form2", &construct<Form2>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ConstructAndPaint/Form1", &constructAndPaint<Form1>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ConstructAndPaint/form3", &constructAndPaint<form3>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ConstructAndPaint/Form2", &constructAndPaint<Form2>)->Unit(benchmark::kMicrosecond);
}

void registerReportBenchmarks()
{
    for (auto [name, shown] :
         {std::pair{"ShowReport/rptSuiteNotRun", &rptSuiteNotRun}, std::pair{"ShowReport/rptSuiteRun", &rptSuiteRun},
          std::pair{"ShowReport/rptLevel3Box", &rptLevel3Box}})
        benchmark::RegisterBenchmark(name, &report, shown)->Unit(benchmark::kMicrosecond);
}
