// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// What a test needs from outside the project (a corpus, a program, a
// package). Where it is missing the test is skipped, which CTest reports as
// such; on CI (CI=true) everything must be there, and a missing prerequisite
// fails the test instead.

#include <QString>
#include <QtTest>

[[nodiscard]] inline bool onCi()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

// Skips the running test, or fails it on CI, for want of what.
#define QUILLMARK_MISSING(what) \
    do { \
        const QByteArray missing_ = QStringLiteral("Missing: %1").arg(what).toLocal8Bit(); \
        if (onCi()) \
            QFAIL(missing_.constData()); \
        QSKIP(missing_.constData()); \
    } while (false)
