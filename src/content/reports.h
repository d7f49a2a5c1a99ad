// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <string_view>

class QListWidget;

// A fixed statistics report: 15 lines of plain text, top line first. The
// figures are part of the texts; nothing is computed or formatted.
using StatsReport = std::array<std::string_view, 15>;

// The whole suite before a run: every verdict count is 0.
extern const StatsReport rptSuiteNotRun;
// The whole suite after a test run.
extern const StatsReport rptSuiteRun;
// The level-3 container box selected in the picture.
extern const StatsReport rptLevel3Box;

// Empties the statistics list and appends the report's lines in order. Nothing
// else of the list changes, and no line is selected.
void showReport(QListWidget &Stats, const StatsReport &report);
