// Building each window and filling its list: what every start and every action
// pays, so that a regression in either shows.

#include "benchwindow.h"

#include "content/reports.h"
#include "controls/listbox.h"
#include "windows/main/form1.h"

#include <benchmark/benchmark.h>

#include <QListWidget>
#include <QPixmap>

#include <memory>

Form1 &benchWindow()
{
    static const std::unique_ptr<Form1> window = std::make_unique<Form1>();
    return *window;
}

namespace {

template <class Window>
void construct(benchmark::State &state)
{
    for (auto _ : state) {
        Window window;
        benchmark::DoNotOptimize(&window);
    }
}

// Construction and the first rendering of every control, as the first show
// would paint them.
template <class Window>
void constructAndPaint(benchmark::State &state)
{
    for (auto _ : state) {
        Window window;
        const QPixmap frame = window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
}

void report(benchmark::State &state, const StatsReport *shown)
{
    QListWidget &Stats = *benchWindow().Stats;
    for (auto _ : state) {
        showReport(Stats, *shown);
        benchmark::DoNotOptimize(Stats.count());
    }
}

} // namespace

void registerWindowBenchmarks()
{
    benchmark::RegisterBenchmark("Construct/Form1", &construct<Form1>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ConstructAndPaint/Form1", &constructAndPaint<Form1>)->Unit(benchmark::kMicrosecond);
}

void registerReportBenchmarks()
{
    for (auto [name, shown] : {std::pair{"ShowReport/rptSuiteNotRun", &rptSuiteNotRun},
                               std::pair{"ShowReport/rptSuiteRun", &rptSuiteRun},
                               std::pair{"ShowReport/rptLevel3Box", &rptLevel3Box}})
        benchmark::RegisterBenchmark(name, &report, shown)->Unit(benchmark::kMicrosecond);
}
