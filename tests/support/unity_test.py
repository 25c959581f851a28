#!/usr/bin/env python3
"""The rules of cmake/unity.py on small sources made for the purpose, the
unit it writes compiled by the system's compiler (syntax only): two files
with the same anonymous helper and the same macro meet in one unit; a
header beside a file is found from elsewhere; a late include is refused."""

import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
UNITY = os.path.join(ROOT, "cmake", "unity.py")
COMPILER = shutil.which("c++") or shutil.which("clang++") or shutil.which("g++")

# Each file keeps a helper of the same name in its anonymous namespace,
# defines the same macro in its body, and reads a header beside it.
FIRST = """\
// the first file
#include <string>
#include "beside.h"

namespace {
int helper() { return kBeside + 1; }
}  // namespace
#define SCALE 3
int first_answer() { return helper() * SCALE; }
"""

SECOND = """\
#include "beside.h"
#include <vector>

#ifdef SCALE
#error the first file's macro reached the second
#endif
namespace {
std::vector<int> helper() { return {kBeside}; }
}  // namespace
#define SCALE 5
int second_answer() { return static_cast<int>(helper().size()) * SCALE; }
"""

BESIDE = """\
#ifndef BESIDE_H
#define BESIDE_H
inline constexpr int kBeside = 41;
#endif
"""


class Unity(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.src = os.path.join(self.dir, "src")
        os.mkdir(self.src)
        self.write("beside.h", BESIDE)

    def write(self, name, text):
        path = os.path.join(self.src, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def generate(self, *sources):
        out = os.path.join(self.dir, "unit.cpp")
        run = subprocess.run([sys.executable, UNITY, out, *sources], capture_output=True, text=True, cwd=self.dir)
        return run, out

    @unittest.skipIf(COMPILER is None, "no C++ compiler")
    def test_files_with_the_same_helpers_and_macros_compile_as_one(self):
        run, out = self.generate(self.write("first.cpp", FIRST), self.write("second.cpp", SECOND))
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(out, encoding="utf-8") as f:
            unit = f.read()
        # The header beside the files is named by its whole path, read at
        # file scope before the first namespace.
        self.assertIn('#include "%s"' % os.path.join(self.src, "beside.h"), unit)
        self.assertLess(unit.index("beside.h"), unit.index("namespace kx_unity_0"))
        self.assertIn("#undef SCALE", unit)
        # Compiled from another directory: nothing is found beside the unit.
        elsewhere = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, elsewhere, True)
        cc = subprocess.run([COMPILER, "-std=c++20", "-fsyntax-only", out], capture_output=True, text=True,
                            cwd=elsewhere)
        self.assertEqual(cc.returncode, 0, cc.stderr)

    @unittest.skipIf(COMPILER is None, "no C++ compiler")
    def test_without_the_undefine_the_macro_reaches_the_next_file(self):
        # The check above is only worth something if the second file does
        # see a macro left defined: compile the two as plain includes.
        first, second = self.write("first.cpp", FIRST), self.write("second.cpp", SECOND)
        plain = os.path.join(self.dir, "plain.cpp")
        with open(plain, "w", encoding="utf-8") as f:
            f.write('#include "%s"\n#include "%s"\n' % (first, second))
        cc = subprocess.run([COMPILER, "-std=c++20", "-fsyntax-only", plain], capture_output=True, text=True)
        self.assertNotEqual(cc.returncode, 0)
        self.assertIn("macro reached the second", cc.stderr)

    def test_an_include_after_the_first_declaration_is_refused_with_its_place(self):
        late = self.write("late.cpp", "#include <string>\n\nint x = 2;\n#include <vector>\n")
        run, out = self.generate(self.write("first.cpp", FIRST), late)
        self.assertEqual(run.returncode, 1)
        self.assertIn("%s:4: an #include after the first declaration" % late, run.stderr)
        self.assertFalse(os.path.exists(out))

    def test_comments_and_continued_lines_belong_to_the_opening(self):
        path = self.write("opening.cpp", textwrap.dedent("""\
            /* a block comment
               over two lines */
            #define LONG_MACRO(a) \\
                ((a) + 1)
            // a line comment
            #include "beside.h"
            int y = LONG_MACRO(kBeside);
            """))
        run, out = self.generate(path)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(out, encoding="utf-8") as f:
            unit = f.read()
        head = unit[:unit.index("namespace kx_unity_0")]
        self.assertIn("#define LONG_MACRO(a) \\", head)
        self.assertIn(os.path.join(self.src, "beside.h"), head)
        self.assertIn("    ((a) + 1)", head)
        # A macro of the opening serves every file after it: it stays.
        self.assertNotIn("#undef LONG_MACRO", unit)
        if COMPILER:
            cc = subprocess.run([COMPILER, "-std=c++20", "-fsyntax-only", out], capture_output=True, text=True)
            self.assertEqual(cc.returncode, 0, cc.stderr)

    def test_without_sources_it_says_how_to_call_it(self):
        run = subprocess.run([sys.executable, UNITY, os.path.join(self.dir, "unit.cpp")], capture_output=True,
                             text=True)
        self.assertEqual(run.returncode, 2)
        self.assertIn("usage:", run.stderr)


if __name__ == "__main__":
    unittest.main()
