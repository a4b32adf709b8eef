"""scripts/check-layers on small trees: a clean tree passes, and each rule
fails on the one file that breaks it."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers")

LAYERS = """\
# Engine layers
## 1. low (lx_low)
- `Low/`: the lower layer.
## 2. high (lx_high)
- `High/`: the upper layer.
- `High/Function/`: a builtin family.
"""

CLEAN = {
    "engine/LAYERS.md": LAYERS,
    "engine/Low/Low.h": '#pragma once\n#include <cstdio>\nint Low_Value();\n',
    "engine/Low/Low.cpp": '#include "Low/Low.h"\n#include "host/fs/File.h"\nint Low_Value() { return 1; }\n',
    "engine/High/Function/Family.cpp": """\
        #include "Low/Low.h"
        namespace {
        void F_Value(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
        {
        }
        const BuiltinRow kRows[] = {
            {"value", F_Value, 0, 0},
        };
        }  // namespace
        """,
    "host/fs/File.h": "#pragma once\n",
}

# One file added to the clean tree, and the fault it must bring.
FAULTS = [
    ("a builtin prototype in a header", {
        "engine/High/Function/Family_Builtins.h":
            "#pragma once\nvoid F_Other(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);\n",
    }, "declares the builtin body F_Other in a header"),
    ("a row table in a register file", {
        "engine/High/Function/Family_Bodies.cpp":
            "void F_Other(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)\n{\n}\n",
        "engine/High/Function/Family_Register.cpp":
            'const BuiltinRow kOtherRows[] = {\n    {"other", F_Other, 0, 0},\n};\n',
    }, "Family_Register.cpp:1: the row table kOtherRows names bodies of other files (F_Other)"),
    ("an include of <strings.h>", {
        "engine/Low/Compare.cpp": "#include <strings.h>\n",
    }, "Compare.cpp:1: includes the system header <strings.h>"),
    ("an include of <langinfo.h>", {
        "engine/Low/Locale.cpp": "#include <cstring>\n#include <langinfo.h>\n",
    }, "Locale.cpp:2: includes the system header <langinfo.h>"),
    ("a library header in quotes", {
        "engine/Low/Ogg.h": '#pragma once\n#include "tremor/ivorbisfile.h"\n',
    }, 'Ogg.h:2: includes the library header "tremor/ivorbisfile.h" in quotes'),
    ("a file opened with fopen", {
        "engine/Low/Read.cpp": "void Read(const char* path)\n{\n    FILE* file = fopen(path, \"rb\");\n}\n",
    }, "Read.cpp:3: opens a file with fopen"),
    ("an include that reaches up", {
        "engine/Low/Up.cpp": '#include "High/Function/Family.cpp"\n',
    }, "Up.cpp:1: includes High/Function/Family.cpp of layer 'high' from layer 'low'"),
    ("a host backend header", {
        "engine/Low/Backend.cpp": '#include "host/fs/posix/Posix.h"\n',
        "host/fs/posix/Posix.h": "#pragma once\n",
    }, "includes the host backend header host/fs/posix/Posix.h"),
    ("a file in no layer", {
        "engine/Loose/Loose.cpp": "\n",
    }, "engine/Loose/Loose.cpp: in no layer"),
    ("a folder in another layer than its parent", {
        "engine/LAYERS.md": LAYERS + "- `Low/Inner/`: a folder of the upper layer inside the lower one.\n",
    }, "`Low/Inner/` lies inside `Low/` of another layer"),
]


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(text))


def run_check(files, *options):
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        done = subprocess.run([sys.executable, CHECK, "--root", root, *options], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckLayersTest(unittest.TestCase):
    def test_a_clean_tree_passes(self):
        self.assertEqual(run_check(CLEAN), (0, ""))

    def test_each_rule_fails_on_the_file_that_breaks_it(self):
        for what, added, fault in FAULTS:
            with self.subTest(what):
                code, output = run_check({**CLEAN, **added})
                self.assertEqual(code, 1)
                self.assertEqual(len(output.splitlines()), 1, output)
                self.assertIn(fault, output)

    def test_cycles_lists_folders_that_include_each_other(self):
        looped = {**CLEAN,
                  "engine/High/A/A.h": '#pragma once\n#include "High/B/B.h"\n',
                  "engine/High/B/B.h": '#pragma once\n#include "High/A/A.h"\n'}
        self.assertEqual(run_check(looped, "--cycles"), (0, "2 folders, layer high: High/A High/B\n"))


if __name__ == "__main__":
    unittest.main()
