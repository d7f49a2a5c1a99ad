# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT
"""scripts/check-waits on a small tree of its own: each way a test could wait
without a bound, or past trywait.h, is refused naming its line, and the
bounded forms pass. The tree's own tests pass it too."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
CHECK = ROOT / "scripts" / "check-waits"

# The body of a test function, and what the refusal says (None: it passes).
CASES = [
    ("QUILLMARK_TRY_VERIFY(ready);", None),
    ("QUILLMARK_TRY_COMPARE_WITH_TIMEOUT(count, 2, 30000);", None),
    ("QVERIFY(child.waitForFinished(60000));", None),
    ("QVERIFY(spy.wait(20000));", None),
    ("const bool up = QTest::qWaitFor([&] { return ready; }, 10000);", None),
    ('QVERIFY2(ready, "QTRY_VERIFY would not do here"); // nor would QTRY_COMPARE(', None),
    ("QDeadlineTimer deadline(10000);\n    while (!ready && !deadline.hasExpired())\n"
     "        QCoreApplication::processEvents();", None),
    ("for (int row = 0; row < 3; ++row)\n        lines << row;", None),
    ("const QDeadlineTimer deadline(10000);\n    while (waitpid(pid, nullptr, WNOHANG) == 0 && !deadline.hasExpired())\n"
     "        usleep(10000);", None),
    ("QEventLoop loop;\n    QTimer::singleShot(10000, &loop, [&loop] { loop.exit(2); });\n"
     "    QCOMPARE(loop.exec(), 0);", None),
    ("QTRY_VERIFY(ready);", "uses Qt's QTRY_VERIFY"),
    ("QTRY_COMPARE_WITH_TIMEOUT (count, 2, 30000);", "uses Qt's QTRY_COMPARE_WITH_TIMEOUT"),
    ("#define WAIT_UNTIL QTRY_VERIFY\n    WAIT_UNTIL(ready);", "uses Qt's QTRY_VERIFY"),
    ("#define WAIT_UNTIL(x) QTRY_VERIFY_WITH_TIMEOUT(x, 9000)\n    WAIT_UNTIL(ready);",
     "uses Qt's QTRY_VERIFY_WITH_TIMEOUT"),
    ("while (!ready)\n        QCoreApplication::processEvents();", "a loop runs the event loop with no deadline"),
    ("while (spy.isEmpty()) {\n        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);\n    }",
     "a loop runs the event loop with no deadline"),
    ("do {\n        QCoreApplication::processEvents();\n    } while (!ready);",
     "a loop runs the event loop with no deadline"),
    ("for (;;) {\n        if (ready)\n            break;\n        qApp->processEvents();\n    }",
     "a loop runs the event loop with no deadline"),
    ("QVERIFY(spy.wait());", "wait() names no bound"),
    ("QVERIFY(spy->wait( ));", "wait() names no bound"),
    ("QVERIFY(child.waitForFinished(-1));", "waitForFinished() waits for ever"),
    ("QVERIFY(child.waitForFinished());", "waitForFinished() names no bound"),
    ("child.waitForReadyRead(QDeadlineTimer::Forever);", "waitForReadyRead() waits for ever"),
    ("QVERIFY(QTest::qWaitFor([&] { return ready; }));", "qWaitFor() names no bound"),
    ("QTest::qWait(500);", "sleeps a fixed time"),
    ("while (waitpid(pid, nullptr, WNOHANG) == 0)\n        usleep(10000);", "sleeps a fixed time"),
    ("QEventLoop loop;\n    QCOMPARE(loop.exec(), 0);", "QEventLoop loop runs with nothing to end it in time"),
]


def check(tree, body):
    test = tree / "tests" / "app" / "tst_a.cpp"
    test.parent.mkdir(parents=True, exist_ok=True)
    test.write_text(f'#include "trywait.h"\n\nvoid A::waits()\n{{\n    {body}\n}}\n')
    return subprocess.run([sys.executable, CHECK, tree], capture_output=True, text=True, check=False)


class CheckWaitsTest(unittest.TestCase):
    def test_waits(self):
        for body, refusal in CASES:
            with self.subTest(body=body), tempfile.TemporaryDirectory() as folder:
                run = check(pathlib.Path(folder), body)
                if refusal is None:
                    self.assertEqual(run.returncode, 0, run.stdout)
                else:
                    self.assertEqual(run.returncode, 1, run.stdout)
                    self.assertRegex(run.stdout, r"tests/app/tst_a\.cpp:[5-9]: ")
                    self.assertIn(refusal, run.stdout)

    def test_trywait_itself_is_exempt(self):
        with tempfile.TemporaryDirectory() as folder:
            tree = pathlib.Path(folder)
            (tree / "tests" / "support").mkdir(parents=True)
            (tree / "tests" / "support" / "trywait.h").write_text("#define X(e) QTRY_VERIFY(e)\n")
            run = check(tree, "QUILLMARK_TRY_VERIFY(ready);")
            self.assertEqual(run.returncode, 0, run.stdout)

    def test_the_tests_of_this_tree(self):
        run = subprocess.run([sys.executable, CHECK, ROOT], capture_output=True, text=True, check=False)
        self.assertEqual(run.returncode, 0, run.stdout)


if __name__ == "__main__":
    unittest.main()
