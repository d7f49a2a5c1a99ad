// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "content/reports.h"

#include <QListWidget>

namespace {

// The lines that all three reports share.
constexpr std::string_view TopRule = "=================================";
constexpr std::string_view Separator = "-----------------------------------------";
constexpr std::string_view ClosingRule = "===================================";
constexpr std::string_view SomeBlah = "Some Blah                      = 0";
constexpr std::string_view SomeMoreBlah = "Some more Blah           = 0";

// The frame of every report around its header and its four verdict lines; the
// blank runs before the equals signs are part of each line as it stands.
constexpr StatsReport report(std::string_view header, std::string_view total, std::string_view failed,
                             std::string_view inconclusive, std::string_view passed)
{
    return {TopRule,   header, TopRule,   total,    Separator, failed,       Separator,  inconclusive,
            Separator, passed, Separator, SomeBlah, Separator, SomeMoreBlah, ClosingRule};
}

} // namespace

// One argument per line, as the lines stand in the list.
// clang-format off
const StatsReport rptSuiteNotRun = report("Stats for the H248 Test Suite",
                                          "Total Test Cases            = 280",
                                          "Failed Test Cases           = 0",
                                          "Inconclusive Test Cases = 0",
                                          "Passed Test Cases           = 0");

const StatsReport rptSuiteRun = report("Stats for the H248 Test Suite",
                                       "Total Test Cases            = 280",
                                       "Failed Test Cases           = 26",
                                       "Inconclusive Test Cases = 9",
                                       "Passed Test Cases          = 233");

const StatsReport rptLevel3Box = report("Stats for the Selected Level 3 Box",
                                        "Total Test Cases            = 23",
                                        "Failed Test Cases           = 4",
                                        "Inconclusive Test Cases = 5",
                                        "Passed Test Cases          = 14");
// clang-format on

void showReport(QListWidget &Stats, const StatsReport &report)
{
    Stats.clear();
    for (const std::string_view line : report)
        Stats.addItem(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
}
