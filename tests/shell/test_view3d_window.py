"""The 3D tab in the real window under Xvfb: WebKitGTK either draws the room or shows the notice that
WebGL 2 is missing (software rendering without a GPU does not promise it); a blank or broken view fails."""

import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import shell_support  # noqa: E402
from shell_support import Program, options  # noqa: E402

BACKGROUND = (0x05, 0x05, 0x0A)
# Where the pages put the "3D" tab and the view's box, from the window's top left corner.
TAB = (128, 194)
BOX = (40, 240, 420, 560)


def differs(rgb, target, slack=30):
    return sum(abs(a - b) for a, b in zip(rgb, target)) > slack


def classify(screen, x, y):
    """("drawn" | "notice" | "blank", details) for the view's box."""
    x0, y0, x1, y1 = x + BOX[0], y + BOX[1], x + BOX[2], y + BOX[3]
    marks = [(px, py) for py in range(y0, y1, 4) for px in range(x0, x1, 4) if differs(screen.pixel(px, py), BACKGROUND)]
    total = ((x1 - x0) // 4) * ((y1 - y0) // 4)
    rows = {py for _, py in marks}
    coloured = sum(1 for px, py in marks if max(screen.pixel(px, py)) - min(screen.pixel(px, py)) > 40)
    details = f"{len(marks)} of {total} sampled pixels marked, {len(rows)} rows, {coloured} coloured"
    # The room fills the box with its grid, floors and stage; the notice is a few lines of grey text.
    if len(marks) > total * 0.05 and len(rows) > (y1 - y0) // 16 and coloured > 20:
        return "drawn", details
    if 0 < len(marks) < total * 0.05 and coloured == 0 and len(rows) < (y1 - y0) // 16:
        return "notice", details
    return "blank", details


class View3dWindowTest(unittest.TestCase):
    def setUp(self):
        self.program = Program(options().program)

    def tearDown(self):
        self.program.close()

    def test_3d_tab_draws_or_explains(self):
        wid = shell_support.wait_for_windows(self.program.proc.pid, 1)[0]
        x, y, width, height = shell_support.window_geometry(wid)
        self.assertGreaterEqual(width, 1000)
        # The frame is up once the window has its show's title; the splash leaves soon after.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not shell_support.window_name(wid).startswith("Tembrin DMX — "):
            time.sleep(0.2)
        # Without a GPU the page answers slowly, and the splash may still cover the tabs: press
        # the tab, give the page time, look, and press again while the view shows nothing
        # (pressing the chosen tab changes nothing). Each look grabs the display, so few of them.
        deadline = time.monotonic() + 90
        with tempfile.TemporaryDirectory() as tmp:
            while True:
                shell_support.xdotool("mousemove", str(x + TAB[0]), str(y + TAB[1]), "click", "1")
                time.sleep(6)
                screen = shell_support.screenshot(os.path.join(tmp, "shot.png"))
                result, details = classify(screen, x, y)
                if result != "blank" or time.monotonic() > deadline:
                    break
        print(f"3D view in WebKitGTK: {result} ({details})")
        self.assertIn(result, ("drawn", "notice"), details)


if __name__ == "__main__":
    shell_support.main()
