// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// Runs the scenario driver, a scripted use of the whole application in a process
// of its own, and collects what it reports.

#include <QProcess>
#include <QStringList>

struct ScenarioRun
{
    bool ended = false;
    int exitCode = -1;
    QStringList lines;
};

inline ScenarioRun runScenario(const QStringList &actions, const QString &folder = {})
{
    QProcess child;
    if (!folder.isEmpty())
        child.setWorkingDirectory(folder);
    // Text mode: a Windows child ends its lines with "\r\n".
    child.start(QStringLiteral(QUILLMARK_SCENARIO), actions, QIODevice::ReadWrite | QIODevice::Text);
    ScenarioRun run;
    run.ended = child.waitForFinished(20000) && child.exitStatus() == QProcess::NormalExit;
    run.exitCode = child.exitCode();
    run.lines = QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

// Whether a reported box is the failure box for a view file that is not there:
// captioned with the application's title, one button, a text naming the file
// and the kind of failure. Such a line is then replaced by "failure naming
// FILE", so that a test can compare the whole output with what it expects.
inline bool takeNotFoundFailure(QString &line, const QString &file)
{
    const bool matches = line.startsWith(QLatin1String("box|H.248 TestSuite Quillmark|"))
                         && line.endsWith(QLatin1String("|1")) && line.contains(file)
                         && line.contains(QLatin1String("not found"), Qt::CaseInsensitive);
    if (matches)
        line = QStringLiteral("failure naming %1").arg(file);
    return matches;
}
