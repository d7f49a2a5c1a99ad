// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// The three statistics reports as a tester must read them, from
// tests/data/reports.txt, which the e2e scenarios read too. They are written
// there by hand, not taken from the program; tst_reports checks each of their
// lines once more by its parts.

#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

namespace expected {

inline constexpr char ReportsFile[] = QUILLMARK_SOURCE_DIR "/tests/data/reports.txt";

// Every report of the file by its name.
inline QHash<QString, QStringList> readReports()
{
    QHash<QString, QStringList> reports;
    QFile file(QString::fromUtf8(ReportsFile));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return reports;
    QString name;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            name = line.mid(1, line.size() - 2);
        else if (!name.isEmpty())
            reports[name] << line;
    }
    return reports;
}

// A report that the file does not hold, 15 lines long, ends the test program:
// an empty expectation would pass for an empty list.
[[nodiscard]] inline QStringList report(const QString &name)
{
    static const QHash<QString, QStringList> reports = readReports();
    QStringList lines = reports.value(name);
    if (lines.size() != 15)
        qFatal("%s holds no report %s of 15 lines", ReportsFile, qPrintable(name));
    return lines;
}

// The line that the scenario driver prints for a statistics list holding the
// report: "stats|15|" and its lines, separated by "|".
[[nodiscard]] inline QString statsLine(const QString &name)
{
    const QStringList lines = report(name);
    return QStringLiteral("stats|%1|%2").arg(lines.size()).arg(lines.join(QLatin1Char('|')));
}

} // namespace expected
