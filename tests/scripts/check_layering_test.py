#!/usr/bin/env python3
"""scripts/check-layering on small trees made here, under the project's real layering table:
a clean tree passes, and each planted include that breaks the table fails the check with the
file, the line and the rule."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("ZORVI_SOURCE_DIR") or os.path.dirname(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(SOURCE, "scripts", "check-layering")
TABLE = os.path.join(SOURCE, "scripts", "layering.txt")

# A small tree that follows the table: each file includes what its folder may.
CLEAN_TREE = {
    "foundation/CReference.h": "#pragma once\n#include <atomic>\n",
    "foundation/CScheduler.cpp": '#include "foundation/CReference.h"\n#include "CReference.h"\n',
    "settings/CPrefStore.h": '#pragma once\n#include "foundation/CReference.h"\n',
    "framework/LBroadcaster.h": '#pragma once\n#include "foundation/CReference.h"\n',
    "framework/CDialogBox.h": "#pragma once\n#include <QDialog>\n",
    "session/CSession.h": '#pragma once\n#include "foundation/CReference.h"\n',
    "video/CVideoPacket.h": '#pragma once\n#include "session/CSession.h"\n',
    "participants/CRoster.h": '#pragma once\n#include "video/CVideoPacket.h"\n',
    "session/engine/CClient.cpp": '#include "participants/CRoster.h"\n',
    "chat/core/CChatFilter.cpp": '#include "settings/CPrefStore.h"\n#include <QString>\n',
    "chat/ui/CChatWind.cpp": '#include "framework/CDialogBox.h"\n#include <QtWidgets/QTextEdit>\n',
    "directory/CReflectList.h": '#pragma once\n#include "framework/LBroadcaster.h"\n',
    "directory/CReflectListView.h": '#pragma once\n#include <QListWidget>\n#include "directory/CReflectList.h"\n',
    "app/CApp.cpp": '#include "directory/CReflectListView.h"\n#include "session/engine/CClient.cpp"\n',
    "cli/main.cpp": '#include "framework/LBroadcaster.h"\n#include "session/engine/CClient.cpp"\n',
    "tests/app/app_test.cpp": '#include "app/CApp.cpp"\n#include <QTest>\n',
}

# Each case plants one file in the clean tree; the check must name this file:line and rule.
VIOLATIONS = [
    ("upward include into the program", "foundation/Bad.cpp",
     '#include <string>\n#include "app/x.h"\n', "foundation/Bad.cpp:2:", "foundation may include nothing else"),
    ("foundation uses Qt", "foundation/Bad.h",
     "#pragma once\n#include <QString>\n", "foundation/Bad.h:2:", "foundation may use no Qt; this is QtCore/QtGui"),
    ("logic uses QtWidgets", "session/Bad.cpp",
     '#include "foundation/CReference.h"\n#include <QWidget>\n', "session/Bad.cpp:2:", "session may use no Qt; this is QtWidgets"),
    ("logic uses a QtWidgets module path", "participants/Bad.cpp",
     "#include <QtWidgets/QLabel>\n", "participants/Bad.cpp:1:", "participants may use no Qt; this is QtWidgets"),
    ("chat logic uses QtWidgets", "chat/core/Bad.cpp",
     "#include <QTextEdit>\n", "chat/core/Bad.cpp:1:", "chat/core may use QtCore/QtGui, no QtWidgets"),
    ("chat reads the program's preferences", "chat/core/CChatLog.cpp",
     '#include "app/prefs/CPreferences.h"\n', "chat/core/CChatLog.cpp:1:", "not app"),
    ("media above the roster", "video/Bad.cpp",
     '#include "participants/CRoster.h"\n', "video/Bad.cpp:1:", "not participants"),
    ("headless client pulls in widgets through a header", "cli/Bad.cpp",
     '#include "framework/CDialogBox.h"\n', "cli/Bad.cpp:1:", "pulls in QtWidgets through framework/CDialogBox.h -> <QDialog>"),
    ("logic pulls in a widget beside it", "directory/Bad.cpp",
     '#include "directory/CReflectListView.h"\n', "directory/Bad.cpp:1:", "not directory/CReflectListView"),
    ("library includes test support", "audio/Bad.cpp",
     '#include "tests/support/Panes.h"\n', "audio/Bad.cpp:1:", "nothing outside tests/"),
    ("folder missing from the table", "newthing/Thing.cpp",
     "int x;\n", "newthing/Thing.cpp:1:", "no line in the layering table"),
    ("angle-bracket project include", "session/Bad2.cpp",
     "#include <app/CApp.h>\n", "session/Bad2.cpp:1:", "not app"),
    ("include written relative to the folder", "foundation/sub/Bad.cpp",
     '#include "../../app/CApp.cpp"\n', "foundation/sub/Bad.cpp:1:", "not app"),
]


class CheckLayeringTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="layering-")
        os.makedirs(os.path.join(self.root, "scripts"))
        shutil.copy(TABLE, os.path.join(self.root, "scripts", "layering.txt"))
        for path, text in CLEAN_TREE.items():
            self.write(path, text)

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as stream:
            stream.write(text)

    def run_check(self, *extra):
        return subprocess.run([sys.executable, SCRIPT, "--root", self.root, *extra],
                              capture_output=True, text=True)

    def test_clean_tree_passes(self):
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_planted_include_fails_with_file_line_and_rule(self):
        for name, path, text, where, rule in VIOLATIONS:
            with self.subTest(name):
                self.write(path, text)
                result = self.run_check()
                os.remove(os.path.join(self.root, path))
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                lines = [line for line in result.stdout.splitlines() if line.startswith(where)]
                self.assertEqual(len(lines), 1, result.stdout)
                self.assertIn(rule, lines[0])
                # Only the planted file is reported.
                self.assertIn("1 include(s) break", result.stdout)

    def test_table_errors_stop_the_check(self):
        cases = [
            ("cycle", "foundation none session\nsession none foundation\n", "cycle"),
            ("unknown folder named", "foundation none nowhere\n", "nowhere, which has no line"),
            ("bad Qt level", "foundation some -\n", "want <folder>"),
        ]
        for name, table, message in cases:
            with self.subTest(name):
                path = os.path.join(self.root, "bad-table.txt")
                with open(path, "w") as stream:
                    stream.write(table)
                result = self.run_check("--table", path)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn(message, result.stderr)


if __name__ == "__main__":
    unittest.main()
