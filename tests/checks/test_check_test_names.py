"""scripts/check-test-names on small trees: a clean tree passes, and each
name that would reach another file of its unity batch fails on the file
that declares it."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-test-names")

CLEAN = {
    "tests/CMakeLists.txt": """\
        lx_add_test(one_tests DIRS one two DEPS lx_low)
        lx_add_test(other_tests
          DIRS other DEPS lx_low ENVIRONMENT engine)
        # Batches of one folder's files only.
        lx_add_test(split_tests DIRS left right DEPS lx_low FOLDER_BATCHES)
        """,
    "tests/support/Values.h": """\
        #pragma once
        #include <string>
        namespace values {
        inline std::string Text(int v) { return std::to_string(v); }
        int Twice(int v);
        constexpr int kLimit = 4;
        }  // namespace values
        namespace shared {
        using ::values::Text;
        }  // namespace shared
        """,
    "tests/one/A.cpp": """\
        #include <gtest/gtest.h>
        #include "tests/support/Values.h"
        namespace {
        using shared::Text;
        constexpr int kSize = 1;
        enum class Mode { kFast, kSlow };
        struct Point {
            int x;
            bool operator==(const Point&) const = default;
        };
        void PrintTo(const Point& p, std::ostream* out) { *out << p.x; }
        // A helper of this file; the braces of its body hold no file-scope names.
        int HelperA(int v)
        {
            static const int kInside = 2;
            struct Local { int y; };
            return v * kInside + Local{1}.y;
        }
        const auto kMake = [](int x) { return Point{x}; };
        class Fixture : public ::testing::Test {
        protected:
            void SetUp() override;
            int Inside() const { return 1; }
        };
        void Fixture::SetUp() {}
        TEST_F(Fixture, Works) { EXPECT_EQ(HelperA(kSize), 3); }
        INSTANTIATE_TEST_SUITE_P(All, Fixture, ::testing::Values(Point{1}, Point{2}));
        using std::swap;
        }  // namespace
        """,
    "tests/two/B.cpp": """\
        #include <gtest/gtest.h>
        #include "tests/support/Values.h"
        namespace values {
        int Twice(int v) { return 2 * v; }
        }  // namespace values
        namespace {
        using namespace values;
        using values::Text;
        struct Size {
            int y;
        };
        }  // namespace
        void PrintTo(const Size& s, std::ostream* out) { *out << s.y; }
        bool operator==(const Size& a, const Size& b) { return a.y == b.y; }
        TEST(Values, Twice) { EXPECT_EQ(Text(Twice(kLimit)), "8"); }
        """,
    # Another executable: its names never meet one_tests' files.
    "tests/other/C.cpp": "namespace {\nint HelperA(double v) { return int(v); }\nconstexpr int kSize = 2;\n}\n",
    "tests/left/L.cpp": "namespace {\nint Local() { return 1; }\n}  // namespace\n",
    "tests/right/R.cpp": "namespace {\nint Local() { return 2; }\n}  // namespace\n",
}

# Files added to the clean tree, and the one fault they must bring.
FAULTS = [
    ("an overload of another file's function", {
        "tests/two/D.cpp": "namespace {\nint HelperA(double v)\n{\n    return int(v);\n}\n}  // namespace\n",
    }, "tests/two/D.cpp:2: HelperA is declared at file scope also by tests/one/A.cpp:13, of the same executable "
       "(one_tests)"),
    ("a constant of the same name", {
        "tests/two/D.cpp": "static constexpr int kSize = 2;\n",
    }, "tests/two/D.cpp:1: kSize is declared at file scope also by tests/one/A.cpp:5"),
    ("a type of the same name", {
        "tests/one/E.cpp": "namespace {\nclass Fixture {\n};\n}  // namespace\n",
    }, "tests/one/E.cpp:2: Fixture is declared at file scope also by tests/one/A.cpp:20"),
    ("an enumerator of the same name", {
        "tests/two/D.cpp": "namespace {\nenum Scale { kTiny, kSize };\n}  // namespace\n",
    }, "tests/two/D.cpp:2: kSize is declared at file scope also by tests/one/A.cpp:5"),
    ("a using-declaration of another name", {
        "tests/two/D.cpp": "namespace other {\nvoid swap(int&, int&);\n}\nnamespace {\nusing other::swap;\n}\n",
    }, "tests/two/D.cpp:5: swap is declared at file scope also by tests/one/A.cpp:28"),
    ("a type alias of another type", {
        "tests/one/E.cpp": "namespace {\nusing Clock = int;\n}\n",
        "tests/two/D.cpp": "namespace {\nusing Clock = long;\n}\n",
    }, "tests/two/D.cpp:2: Clock is declared at file scope also by tests/one/E.cpp:2"),
    ("a function of a header's name that another file of the batch calls", {
        "tests/one/E.cpp": "namespace {\nint Twice(double v)\n{\n    return int(v);\n}\n}  // namespace\n",
    }, "tests/one/E.cpp:2: Twice hides values::Twice of tests/support/Values.h from tests/two/B.cpp, of the same "
       "executable (one_tests)"),
    ("a constant of a header's name that another file of the batch reads", {
        "tests/one/E.cpp": "const long kLimit = 5;\n",
    }, "tests/one/E.cpp:1: kLimit hides values::kLimit of tests/support/Values.h from tests/two/B.cpp"),
]

# Files that repeat a name harmlessly.
HARMLESS = [
    ("the same using-declaration", {"tests/two/D.cpp": "namespace {\nusing shared::Text;\n}\n"}),
    ("the same type alias", {
        "tests/one/E.cpp": "namespace {\nusing Clock = std::chrono::steady_clock;\n}\n",
        "tests/two/D.cpp": "namespace {\nusing Clock = std::chrono::steady_clock;\n}\n",
    }),
    ("a header's name that no other file of the batch uses", {
        "tests/one/E.cpp": "namespace {\nint Twice(double v)\n{\n    return int(v);\n}\n}  // namespace\n",
        "tests/two/B.cpp": '#include "tests/support/Values.h"\nconst int kTwiceTheLimit = 2 * values::kLimit;\n',
    }),
    ("a name in comments and strings only", {
        "tests/two/D.cpp": '// int HelperA(int);\nconst char* kText = "int HelperA(int);";\n',
    }),
]


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(text))


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        done = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckTestNamesTest(unittest.TestCase):
    def test_a_clean_tree_passes(self):
        self.assertEqual(run_check(CLEAN), (0, ""))

    def test_each_name_that_reaches_another_file_fails(self):
        for what, added, fault in FAULTS:
            with self.subTest(what):
                code, output = run_check({**CLEAN, **added})
                self.assertEqual(code, 1)
                self.assertEqual(len(output.splitlines()), 1, output)
                self.assertIn(fault, output)

    def test_harmless_repeats_pass(self):
        for what, added in HARMLESS:
            with self.subTest(what):
                self.assertEqual(run_check({**CLEAN, **added}), (0, ""))


if __name__ == "__main__":
    unittest.main()
