// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/windows.h"
#include "sanitizers.h"
#include "scenariorun.h"
#include "windows/main/form1.h"

#include <QApplication>
#include <QtTest>

// Checks how the application ends and what it starts with. Each ending is a named scenario handed
// to runScenario, whose printed lines and exit status are compared with the row's. The start is
// checked in the test's own process, by asking for the main window and counting the forms that
// exist.
class LifecycleTest : public QObject
{
    Q_OBJECT

private slots:
    void endingsOfTheApplication_data();
    void endingsOfTheApplication();
    void onlyTheMainWindowExistsAtStart();
};

void LifecycleTest::endingsOfTheApplication_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QString>("output");

    QTest::newRow("Quit") << "quit" << 0 << "";
    QTest::newRow("main window closed") << "close-main" << 0 << "";
    QTest::newRow("a handler fails") << "failing-handler" << 1
                                     << "box|H.248 TestSuite Quillmark|The step failed on purpose.|1\n"
                                        "stats|0|\n"
                                        "picture|none\n";
    QTest::newRow("a handler runs out of memory")
        << "handler-out-of-memory" << 1
        << "box|H.248 TestSuite Quillmark|The action stopped: there is not enough memory.|1\n"
           "stats|0|\n"
           "picture|none\n";
#ifdef Q_OS_LINUX
    // The box is built in the memory that the program kept aside at its start.
    QTest::newRow("a handler runs out of address space")
        << "out-of-address-space" << 1
        << "box|H.248 TestSuite Quillmark|The action stopped: there is not enough memory.|1\n"
           "stats|0|\n"
           "picture|none\n";
#endif
}

void LifecycleTest::endingsOfTheApplication()
{
    QFETCH(QString, scenario);
    QFETCH(int, exitStatus);
    QFETCH(QString, output);
    // QSKIP leaves out this row alone; the other rows still run.
    if (AddressSanitized && scenario == "out-of-address-space")
        QSKIP("AddressSanitizer takes more address space at start than any limit leaves");

    const ScenarioRun run = runScenario({scenario});
    // Comes first, because the lines and status of a run that was cut short would say nothing
    // about the ending.
    QVERIFY2(run.ended, "the scenario did not end normally within 20 s");
    // Dropping empty parts turns "" into no lines at all, and keeps the last newline from adding
    // one: the failing handler's text gives three lines.
    QCOMPARE(run.lines, output.split('\n', Qt::SkipEmptyParts));
    QCOMPARE(run.exitCode, exitStatus);
}

void LifecycleTest::onlyTheMainWindowExistsAtStart()
{
    // Asked for before the count, and twice, since both calls must give the same window.
    Form1 &window = app::Form1();
    QCOMPARE(&app::Form1(), &window);

    // Hidden windows are listed too, so a form made early but not yet shown would raise the count
    // above 1.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                           [](const QWidget *widget) { return qobject_cast<const Form *>(widget); }),
             1);
}

QTEST_MAIN(LifecycleTest)
#include "tst_lifecycle.moc"
