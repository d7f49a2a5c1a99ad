# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT
"""scripts/check-layers on a small tree of its own: each way of including a
file past the layers' include paths is refused, naming the line, and the plain
forms pass."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layers"

# The include line, and what the refusal says (None: it passes).
CASES = [
    ('#include "controls/form.h"', None),
    ("#include <QWidget>", None),
    ('#  include "windows/main/form1.h" // the main window', None),
    ('#include "../windows/main/form1.h"', "by a relative path"),
    ('#include "./form.h"', "by a relative path"),
    ('#include "controls/../../quillmark_main/windows/main/form1.h"', "by a relative path"),
    ("#include <controls/../windows/main/form1.h>", "by a relative path"),
    ('#include "controls\\\\..\\\\windows\\\\main\\\\form1.h"', "by a relative path"),
    ('#include "/srv/quillmark/src/windows/main/form1.h"', "by an absolute path"),
    ('#include "C:/quillmark/src/windows/main/form1.h"', "by an absolute path"),
    ('#include_next "/srv/quillmark/src/windows/main/form1.h"', "by an absolute path"),
    ('%:include "../windows/main/form1.h"', "by a relative path"),
    ('#/* a comment */include "../windows/main/form1.h"', "by a relative path"),
    ('#include \\\n    "../windows/main/form1.h"', "by a relative path"),
    ("#include QUILLMARK_MAIN_WINDOW", "through a macro"),
    ("#include QUILLMARK_PATH(windows/main/form1.h)", "through a macro"),
]


def check(tree, line):
    (tree / "CMakeLists.txt").write_text("quillmark_layer(quillmark_controls controls SOURCES a.cpp)\n")
    (tree / "controls").mkdir(exist_ok=True)
    (tree / "controls" / "a.cpp").write_text(f"// a source\n{line}\nint a;\n")
    return subprocess.run([sys.executable, CHECK, tree], capture_output=True, text=True, check=False)


class CheckLayersTest(unittest.TestCase):
    def test_includes(self):
        for line, refusal in CASES:
            with self.subTest(line=line), tempfile.TemporaryDirectory() as folder:
                run = check(pathlib.Path(folder), line)
                if refusal is None:
                    self.assertEqual(run.returncode, 0, run.stdout)
                else:
                    self.assertEqual(run.returncode, 1, run.stdout)
                    self.assertIn("controls/a.cpp:2: includes", run.stdout)
                    self.assertIn(refusal, run.stdout)

    def test_source_no_layer_builds(self):
        with tempfile.TemporaryDirectory() as folder:
            tree = pathlib.Path(folder)
            check(tree, '#include "controls/form.h"')
            (tree / "controls" / "stray.cpp").write_text("int stray;\n")
            run = check(tree, '#include "controls/form.h"')
            self.assertEqual(run.returncode, 1, run.stdout)
            self.assertIn("src/controls/stray.cpp: named by no CMakeLists.txt", run.stdout)


if __name__ == "__main__":
    unittest.main()
