// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// QTRY_VERIFY and QTRY_COMPARE, the waits the tests use, with GCC's
// -Wconversion off for their own expansion alone. From Qt 6.8 on, Qt's macros
// keep the timeout's std::chrono::milliseconds count in an int, in code that
// expands into the test, where every use of them is a warning, and so an error
// in the ci build; the test's own code keeps the warning.
//
// The forms without a timeout wait up to WaitBound rather than Qt's 5 s: on a
// loaded two-core machine a window or a child can take longer than that to
// come, and a wait that gives up early fails a test that is right. What never
// comes still fails the test with the expression waited for; Qt then waits
// twice the bound again to say whether it came late, so a failed wait costs
// three bounds, within CTest's limit for the program. scripts/check-waits
// holds the tests to these.

#include <QTest>

namespace quillmark::test {

// How long a test waits for what it expects before it fails, in milliseconds.
inline constexpr int WaitBound = 10000;

// Whether predicate came true within the bound, the event loop run meanwhile;
// for a test that reports more than the expression when it does not.
template <typename Predicate>
[[nodiscard]] bool waitFor(Predicate predicate, int milliseconds = WaitBound)
{
    return QTest::qWaitFor(predicate, milliseconds);
}

} // namespace quillmark::test

#define QUILLMARK_CONVERSION_WARNING_OFF \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wconversion\"")
#define QUILLMARK_CONVERSION_WARNING_BACK _Pragma("GCC diagnostic pop")

#define QUILLMARK_TRY_VERIFY(expr) QUILLMARK_TRY_VERIFY_WITH_TIMEOUT(expr, quillmark::test::WaitBound)
#define QUILLMARK_TRY_VERIFY_WITH_TIMEOUT(expr, timeout) \
    do { \
        QUILLMARK_CONVERSION_WARNING_OFF QTRY_VERIFY_WITH_TIMEOUT(expr, timeout); \
        QUILLMARK_CONVERSION_WARNING_BACK \
    } while (false)
#define QUILLMARK_TRY_VERIFY2_WITH_TIMEOUT(expr, message, timeout) \
    do { \
        QUILLMARK_CONVERSION_WARNING_OFF QTRY_VERIFY2_WITH_TIMEOUT(expr, message, timeout); \
        QUILLMARK_CONVERSION_WARNING_BACK \
    } while (false)
#define QUILLMARK_TRY_VERIFY2(expr, message) \
    QUILLMARK_TRY_VERIFY2_WITH_TIMEOUT(expr, message, quillmark::test::WaitBound)
#define QUILLMARK_TRY_COMPARE(expr, expected) \
    QUILLMARK_TRY_COMPARE_WITH_TIMEOUT(expr, expected, quillmark::test::WaitBound)
#define QUILLMARK_TRY_COMPARE_WITH_TIMEOUT(expr, expected, timeout) \
    do { \
        QUILLMARK_CONVERSION_WARNING_OFF QTRY_COMPARE_WITH_TIMEOUT(expr, expected, timeout); \
        QUILLMARK_CONVERSION_WARNING_BACK \
    } while (false)
