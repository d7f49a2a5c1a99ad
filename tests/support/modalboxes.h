// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// A modal box runs a loop of its own until it is closed, and a test that
// opens one drives it from a timer inside that loop. Should such a step fail,
// or never close the box, the loop would hold the test, and the program with
// it, until CTest kills it with nothing reported. These close the boxes left
// up, so that the failure is reported and the next tests run.

#include "trywait.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

namespace quillmark::test {

// Closes every message box still up, so that each loop that runs one
// returns; for a test's cleanup(). The program's own windows are left alone.
inline void closeOpenBoxes()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(window);
        if (box && box->isVisible())
            box->done(QDialog::Rejected);
    }
}

// Ends box's loop with a failure if it is still up when the bound has passed:
// for a test that runs a box of its own with exec().
inline void failIfLeftUp(QMessageBox &box, int milliseconds = WaitBound)
{
    QTimer::singleShot(milliseconds, &box, [&box] {
        if (!box.isVisible())
            return;
        QTest::qFail("the message box was still up when the test's bound had passed", __FILE__, __LINE__);
        box.done(QDialog::Rejected);
    });
}

// Step, to be run from a timer inside a modal box's loop: once it has run, if
// it failed, the boxes are closed so that their loops return to the test.
template <typename Step>
auto closingBoxesOnFailure(Step step)
{
    return [step]() mutable {
        step();
        if (QTest::currentTestFailed())
            closeOpenBoxes();
    };
}

// Runs step from inside the loop of box's exec(), which the caller starts
// next. A step that fails, or a box left up past the bound, closes the box,
// so that exec() returns and the test reports.
template <typename Step>
void insideExec(QMessageBox &box, Step step)
{
    QTimer::singleShot(0, &box, closingBoxesOnFailure(std::move(step)));
    failIfLeftUp(box);
}

namespace detail {

inline void stepInside(const std::function<void(QMessageBox &)> &step)
{
    QUILLMARK_TRY_VERIFY2(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()),
                          "no modal message box came up");
    QMessageBox &box = *qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    failIfLeftUp(box);
    step(box);
}

} // namespace detail

// Runs step from inside the loop of the next modal message box, once it is up,
// as a user acts on a box the program opened; for the action that opens it,
// which the caller starts next.
inline void whenMessageBoxOpens(const std::function<void(QMessageBox &)> &step)
{
    QTimer::singleShot(0, qApp, closingBoxesOnFailure([step] { detail::stepInside(step); }));
}

// Dismisses the next modal message box with its first button.
inline void dismissMessageBox()
{
    whenMessageBoxOpens([](QMessageBox &box) { box.buttons().constFirst()->click(); });
}

} // namespace quillmark::test
