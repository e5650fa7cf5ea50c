#!/usr/bin/env python3
"""The unity batch planner keeps apart the files whose file-local names would meet."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "cmake", "unity_batches.py")
sys.path.insert(0, os.path.dirname(SCRIPT))
import unity_batches  # noqa: E402


class Planner(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        unity_batches._units.clear()

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def together(self, a, b, headers=()):
        """Whether two files (given as text) may share a batch."""
        for name, text in headers:
            self.write(name, text)
        files = [self.write("a.cpp", a), self.write("b.cpp", b)]
        order = unity_batches.plan(8, files)
        return order[0][0] != "-" and order[0][0] == order[1][0]

    def test_files_that_could_meet_are_kept_apart(self):
        cases = [
            ("helpers of one name, other parameters",
             "namespace { int Read32(const char* p) { return *p; } }\nint A() { return Read32(\"x\"); }\n",
             "static int Read32(long p) { return int(p); }\nint B() { return Read32(4); }\n"),
            ("a helper hides a function the other calls",
             "namespace n { namespace { int Clamp(int v) { return v; } } }\n",
             "namespace n { int Use() { return Clamp(2.5); } }\n"),
            ("a constant of one file, the name used in the other",
             "namespace { constexpr int kSize = 4; }\n",
             "int B() { return kSize; }\n"),
            ("several constants in one declaration",
             "namespace { const int kOne = 1, kTwo{2}; }\n",
             "namespace { const float kTwo = 2; }\n"),
            ("a macro of one file",
             "#define LIMIT 3\nint A() { return LIMIT; }\n",
             "int B(int LIMIT) { return LIMIT; }\n"),
            ("a namespace that hides another",
             "namespace k::e::testing { int x; }\n",
             "namespace k::e { int B() { return testing::Value(); } }\n"),
            ("other using-directives",
             "using namespace std;\n",
             "using namespace k;\n"),
            ("using-directives, neither with all of the other's",
             "using namespace std;\nusing namespace k;\n",
             "using namespace std;\nusing namespace m;\n"),
        ]
        for name, a, b in cases:
            with self.subTest(name):
                unity_batches._units.clear()
                self.assertFalse(self.together(a, b))

    def test_a_header_that_only_one_file_includes(self):
        header = ("h.h", "#pragma once\nnamespace n { int SquareName(int square); }\n#define slotz 1\n")
        # Its function would meet the other file's helper of the same name.
        self.assertFalse(self.together(
            '#include "h.h"\nint A() { return n::SquareName(1); }\n',
            "namespace n { namespace { int SquareName(int s) { return s; } } }\n", [header]))
        unity_batches._units.clear()
        # Its macro would reach the other file's word.
        self.assertFalse(self.together('#include "h.h"\n', "int slotz = 0;\n", [header]))
        unity_batches._units.clear()
        # A macro of one file (or of the system headers it includes) would reach a word in a
        # header that only the other includes.
        self.assertFalse(self.together(
            "#include <QApplication>\n",
            '#include "f.h"\nint B() { return Made().emit; }\n',
            [("f.h", "struct Made { int emit = 0; };\nMade Made();\n")]))
        unity_batches._units.clear()
        # Its constant would make the other file's name ambiguous.
        self.assertFalse(self.together(
            '#include "h.h"\n',
            '#include "g.h"\nnamespace a::f { float Half() { return Pi / 2; } }\n',
            [("h.h", "namespace a { constexpr double Pi = 3.14; }\n"),
             ("g.h", "namespace a::f { constexpr float Pi = 3.14f; }\n")]))
        unity_batches._units.clear()
        # A class that both files' headers declare is one class.
        self.assertTrue(self.together(
            '#include "h.h"\n',
            '#include "g.h"\nnamespace a { void Use(Engine* e); }\n',
            [("h.h", "namespace a { class Engine; }\n"),
             ("g.h", "namespace a { class Engine { int x; }; }\n")]))
        unity_batches._units.clear()
        # When both include it, both see it anyway.
        self.assertTrue(self.together(
            '#include "h.h"\nint A() { return n::SquareName(1); }\n',
            '#include "h.h"\nint B() { return n::SquareName(2); }\n', [header]))

    def test_a_header_name_in_a_namespace_the_other_file_looks_in(self):
        headers = [("h.h", "namespace korvane::chess { struct Board; int Update(); void Place(Board);\n"
                           "void Reset(); constexpr int kLimit = 3; }\n"),
                   ("g.h", "namespace korvane { int Update(int); constexpr int kLimit = 4; void Reset(); }\n"),
                   ("v.h", "namespace korvane::chess { struct View { int Draw(); }; }\n"),
                   ("b.h", "namespace korvane::chess { struct Board {}; }\n"
                           "namespace korvane { template <class T> void Place(T) {} }\n")]
        # The other file gets its names from its own headers; the header's declaration answers
        # them where that file looks names up in the header's namespace: there or in a namespace
        # inside, through a using-directive (in a block too, or an alias), in a member defined
        # outside its namespace, and for a function through an argument of a type declared there.
        cases = [
            ("inside the namespace",
             '#include "g.h"\nnamespace korvane::chess::view { int A() { return Update(1); } }\n'),
            ("a using-directive",
             '#include "g.h"\nnamespace korvane::older { using namespace korvane::chess;\n'
             "int A() { return Update(1); } }\n"),
            ("a directive in a block, through an alias",
             '#include "g.h"\nnamespace c = korvane::chess;\n'
             "namespace korvane::older { int A() { using namespace c; return Update(1); } }\n"),
            ("a member defined outside its namespace",
             '#include "g.h"\n#include "v.h"\nint korvane::chess::View::Draw() { return kLimit; }\n'),
            ("an argument's namespace",
             '#include "b.h"\nnamespace korvane::older { void A(korvane::chess::Board b) { Place(b); } }\n'),
        ]
        for name, b in cases:
            with self.subTest(name):
                unity_batches._units.clear()
                self.assertFalse(self.together('#include "h.h"\n', b, headers))
        # Code in a namespace that never looks there keeps its own names, and a call without
        # arguments has no argument to bring another function.
        for b in ('#include "g.h"\nnamespace korvane::older { int A() { return Update(1) + kLimit; } }\n',
                  '#include "g.h"\n#include "b.h"\nnamespace korvane::older { void A() { Reset(); } }\n'):
            unity_batches._units.clear()
            self.assertTrue(self.together('#include "h.h"\n', b, headers))
        # A namespace that only one file opens hides a name only where the other looks it up.
        unity_batches._units.clear()
        self.assertTrue(self.together(
            "namespace korvane::e::testing { int x; }\n",
            "namespace korvane::d { int B() { return testing::Value(); } }\n"))

    def test_files_without_shared_names_share_a_batch(self):
        cases = [
            ("different helpers",
             "namespace { int ReadA() { return 1; } }\nint A() { return ReadA(); }\n",
             "namespace { int ReadB() { return 2; } }\nint B() { return ReadB(); }\n"),
            ("a member of the same name, a local variable of the same name",
             "namespace { int size = 3; }\nstruct S { int Read(); };\n",
             "struct T { int Read(); };\nint B(T t) { int size = 2; return t.Read() + size; }\n"),
            ("the same using-directive, the same namespace alias",
             "using namespace std;\nnamespace w = std;\n",
             "namespace w = std;\nusing namespace std;\n"),
            ("test macros in an anonymous namespace",
             "namespace { TEST(A, One) {} }\n",
             "namespace { TEST(B, One) {} }\n"),
            ("one file's using-directives are some of the other's",
             "using namespace std;\n",
             "using namespace k;\nusing namespace std;\n"),
            ("a using-directive of literal operators only",
             "namespace k { using namespace std::chrono_literals; }\n",
             "using namespace m;\n"),
        ]
        for name, a, b in cases:
            with self.subTest(name):
                unity_batches._units.clear()
                self.assertTrue(self.together(a, b))

    def test_batches(self):
        # A file with flags of its own and one that meets every other stay alone; a file with
        # using-directives comes after those with fewer of them; at most SIZE files in a batch.
        files = [self.write(f"f{i}.cpp", f"int F{i}() {{ return {i}; }}\n") for i in range(5)]
        files.insert(0, self.write("using2.cpp", "using namespace std;\nusing namespace k;\n"))
        files.insert(2, self.write("using.cpp", "using namespace std;\n"))
        files.append(self.write("own.cpp", "int Own();\n"))
        order = unity_batches.plan(4, files[:-1] + ["!" + files[-1]])
        groups = {}
        for group, path in order:
            groups.setdefault(group, []).append(os.path.basename(path))
        self.assertEqual(groups["-"], ["own.cpp"])
        self.assertEqual(groups["0"], ["f0.cpp", "f1.cpp", "using.cpp", "using2.cpp"])
        self.assertEqual(sorted(groups["1"]), ["f2.cpp", "f3.cpp", "f4.cpp"])

    def test_check_fails_on_a_batch_that_no_longer_holds(self):
        a = self.write("a.cpp", "namespace { int Read32(const char* p) { return *p; } }\n")
        b = self.write("b.cpp", "int B() { return 1; }\n")
        plan = os.path.join(self.dir.name, "t.plan")
        stamp = os.path.join(self.dir.name, "replan.stamp")
        subprocess.run([sys.executable, SCRIPT, "plan", "8", plan, a, b], check=True)
        ok = subprocess.run([sys.executable, SCRIPT, "check", plan, stamp], capture_output=True, text=True)
        self.assertEqual(ok.returncode, 0, ok.stderr)
        self.assertFalse(os.path.exists(stamp))
        # A helper of the same name added after the plan: the check names both files and the name.
        self.write("b.cpp", "static int Read32(long p) { return int(p); }\nint B() { return Read32(1); }\n")
        bad = subprocess.run([sys.executable, SCRIPT, "check", plan, stamp], capture_output=True, text=True)
        self.assertEqual(bad.returncode, 1)
        self.assertIn("Read32", bad.stderr)
        self.assertIn(a, bad.stderr)
        # A file whose using-directives the file after it lacks.
        self.write("b.cpp", "using namespace std;\nusing namespace k;\n")
        self.write("a.cpp", "using namespace std;\nusing namespace m;\n")
        os.remove(stamp)
        bad = subprocess.run([sys.executable, SCRIPT, "check", plan, stamp], capture_output=True, text=True)
        self.assertEqual(bad.returncode, 1)
        self.assertIn("using-directives", bad.stderr)
        self.assertTrue(os.path.exists(stamp))


if __name__ == "__main__":
    unittest.main()
