/*
 * Checks the lines that showReport() puts into a list widget, and that the widget's other state
 * survives the call. The expected texts are built from one shared frame, into which each report's
 * header and four figures are set. The data tables refer to reports by name, and reportNamed()
 * turns a name back into the program's own object. The lines are compared twice, as whole literals
 * and as label, blank run, figure and length. Further tests call showReport() repeatedly on one
 * widget, to show that a report replaces what was there.
 */
#include "content/reports.h"

#include <QFont>
#include <QListWidget>
#include <QtTest>

// The three reports as they must read, written out here rather than taken from
// the program. The blank runs are counted in the names of the rows below.
namespace {

// The 15 lines common to all reports; the empty strings at indexes 1, 3, 5, 7 and 9 are filled in
// by expected(). It has to stay above the three report constants, because their initialisers copy
// it and run in order of definition.
const QStringList frame = {
    "=================================",
    "", // header
    "=================================",
    "", // total
    "-----------------------------------------",
    "", // failed
    "-----------------------------------------",
    "", // inconclusive
    "-----------------------------------------",
    "", // passed
    "-----------------------------------------",
    "Some Blah                      = 0",
    "-----------------------------------------",
    "Some more Blah           = 0",
    "===================================",
};

QStringList expected(const QString &header, const QString &total, const QString &failed, const QString &inconclusive,
                     const QString &passed)
{
    // Works on a copy, so frame keeps its empty places for the next report.
    QStringList lines = frame;
    lines[1] = header;
    lines[3] = total;
    lines[5] = failed;
    lines[7] = inconclusive;
    lines[9] = passed;
    return lines;
}

// clang-format off
const QStringList suiteNotRun = expected("Stats for the H248 Test Suite",
                                         "Total Test Cases            = 280",
                                         "Failed Test Cases           = 0",
                                         "Inconclusive Test Cases = 0",
                                         "Passed Test Cases           = 0");
// The blank run before the passed figure is one shorter here than in the report before the run, 10
// instead of 11. The verdicts make 26 + 9 + 233 = 268, not the total of 280, so no figure may be
// derived from the others.
const QStringList suiteRun = expected("Stats for the H248 Test Suite",
                                      "Total Test Cases            = 280",
                                      "Failed Test Cases           = 26",
                                      "Inconclusive Test Cases = 9",
                                      "Passed Test Cases          = 233");
const QStringList level3Box = expected("Stats for the Selected Level 3 Box",
                                       "Total Test Cases            = 23",
                                       "Failed Test Cases           = 4",
                                       "Inconclusive Test Cases = 5",
                                       "Passed Test Cases          = 14");
// clang-format on

QStringList linesOf(const QListWidget &list)
{
    // Reads from the top row down; an empty widget gives an empty list.
    QStringList lines;
    for (int row = 0; row < list.count(); ++row)
        lines << list.item(row)->text();
    return lines;
}

// Any name but the first two gives rptLevel3Box, so the rows must spell the names exactly. The
// pointer refers to an object of the program and is not to be deleted.
const StatsReport *reportNamed(const QString &name)
{
    if (name == "rptSuiteNotRun")
        return &rptSuiteNotRun;
    if (name == "rptSuiteRun")
        return &rptSuiteRun;
    return &rptLevel3Box;
}

} // namespace

// Each test fills a list widget of its own, so no lines are left over from another test.
class ReportsTest : public QObject
{
    Q_OBJECT

private slots:
    void everyLineAsWritten_data();
    void everyLineAsWritten();
    void linesByTheirParts_data();
    void linesByTheirParts();
    void showReportReplacesTheLines_data();
    void showReportReplacesTheLines();
    void showReportChangesNothingElse();
};

void ReportsTest::everyLineAsWritten_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("rptSuiteNotRun") << "rptSuiteNotRun" << suiteNotRun;
    QTest::newRow("rptSuiteRun") << "rptSuiteRun" << suiteRun;
    QTest::newRow("rptLevel3Box") << "rptLevel3Box" << level3Box;
}

void ReportsTest::everyLineAsWritten()
{
    QFETCH(QString, report);
    QFETCH(QStringList, lines);

    QListWidget Stats;
    showReport(Stats, *reportNamed(report));
    QCOMPARE(linesOf(Stats), lines);
}

