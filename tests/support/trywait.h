// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// QTRY_VERIFY and QTRY_COMPARE, the waits the tests use, with GCC's
// -Wconversion off for their own expansion alone. From Qt 6.8 on, Qt's macros
// keep the timeout's std::chrono::milliseconds count in an int, in code that
// expands into the test, where every use of them is a warning, and so an error
// in the ci build; the test's own code keeps the warning.

#include <QTest>

#define QUILLMARK_CONVERSION_WARNING_OFF \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wconversion\"")
#define QUILLMARK_CONVERSION_WARNING_BACK _Pragma("GCC diagnostic pop")

#define QUILLMARK_TRY_VERIFY(expr) \
    do { \
        QUILLMARK_CONVERSION_WARNING_OFF QTRY_VERIFY(expr); \
        QUILLMARK_CONVERSION_WARNING_BACK \
    } while (false)
#define QUILLMARK_TRY_VERIFY_WITH_TIMEOUT(expr, timeout) \
    do { \
        QUILLMARK_CONVERSION_WARNING_OFF QTRY_VERIFY_WITH_TIMEOUT(expr, timeout); \
        QUILLMARK_CONVERSION_WARNING_BACK \
    } while (false)
#define QUILLMARK_TRY_COMPARE(expr, expected) \
    do { \
        QUILLMARK_CONVERSION_WARNING_OFF QTRY_COMPARE(expr, expected); \
        QUILLMARK_CONVERSION_WARNING_BACK \
    } while (false)
#define QUILLMARK_TRY_COMPARE_WITH_TIMEOUT(expr, expected, timeout) \
    do { \
        QUILLMARK_CONVERSION_WARNING_OFF QTRY_COMPARE_WITH_TIMEOUT(expr, expected, timeout); \
        QUILLMARK_CONVERSION_WARNING_BACK \
    } while (false)
