"""The engine's own include structure: the layer over the physics library
includes only itself, the library, the standard library and the foundation
layer, and no include cycle between folders grows past 15 folders, whether a
folder counts with its subfolders or each folder on its own."""
import importlib.machinery
import importlib.util
import os
import re
import subprocess
import sys
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
ENGINE = os.path.join(ROOT, "engine")
WRAPPER = "Files/Physics/Box2D/"
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
LAYER_HEADING = re.compile(r"^## \d+\. ")
FOLDER_ENTRY = re.compile(r"^- `([^`]+/)`")
CYCLE = re.compile(r"^(\d+) folders, ")


def foundation_folders():
    """The folders of the first layer of engine/LAYERS.md."""
    folders, layer = [], 0
    with open(os.path.join(ENGINE, "LAYERS.md"), encoding="utf-8") as f:
        for line in f:
            if LAYER_HEADING.match(line):
                layer += 1
            entry = FOLDER_ENTRY.match(line)
            if entry and layer == 1:
                folders.append(entry.group(1))
    return folders


def wrapper_includes():
    """(file, included, quoted) of every include in the wrapper's folder."""
    found = []
    folder = os.path.join(ENGINE, WRAPPER)
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            for line in f:
                match = INCLUDE.match(line)
                if match:
                    found.append((name, match.group(2), match.group(1) == '"'))
    return found


def check_layers():
    """scripts/check-layers as a module, for its include reading."""
    loader = importlib.machinery.SourceFileLoader("check_layers", os.path.join(ROOT, "scripts", "check-layers"))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


def cycles_of_single_folders():
    """The include cycles between folders, each folder on its own: a
    subfolder that includes its parent is an edge."""
    layers = check_layers()
    tree = layers.Tree(ROOT)
    edges = {}
    for path in tree.files:
        source = os.path.dirname(path)
        for line in tree.read(path).splitlines():
            match = layers.INCLUDE.match(line)
            target = match and tree.resolve(match.group(2), path)
            if target and os.path.dirname(target) != source:
                edges.setdefault(source, set()).add(os.path.dirname(target))
    return layers.strongly_connected(edges)


class EngineIncludesTest(unittest.TestCase):
    def test_the_physics_library_layer_includes_nothing_above_it(self):
        allowed = [WRAPPER] + foundation_folders()
        self.assertIn("Platform/", allowed)
        for name, included, quoted in wrapper_includes():
            with self.subTest(file=name, include=included):
                if quoted:
                    self.assertTrue(any(included.startswith(folder) for folder in allowed))
                else:
                    self.assertTrue(included.startswith("box2d/") or "/" not in included)

    def test_no_include_cycle_joins_more_than_fifteen_folders(self):
        done = subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "check-layers"), "--cycles"],
                              capture_output=True, text=True, check=True)
        sizes = [int(CYCLE.match(line).group(1)) for line in done.stdout.splitlines() if CYCLE.match(line)]
        self.assertTrue(sizes)
        self.assertLessEqual(max(sizes), 15, done.stdout)

    def test_the_physics_library_layer_joins_no_cycle_of_single_folders(self):
        cycles = cycles_of_single_folders()
        self.assertTrue(cycles)
        self.assertLessEqual(len(cycles[0]), 15, cycles[0])
        for cycle in cycles:
            self.assertNotIn(WRAPPER.rstrip("/"), cycle)


if __name__ == "__main__":
    unittest.main()