// The same lines once more, by their parts: label, blank run, figure, length.
// A slip in a literal above would have to be repeated here to go unseen.
void ReportsTest::linesByTheirParts_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("blanks");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<int>("length");

    // The texts are plain C strings here and become QString when they are streamed into the test
    // row.
    const struct
    {
        const char *report;
        const char *label;
        const char *figure;
        int line;
        int blanks;
        // The whole line, with two characters for the equals sign and the blank after it: "Total
        // Test Cases" with figure 280 makes 16 + 12 + 2 + 3 = 33.
        int length;
    } rows[] = {
        {"rptSuiteNotRun", "Total Test Cases", "280", 4, 12, 33},
        {"rptSuiteNotRun", "Failed Test Cases", "0", 6, 11, 31},
        {"rptSuiteNotRun", "Inconclusive Test Cases", "0", 8, 1, 27},
        {"rptSuiteNotRun", "Passed Test Cases", "0", 10, 11, 31},
        {"rptSuiteNotRun", "Some Blah", "0", 12, 22, 34},
        {"rptSuiteNotRun", "Some more Blah", "0", 14, 11, 28},
        {"rptSuiteRun", "Total Test Cases", "280", 4, 12, 33},
        {"rptSuiteRun", "Failed Test Cases", "26", 6, 11, 32},
        {"rptSuiteRun", "Inconclusive Test Cases", "9", 8, 1, 27},
        {"rptSuiteRun", "Passed Test Cases", "233", 10, 10, 32},
        {"rptSuiteRun", "Some Blah", "0", 12, 22, 34},
        {"rptSuiteRun", "Some more Blah", "0", 14, 11, 28},
        {"rptLevel3Box", "Total Test Cases", "23", 4, 12, 32},
        {"rptLevel3Box", "Failed Test Cases", "4", 6, 11, 31},
        {"rptLevel3Box", "Inconclusive Test Cases", "5", 8, 1, 27},
        {"rptLevel3Box", "Passed Test Cases", "14", 10, 10, 31},
        {"rptLevel3Box", "Some Blah", "0", 12, 22, 34},
        {"rptLevel3Box", "Some more Blah", "0", 14, 11, 28},
    };
    for (const auto &row : rows)
        QTest::addRow("%s line %d", row.report, row.line)
            << row.report << row.line << row.label << row.blanks << row.figure << row.length;
}

void ReportsTest::linesByTheirParts()
{
    QFETCH(QString, report);
    QFETCH(int, line);
    QFETCH(QString, label);
    QFETCH(int, blanks);
    QFETCH(QString, figure);
    QFETCH(int, length);

    QListWidget Stats;
    showReport(Stats, *reportNamed(report));
    QCOMPARE(Stats.item(line - 1)->text(), label + QString(blanks, ' ') + "= " + figure);
    // The length is written down on its own in the table, so a miscounted blank run that matches
    // the same slip in the program still shows up here.
    QCOMPARE(Stats.item(line - 1)->text().size(), length);
}

void ReportsTest::showReportReplacesTheLines_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("after");

    // If lines were appended instead of replaced, this row would end with 30 of them.
    QTest::newRow("the same report twice") << QStringList{"rptSuiteRun"} << "rptSuiteRun" << suiteRun;
    QTest::newRow("not run after run") << QStringList{"rptSuiteRun"} << "rptSuiteNotRun" << suiteNotRun;
    QTest::newRow("after every report") << QStringList{"rptSuiteNotRun", "rptLevel3Box", "rptSuiteRun"}
                                        << "rptLevel3Box" << level3Box;
}

void ReportsTest::showReportReplacesTheLines()
{
    QFETCH(QStringList, before);
    QFETCH(QString, report);
    QFETCH(QStringList, after);

    QListWidget Stats;
    // A line that showReport() did not add itself must disappear too.
    Stats.addItem("a line that was there before");
    for (const QString &earlier : before)
        showReport(Stats, *reportNamed(earlier));
    showReport(Stats, *reportNamed(report));
    QCOMPARE(linesOf(Stats), after);
}

void ReportsTest::showReportChangesNothingElse()
{
    QListWidget Stats;
    // Disabled, so that a call which switched the list on would be noticed at the end.
    Stats.setEnabled(false);
    Stats.setSortingEnabled(false);
    QFont font("Liberation Sans", 11);
    Stats.setFont(font);
    Stats.setGeometry(10, 20, 200, 300);
    showReport(Stats, rptSuiteRun);
    // Clears the current row and the selection after the first report, so that any found later
    // must come from the second call.
    Stats.setCurrentRow(-1);
    Stats.clearSelection();

    // A different report from the first, so the lines really change while the rest has to stay as
    // it was.
    showReport(Stats, rptLevel3Box);
    QCOMPARE(Stats.count(), 15);
    QVERIFY(!Stats.isEnabled());
    QCOMPARE(Stats.font(), font);
    QCOMPARE(Stats.geometry(), QRect(10, 20, 200, 300));
    QVERIFY(Stats.selectedItems().isEmpty());
    QCOMPARE(Stats.currentRow(), -1);
}

QTEST_MAIN(ReportsTest)
#include "tst_reports.moc"
