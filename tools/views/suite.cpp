// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "suite.h"

#include "content/reports.h"

#include <array>
#include <numeric>
#include <stdexcept>
#include <string>

namespace {

// The structure: level-1 and level-2 titles and the number of test cases in
// each level-3 box, in drawing order.
struct BoxSpec
{
    const char *level1;
    const char *level2;
    int cases;
};

// Rows that share a level-1 or level-2 title must stay adjacent, because buildSuite compares each
// row only with the container it added last. The numbers in the titles are plain text, while the
// box identifiers are counted from the position here, so the order has to agree with both.
constexpr std::array<BoxSpec, 12> Boxes{{
    {"1 Commands", "1.1 Add and Subtract", 24},
    {"1 Commands", "1.1 Add and Subtract", 23},
    {"1 Commands", "1.2 Modify and Move", 22},
    {"1 Commands", "1.2 Modify and Move", 25},
    {"2 Descriptors", "2.1 Media", 23},
    {"2 Descriptors", "2.1 Media", 24},
    {"2 Descriptors", "2.2 Events and Signals", 21},
    {"2 Descriptors", "2.2 Events and Signals", 26},
    {"3 Packages", "3.1 Generic", 23},
    {"3 Packages", "3.1 Generic", 24},
    {"3 Packages", "3.2 Tones", 22},
    {"3 Packages", "3.2 Tones", 23},
}};

// The box at this place in Boxes is the one selected for the zoom: 2.1.1.
constexpr std::size_t ZoomedBox = 4;

// Matched by position to the cases of the zoomed box, so the length must equal that box's count in
// Boxes; buildSuite throws otherwise.
constexpr std::array<const char *, 23> ZoomedNames{
    "Add termination",   "Add ephemeral",     "Subtract termination", "Subtract all",       "Modify media",
    "Modify events",     "Move termination",  "Audit value",          "Audit capabilities", "Notify event",
    "Restart",           "Graceful shutdown", "Wildcard add",         "Wildcard subtract",  "Context attributes",
    "One-way topology",  "Isolate topology",  "Send only mode",       "Receive only mode",  "Local descriptor",
    "Remote descriptor", "Signal list",       "Embedded events",
};

// The figure at the end of a count line: "Failed Test Cases           = 26".
int figure(const StatsReport &report, std::size_t line)
{
    const std::string_view text = report.at(line);
    // The last equals sign counts, and std::stoi skips the blanks after it. A line without a
    // number there makes std::stoi throw, which ends buildSuite.
    return std::stoi(std::string(text.substr(text.rfind('=') + 1)));
}

// The values fill Figures by position, so the line numbers must follow its member order: total,
// failed, inconclusive, passed.
Figures figuresOf(const StatsReport &report)
{
    return {figure(report, 3), figure(report, 5), figure(report, 7), figure(report, 9)};
}

// Hands out the verdicts over `count` marks in a scattered but fixed order:
// walking the marks with a step that shares no factor with their number visits
// each once, and a step near the golden section of the number spreads each
// verdict evenly over the boxes, without any randomness.
std::vector<Verdict> scatter(int count, const Figures &figures)
{
    // For 23 marks this gives 14214 / 1000 = 14, which already shares no factor with 23, so the
    // walk visits marks 0, 14, 5, 19 and so on.
    int step = count * 618 / 1000;
    while (std::gcd(step, count) != 1)
        ++step;

    // Passed is the starting value, so only the other three outcomes are dealt out below. What
    // they leave over is exactly the passed count, provided that count equals figures.total.
    std::vector<Verdict> verdicts(static_cast<std::size_t>(count), Verdict::Passed);
    const std::array<std::pair<int, Verdict>, 3> leading{{
        {figures.failed, Verdict::Failed},
        {figures.inconclusive, Verdict::Inconclusive},
        {figures.unmarked(), Verdict::None},
    }};
    // Runs on across the three verdicts, so that each continues the walk where the previous one
    // stopped and none overwrites another's marks.
    int visited = 0;
    for (const auto &[howMany, verdict] : leading) {
        for (int i = 0; i < howMany; ++i, ++visited)
            verdicts[static_cast<std::size_t>(visited * step % count)] = verdict;
    }
    return verdicts;
}

// Pads to at least two digits: 7 becomes "07", while a number of three digits is kept whole.
QString twoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

} // namespace

