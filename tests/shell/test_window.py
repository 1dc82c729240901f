"""The console's own window under Xvfb: size, hints, dark background, the splash, no display."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import shell_support  # noqa: E402
from shell_support import Program, options  # noqa: E402

BG = (8, 8, 12)


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.program = Program(options().program)

    def tearDown(self):
        self.program.close()

    def test_one_window_of_the_configured_size_with_its_icons(self):
        windows = shell_support.wait_for_windows(self.program.proc.pid, 1)
        time.sleep(1.0)
        windows = shell_support.wait_for_windows(self.program.proc.pid, 1)
        self.assertEqual(len(windows), 1, windows)
        wid = windows[0]
        # "Tembrin DMX", then followed by the show's name once the frame is up.
        self.assertTrue(shell_support.window_name(wid).startswith("Tembrin DMX"))
        x, y, width, height = shell_support.window_geometry(wid)
        self.assertEqual((width, height), (1440, 900))
        hints = subprocess.run(["xprop", "-id", wid, "WM_NORMAL_HINTS"], capture_output=True,
                               text=True, timeout=10).stdout
        self.assertIn("minimum size: 1200 by 760", hints)
        icons = subprocess.run(["xprop", "-id", wid, "_NET_WM_ICON"], capture_output=True,
                               text=True, timeout=10).stdout
        self.assertIn("Icon (32 x 32)", icons)
        self.assertIn("Icon (128 x 128)", icons)

        # What the page paints over the dark background is the frame test's.


class NoDisplayTest(unittest.TestCase):
    def test_without_a_display_the_program_ends_with_101(self):
        with tempfile.TemporaryDirectory() as home:
            env = shell_support.clean_env(home)
            env.pop("DISPLAY", None)
            done = subprocess.run([options().program], env=env, capture_output=True, text=True,
                                  timeout=60)
        self.assertEqual(done.returncode, 101, done.stderr)
        lines = done.stderr.strip().splitlines()
        self.assertTrue(lines and lines[-1].startswith("impossible de lancer Tembrin DMX: "), done.stderr)


if __name__ == "__main__":
    shell_support.main()
