// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// The corpus of real BMP files kept beside the project, in ../shared/bmpsuite
// unless QUILLMARK_BMPSUITE names another folder at configure time. Tests that
// need it skip with this message where it is missing.

#include <QDir>
#include <QString>

inline constexpr char NoBmpCorpus[] = "The BMP corpus is not there: " QUILLMARK_BMPSUITE;

inline QString bmpCorpus(const QString &relative = {})
{
    return QDir(QStringLiteral(QUILLMARK_BMPSUITE)).filePath(relative);
}

[[nodiscard]] inline bool hasBmpCorpus()
{
    return QDir(bmpCorpus(QStringLiteral("g"))).exists() && QDir(bmpCorpus(QStringLiteral("q"))).exists();
}