// The reference points into this suite's own containers, so it holds only as long as the suite
// lives and they are not changed.
const Level3Box &Suite::zoomedBox() const
{
    for (const Level1Container &container : containers) {
        for (const Level2Container &group : container.groups) {
            for (const Level3Box &box : group.boxes) {
                if (box.id == zoomedId)
                    return box;
            }
        }
    }
    throw std::logic_error("the suite has no zoomed box");
}

Suite buildSuite(bool afterRun)
{
    Suite suite{{}, figuresOf(rptSuiteRun), figuresOf(rptLevel3Box), {}};

    int total = 0;
    for (const BoxSpec &box : Boxes)
        total += box.cases;
    // These checks also keep the indexing below in range: ZoomedNames and both verdict lists are
    // then exactly as long as the loops that read them.
    if (total != suite.run.total || Boxes[ZoomedBox].cases != suite.zoomed.total
        || Boxes[ZoomedBox].cases != static_cast<int>(ZoomedNames.size()))
        throw std::runtime_error("the drawn structure does not hold the test cases the reports count");

    // The run's figures include the zoomed box, so its share is taken out before the remainder is
    // scattered over the other boxes. Both parts together then add up to the run again.
    const Figures rest{suite.run.total - suite.zoomed.total, suite.run.failed - suite.zoomed.failed,
                       suite.run.inconclusive - suite.zoomed.inconclusive, suite.run.passed - suite.zoomed.passed};
    const std::vector<Verdict> zoomedVerdicts = scatter(suite.zoomed.total, suite.zoomed);
    const std::vector<Verdict> restVerdicts = scatter(rest.total, rest);
    std::size_t nextOfRest = 0;

    for (std::size_t b = 0; b < Boxes.size(); ++b) {
        const BoxSpec &planned = Boxes[b];
        if (suite.containers.empty() || suite.containers.back().title != QLatin1String(planned.level1))
            suite.containers.push_back({QString::fromLatin1(planned.level1), {}});
        std::vector<Level2Container> &groups = suite.containers.back().groups;
        if (groups.empty() || groups.back().title != QLatin1String(planned.level2))
            groups.push_back({QString::fromLatin1(planned.level2), {}});
        std::vector<Level3Box> &boxes = groups.back().boxes;

        // The container and the group are already in their lists, but the box is not, hence the +
        // 1 for it alone. The fifth row finds two containers, one group and no box yet, which
        // gives "2.1.1".
        const QString boxId =
            QStringLiteral("%1.%2.%3").arg(suite.containers.size()).arg(groups.size()).arg(boxes.size() + 1);
        Level3Box box{boxId, {}};
        if (b == ZoomedBox)
            suite.zoomedId = boxId;
        for (int c = 0; c < planned.cases; ++c) {
            TestCase testCase{boxId + QLatin1Char('.') + twoDigits(c + 1), {}, Verdict::None};
            if (b == ZoomedBox) {
                testCase.name = QString::fromLatin1(ZoomedNames[static_cast<std::size_t>(c)]);
                testCase.verdict = zoomedVerdicts[static_cast<std::size_t>(c)];
            } else {
                testCase.verdict = restVerdicts[nextOfRest++];
            }
            // Cleared only after the case is otherwise complete, so both suites have the same
            // identifiers and names and differ in verdicts alone.
            if (!afterRun)
                testCase.verdict = Verdict::None;
            box.cases.push_back(testCase);
        }
        boxes.push_back(box);
    }
    return suite;
}
