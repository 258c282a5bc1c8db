#!/usr/bin/python3
"""The include-direction check rejects a tree that breaks the order, and only where it breaks it."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from importlib.machinery import SourceFileLoader

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "check_layers")
FIXTURE = os.path.join(HERE, "layers_fixture")
check_layers = SourceFileLoader("check_layers", SCRIPT).load_module()


def run(root):
    done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
    return done.returncode, done.stdout.splitlines()


class FixtureTree(unittest.TestCase):
    def test_rejects_the_upward_include_the_os_header_and_the_upward_link_by_file_and_line(self):
        code, faults = run(FIXTURE)
        self.assertEqual(code, 1)
        where = sorted(f.split(": ", 1)[0] for f in faults)
        # The downward includes, the platform's own <unistd.h>, the graphics layer's Cairo and FreeType
        # and the program apart over the platform are all in order: only these three are faults.
        self.assertEqual(where, ["kit/CMakeLists.txt:4", "kit/Reader.cpp:2", "kit/Reader.h:3"])
        text = "\n".join(faults)
        self.assertIn('kit/Reader.h:3: #include "app/Shell.h": app/ stands above kit/', text)
        self.assertIn("kit/Reader.cpp:2: #include <unistd.h>: an operating-system header", text)
        self.assertIn("kit/CMakeLists.txt:4: links app:", text)

    def test_a_mended_copy_passes(self):
        with tempfile.TemporaryDirectory() as temp:
            root = os.path.join(temp, "tree")
            shutil.copytree(FIXTURE, root)
            for rel, bad in (("kit/Reader.h", '#include "app/Shell.h"\n'),
                             ("kit/Reader.cpp", "#include <unistd.h>\n"),
                             ("kit/CMakeLists.txt", "    PRIVATE app)\n")):
                path = os.path.join(root, rel)
                with open(path) as f:
                    text = f.read()
                self.assertIn(bad, text)
                with open(path, "w") as f:
                    f.write(text.replace(bad, "    PRIVATE platform)\n" if rel.endswith(".txt") else ""))
            self.assertEqual(run(root), (0, []))

    def test_a_standard_header_named_like_an_area_is_no_include_of_it(self):
        with tempfile.TemporaryDirectory() as temp:
            root = os.path.join(temp, "tree")
            shutil.copytree(FIXTURE, root)
            areas = os.path.join(root, "cmake", "NpAreas.cmake")
            with open(areas) as f:
                text = f.read()
            with open(areas, "w") as f:
                f.write(text.replace('"app"\n', '"compare"\n    "app"\n'))
            os.makedirs(os.path.join(root, "compare"))
            with open(os.path.join(root, "compare", "Project.cpp"), "w") as f:
                f.write('#include "app/Shell.h"\n')
            with open(os.path.join(root, "platform", "Order.cpp"), "w") as f:
                f.write("#include <compare>\n")
            code, faults = run(root)
            self.assertEqual(sorted(f.split(": ", 1)[0] for f in faults),
                             ["kit/CMakeLists.txt:4", "kit/Reader.cpp:2", "kit/Reader.h:3"])

    def test_a_folder_with_code_outside_the_order_is_named(self):
        with tempfile.TemporaryDirectory() as temp:
            root = os.path.join(temp, "tree")
            shutil.copytree(FIXTURE, root)
            os.makedirs(os.path.join(root, "viewer"))
            with open(os.path.join(root, "viewer", "Main.cpp"), "w") as f:
                f.write('#include "app/Shell.h"\n')
            code, faults = run(root)
            self.assertEqual(code, 1)
            self.assertTrue(any(f.startswith("viewer:0: viewer/ holds code but has no place") for f in faults))


    def test_layers_inside_an_area_use_only_the_layers_listed_before_them(self):
        with tempfile.TemporaryDirectory() as temp:
            root = os.path.join(temp, "tree")
            shutil.copytree(FIXTURE, root)
            with open(os.path.join(root, "kit", "CMakeLists.txt"), "a") as f:
                f.write("set(NP_KIT_LAYERS core gs)\n")
            os.makedirs(os.path.join(root, "kit", "core"))
            with open(os.path.join(root, "kit", "core", "Shape.h"), "w") as f:
                f.write('#pragma once\n#include "kit/gs/Surface.cpp"\n')
            with open(os.path.join(root, "kit", "gs", "Paint.cpp"), "w") as f:
                f.write('#include "kit/core/Shape.h"\n#include "../core/Shape.h"\n')
            code, faults = run(root)
            self.assertEqual(code, 1)
            layered = [f for f in faults if "is listed after" in f]
            self.assertEqual(layered, ['kit/core/Shape.h:2: #include "kit/gs/Surface.cpp": kit/gs is listed after '
                                       'kit/core in kit/CMakeLists.txt, so kit/core may not use it'])


class Direction(unittest.TestCase):
    def test_who_may_use_whom(self):
        order = check_layers.Order(FIXTURE)
        cases = [
            # user, used, allowed
            ("app", "kit", True),
            ("app", "platform", True),
            ("kit", "platform", True),
            ("kit", "kit", True),
            ("kit", "app", False),        # upward
            ("platform", "kit", False),   # upward
            ("tool", "platform", True),   # a program apart uses the lowest line
            ("tool", "kit", False),       # ... and only that
            ("app", "tool", False),       # nothing uses a program apart
        ]
        for user, used, allowed in cases:
            with self.subTest(user=user, used=used):
                self.assertEqual(order.why_not(user, used) is None, allowed)

    def test_folders_on_one_line_are_sideways(self):
        with tempfile.TemporaryDirectory() as temp:
            os.makedirs(os.path.join(temp, "cmake"))
            with open(os.path.join(temp, "cmake", "NpAreas.cmake"), "w") as f:
                f.write('set(NP_AREA_RANKS\n    "kithost online"  # one line\n    "platform")\n')
            order = check_layers.Order(temp)
            self.assertIn("sideways", order.why_not("kithost", "online"))
            self.assertIsNone(order.why_not("online", "platform"))


if __name__ == "__main__":
    unittest.main()
