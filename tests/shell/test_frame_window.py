"""The console's window under Xvfb over the real core: the splash gives way to the frame."""

import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import shell_support  # noqa: E402
from shell_support import Program, options  # noqa: E402

TITLE = "Tembrin DMX — Nouveau show"


def near(rgb, target, slack=40):
    return all(abs(a - b) <= slack for a, b in zip(rgb, target))


class FrameWindowTest(unittest.TestCase):
    def setUp(self):
        self.program = Program(options().program)

    def tearDown(self):
        self.program.close()

    def test_frame_with_title_top_bar_and_pill_over_the_core(self):
        wid = shell_support.wait_for_windows(self.program.proc.pid, 1)[0]
        # The page titles the window through the shell once the show name is known.
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and shell_support.window_name(wid) != TITLE:
            time.sleep(0.2)
        self.assertEqual(shell_support.window_name(wid), TITLE)
        x, y, width, height = shell_support.window_geometry(wid)

        # The splash leaves after about 1.7 s; then the top bar shows, and under it the colour
        # palette's swatches (pure red and green, which the splash has none of). The top bar's
        # gradient starts warm (#120d09) at its left end.
        deadline = time.monotonic() + 20
        with tempfile.TemporaryDirectory() as tmp:
            while True:
                screen = shell_support.screenshot(os.path.join(tmp, "shot.png"))
                strip = [screen.pixel(px, py) for py in range(y + 52, y + 200, 3) for px in range(x, x + width, 3)]
                swatches = (sum(1 for p in strip if near(p, (0xFF, 0x00, 0x00), 12)),
                            sum(1 for p in strip if near(p, (0x00, 0xFF, 0x00), 12)))
                warm = near(screen.pixel(x + 4, y + 45), (0x12, 0x0D, 0x09), 4)
                if (warm and min(swatches) > 50) or time.monotonic() > deadline:
                    break
                time.sleep(0.3)
        self.assertTrue(warm, f"no top bar: {screen.pixel(x + 4, y + 45)}")
        self.assertGreater(min(swatches), 50, f"the splash never left: {swatches} red and green swatch pixels")

        bar = [screen.pixel(px, py) for py in range(y, y + 52) for px in range(x, x + width)]
        # The logo's sun and the pill's dot: the default outputs wait for an address (warning tone).
        self.assertGreater(sum(1 for p in bar if p[0] > 200 and 80 < p[1] < 220 and p[2] < 120), 20)
        right = [screen.pixel(px, py) for py in range(y + 10, y + 42) for px in range(x + width - 320, x + width)]
        self.assertGreater(sum(1 for p in right if near(p, (0xFF, 0xB3, 0x47), 30)), 10, "no warning dot in the pill")
        self.assertEqual(sum(1 for p in right if near(p, (0x20, 0xE0, 0x70), 30)), 0)


if __name__ == "__main__":
    shell_support.main()
