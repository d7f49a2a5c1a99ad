// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "content/reports.h"
#include "expectedreports.h"
#include "listlines.h"

#include <QFont>
#include <QListWidget>
#include <QtTest>

namespace {

// Checks the three fixed reports line by line, both as showReport puts them into a QListWidget and
// as expected::report gives them. The data rows name a report by a string, which reportNamed turns
// into the report itself, and compareLine holds one line of both sources against one text. Other
// tests compare the whole list, call showReport repeatedly on one list, and look at the widget's
// other properties. Each check builds its own list, so no test depends on what another left
// behind.
const StatsReport *reportNamed(const QString &name)
{
    if (name == "rptSuiteNotRun")
        return &rptSuiteNotRun;
    if (name == "rptSuiteRun")
        return &rptSuiteRun;
    // Every name but the two above ends here, so a fourth report needs its own test before this
    // line.
    return &rptLevel3Box;
}

// Line (counted from 1) of the report as showReport lists it, and as the file
// of expected reports gives it, are both text.
void compareLine(const QString &report, int line, const QString &text)
{
    QListWidget Stats;
    showReport(Stats, *reportNamed(report));
    QCOMPARE(Stats.count(), 15);
    QCOMPARE(Stats.item(line - 1)->text(), text);
    QCOMPARE(expected::report(report).value(line - 1), text);
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. A test without such a slot runs once.
class ReportsTest : public QObject
{
    Q_OBJECT

private slots:
    void everyLineAsWritten_data();
    void everyLineAsWritten();
    void countLinesByTheirParts_data();
    void countLinesByTheirParts();
    void rulesAndHeaderByTheirParts_data();
    void rulesAndHeaderByTheirParts();
    void showReportReplacesTheLines_data();
    void showReportReplacesTheLines();
    void showReportChangesNothingElse();
};

void ReportsTest::everyLineAsWritten_data()
{
    QTest::addColumn<QString>("report");
    for (const char *report : {"rptSuiteNotRun", "rptSuiteRun", "rptLevel3Box"})
        QTest::newRow(report) << report;
}

void ReportsTest::everyLineAsWritten()
{
    QFETCH(QString, report);

    QListWidget Stats;
    showReport(Stats, *reportNamed(report));
    // The fixed 15 also fails if the list and the expected file had both lost the same line.
    QCOMPARE(Stats.count(), 15);
    QCOMPARE(linesOf(Stats), expected::report(report));
}

// The same lines once more, by their parts: label, blank run, figure, length,
// for the program's list and for the file of expected reports alike. A slip in
// that file would have to be repeated here to go unseen.
void ReportsTest::countLinesByTheirParts_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("blanks");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<int>("length");

    const struct
    {
        const char *report;
        const char *label;
        const char *figure;
        int line;
        // Counts the blanks between label and equals sign only; the one after the sign is added
        // when the line is built.
        int blanks;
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
    // Values go in by the order of the columns, not of the struct, whose strings come first.
    for (const auto &row : rows)
        QTest::addRow("%s line %d", row.report, row.line)
            << row.report << row.line << row.label << row.blanks << row.figure << row.length;
}

void ReportsTest::countLinesByTheirParts()
{
    QFETCH(QString, report);
    QFETCH(int, line);
    QFETCH(QString, label);
    QFETCH(int, blanks);
    QFETCH(QString, figure);
    QFETCH(int, length);

    const QString text = label + QString(blanks, ' ') + "= " + figure;
    // Tests the row against itself first, so a miscounted blank in the table shows up as a wrong
    // length.
    QCOMPARE(text.size(), length);
    compareLine(report, line, text);
}

// The rules by their character and its count, and the header by its length.
void ReportsTest::rulesAndHeaderByTheirParts_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");

    const struct
    {
        int line;
        char character;
        int count;
    } rules[] = {{1, '=', 33}, {3, '=', 33},  {5, '-', 41},  {7, '-', 41},
                 {9, '-', 41}, {11, '-', 41}, {13, '-', 41}, {15, '=', 35}};
    const struct
    {
        const char *report;
        const char *header;
        int length;
    } reports[] = {{"rptSuiteNotRun", "Stats for the H248 Test Suite", 29},
                   {"rptSuiteRun", "Stats for the H248 Test Suite", 29},
                   {"rptLevel3Box", "Stats for the Selected Level 3 Box", 34}};
    for (const auto &report : reports) {
        QTest::addRow("%s line 2", report.report) << report.report << 2 << report.header << report.length;
        for (const auto &rule : rules)
            QTest::addRow("%s line %d", report.report, rule.line)
                << report.report << rule.line << QString(rule.count, QLatin1Char(rule.character)) << rule.count;
    }
}

void ReportsTest::rulesAndHeaderByTheirParts()
{
    QFETCH(QString, report);
    QFETCH(int, line);
    QFETCH(QString, text);
    QFETCH(int, length);

    // A rule's length follows from its count; the header's is written out separately, so this
    // guards the header text.
    QCOMPARE(text.size(), length);
    compareLine(report, line, text);
}

void ReportsTest::showReportReplacesTheLines_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("report");
    QTest::newRow("the same report twice") << QStringList{"rptSuiteRun"} << "rptSuiteRun";
    QTest::newRow("not run after run") << QStringList{"rptSuiteRun"} << "rptSuiteNotRun";
    QTest::newRow("after every report") << QStringList{"rptSuiteNotRun", "rptLevel3Box", "rptSuiteRun"}
                                        << "rptLevel3Box";
}

void ReportsTest::showReportReplacesTheLines()
{
    QFETCH(QStringList, before);
    QFETCH(QString, report);

    QListWidget Stats;
    // A line no report contains: if showReport only appended, the last data row would end with 1 +
    // 45 + 15 = 61 lines instead of 15.
    Stats.addItem("a line that was there before");
    for (const QString &earlier : before)
        showReport(Stats, *reportNamed(earlier));
    showReport(Stats, *reportNamed(report));
    QCOMPARE(linesOf(Stats), expected::report(report));
}

void ReportsTest::showReportChangesNothingElse()
{
    QListWidget Stats;
    // Disabled, like the font and geometry below, is set away from the default, so that a reset by
    // showReport would be noticed.
    Stats.setEnabled(false);
    Stats.setSortingEnabled(false);
    QFont font("Liberation Sans", 11);
    Stats.setFont(font);
    Stats.setGeometry(10, 20, 200, 300);
    showReport(Stats, rptSuiteRun);
    // Row -1 means no current line. Clearing it and the selection after the first report gives the
    // second call a known start.
    Stats.setCurrentRow(-1);
    Stats.clearSelection();

    showReport(Stats, rptLevel3Box);
    // Shows that the second call did fill the list, so the checks below are not made on an empty
    // one.
    QCOMPARE(Stats.count(), 15);
    QVERIFY(!Stats.isEnabled());
    QCOMPARE(Stats.font(), font);
    QCOMPARE(Stats.geometry(), QRect(10, 20, 200, 300));
    QVERIFY(Stats.selectedItems().isEmpty());
    QCOMPARE(Stats.currentRow(), -1);
}

// Supplies main with the application object that a QListWidget needs before it can be created.
QTEST_MAIN(ReportsTest)
#include "tst_reports.moc"
