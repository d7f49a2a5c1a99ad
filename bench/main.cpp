// The viewer's benchmarks. They run on the offscreen platform unless another
// is asked for, so that no display is needed.

#include "benchwindow.h"
#include "pictures.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <vector>

namespace {

// Reports on the console as usual and remembers whether a benchmark failed (a
// picture refused, say), so that such a run ends with a failure status.
class FailureWatch : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            m_failed = m_failed || run.error_occurred;
        ConsoleReporter::ReportRuns(runs);
    }

    [[nodiscard]] bool failed() const { return m_failed; }

private:
    bool m_failed = false;
};

} // namespace

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    if (!writeBenchPictures() || !writeHostilePictures())
        return 1;
    registerViewBenchmarks();
    registerReportBenchmarks();
    registerWindowBenchmarks();
    FailureWatch reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
