// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <benchmark/benchmark.h>

#include <vector>

// Whether a run ended in SkipWithError: Google Benchmark before 1.8 says so in
// error_occurred, later ones in skipped, an enum whose error value is the one
// that matters here (a run skipped on purpose has not failed).
template <typename Run>
[[nodiscard]] bool runFailed(const Run &run)
{
    if constexpr (requires { run.error_occurred; })
        return run.error_occurred;
    else
        return run.skipped == decltype(run.skipped)::SkippedWithError;
}

// Reports on the console as usual and remembers whether a benchmark failed (a
// picture refused, say), so that such a run ends with a failure status.
class FailureWatch : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            m_failed = m_failed || runFailed(run);
        ConsoleReporter::ReportRuns(runs);
    }

    [[nodiscard]] bool failed() const { return m_failed; }

private:
    bool m_failed = false;
};
