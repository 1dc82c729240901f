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

    def test_one_dark_window_of_the_configured_size_showing_the_splash(self):
        windows = shell_support.wait_for_windows(self.program.proc.pid, 1)
        time.sleep(1.0)
        windows = shell_support.wait_for_windows(self.program.proc.pid, 1)
        self.assertEqual(len(windows), 1, windows)
        wid = windows[0]
        self.assertEqual(shell_support.window_name(wid), "Tembrin DMX")
        x, y, width, height = shell_support.window_geometry(wid)
        self.assertEqual((width, height), (1440, 900))
        hints = subprocess.run(["xprop", "-id", wid, "WM_NORMAL_HINTS"], capture_output=True,
                               text=True, timeout=10).stdout
        self.assertIn("minimum size: 1200 by 760", hints)
        icons = subprocess.run(["xprop", "-id", wid, "_NET_WM_ICON"], capture_output=True,
                               text=True, timeout=10).stdout
        self.assertIn("Icon (32 x 32)", icons)
        self.assertIn("Icon (128 x 128)", icons)

        # The splash paints within a few seconds: dark everywhere but the sun and the bar.
        deadline = time.monotonic() + 20
        orange = 0
        with tempfile.TemporaryDirectory() as tmp:
            while time.monotonic() < deadline:
                screen = shell_support.screenshot(os.path.join(tmp, "shot.png"))
                # The upper part is bare background (the glow rises from the bottom edge).
                corners = [screen.pixel(x + dx, y + dy) for dx, dy in
                           ((2, 2), (width - 3, 2), (width // 2, 40), (2, height // 3),
                            (width - 3, height // 3))]
                orange = sum(1 for py in range(y + height // 3, y + 2 * height // 3, 3)
                             for px in range(x + width // 3, x + 2 * width // 3, 3)
                             if self.is_orange(screen.pixel(px, py)))
                if orange > 50:
                    break
                time.sleep(0.5)
        for c in corners:
            self.assertEqual(c, BG, corners)
        self.assertGreater(orange, 50, "the splash's sun never showed")

    @staticmethod
    def is_orange(rgb):
        r, g, b = rgb
        return r > 200 and 60 < g < 220 and b < 120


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
