// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

#include <vector>

// What a test case's mark shows: no verdict (not run yet, or left unmarked by
// the run) or the verdict the run gave it.
enum class Verdict { None, Failed, Inconclusive, Passed };

struct TestCase
{
    QString id;
    QString name; // only the cases of the zoomed box have a short name
    Verdict verdict = Verdict::None;
};

struct Level3Box
{
    QString id;
    std::vector<TestCase> cases;
};

struct Level2Container
{
    QString title;
    std::vector<Level3Box> boxes;
};

struct Level1Container
{
    QString title;
    std::vector<Level2Container> groups;
};

// The counts of one report: the total and the three verdicts.
struct Figures
{
    int total;
    int failed;
    int inconclusive;
    int passed;

    [[nodiscard]] int unmarked() const { return total - failed - inconclusive - passed; }
};

// The suite as the pictures draw it: three level-1 containers of two level-2
// containers of two level-3 boxes each, and one box singled out for the zoom.
struct Suite
{
    std::vector<Level1Container> containers;
    Figures run;
    Figures zoomed;
    QString zoomedId;

    // The box that the zoom view enlarges and the table lists.
    [[nodiscard]] const Level3Box &zoomedBox() const;
};

// Builds the suite with the figures of the reports rptSuiteRun and
// rptLevel3Box; with afterRun false, every mark is left without a verdict.
// Throws std::runtime_error if the structure does not hold the reports' totals.
[[nodiscard]] Suite buildSuite(bool afterRun);
