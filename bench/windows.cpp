// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// Building each window and filling its list: what every start and every action
// pays, so that a regression in either shows.

#include "benchwindow.h"

#include "content/reports.h"
#include "controls/listbox.h"
#include "controls/picturebox.h"
#include "windows/main/form1.h"
#include "windows/results/form2.h"
#include "windows/selection/form3.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QPixmap>

#include <cstdlib>
#include <memory>
#include <type_traits>

namespace {

// The windows that the main window opens; no benchmark opens them.
class Unopened final : public Form1::Openings
{
public:
    void showSelection() override { std::abort(); }
    PictureBox &showResults() override { std::abort(); }
};

Unopened &unopened()
{
    static Unopened openings;
    return openings;
}

} // namespace

Form1 &benchWindow()
{
    static std::unique_ptr<Form1> window;
    if (!window) {
        window = std::make_unique<Form1>(unopened());
        // A widget must not outlive the application object.
        qAddPostRoutine([] { window.reset(); });
    }
    return *window;
}

namespace {

// A window made with what the application hands it of the others: the
// dialog the main window's picture and list.
template <class Window>
std::unique_ptr<Window> made()
{
    if constexpr (std::is_same_v<Window, Form1>)
        return std::make_unique<Form1>(unopened());
    else if constexpr (std::is_same_v<Window, form3>)
        return std::make_unique<form3>(form3::SuiteDisplay{*benchWindow().imgShow, *benchWindow().Stats});
    else
        return std::make_unique<Window>();
}

template <class Window>
void construct(benchmark::State &state)
{
    // The dialog is handed the main window's controls, made before the timing.
    static_cast<void>(benchWindow());
    while (state.KeepRunning()) {
        const std::unique_ptr<Window> window = made<Window>();
        benchmark::DoNotOptimize(window.get());
    }
}

// Construction and the first rendering of every control, as the first show
// would paint them.
template <class Window>
void constructAndPaint(benchmark::State &state)
{
    // The dialog is handed the main window's controls, made before the timing.
    static_cast<void>(benchWindow());
    while (state.KeepRunning()) {
        const std::unique_ptr<Window> window = made<Window>();
        const QPixmap frame = window->grab();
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
