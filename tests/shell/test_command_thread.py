"""The command thread behind the window: painting goes on during a long command, and closing
the window lets the command end its work."""

import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import shell_support  # noqa: E402
from shell_support import Program, options  # noqa: E402

LONGEST_GAP_S = 0.25


class CommandThreadTest(unittest.TestCase):
    def start(self, env_changes=None):
        self.probe = Program(options().probe, env_changes)
        self.addCleanup(self.probe.close)
        return shell_support.wait_for_windows(self.probe.proc.pid, 1)[0]

    def test_window_paints_while_a_command_blocks(self):
        # The page recolours a square at its top left on every animation frame, then asks for a
        # 500 ms command; the screen must keep changing while it runs.
        x, y, _, _ = shell_support.window_geometry(self.start())
        watch = shell_support.PixelWatch()
        self.addCleanup(watch.close)
        self.assertEqual(self.probe.next_line("BLOCKING "), "500")
        start = time.monotonic()
        changes = [start]
        last = watch.pixel(x + 32, y + 32)
        while time.monotonic() - start < 0.45:
            now_pixel = watch.pixel(x + 32, y + 32)
            if now_pixel != last:
                changes.append(time.monotonic())
                last = now_pixel
            time.sleep(0.002)
        changes.append(time.monotonic())
        gaps = [b - a for a, b in zip(changes, changes[1:])]
        self.assertLess(max(gaps), LONGEST_GAP_S, f"{len(changes) - 2} repaints, gaps {gaps}")
        # The page saw its own frames flow and the command last its 500 ms.
        report = self.report("frames-during-block")
        self.assertTrue(report["ok"], report)

    def report(self, check):
        while True:
            line = json.loads(self.probe.next_line("REPORT "))
            if line["check"] == check:
                return line

    def test_window_closed_during_a_command(self):
        block_ms = 4000
        main = self.start({"TEMBRIN_PROBE_BLOCK_MS": str(block_ms)})
        self.assertEqual(self.probe.next_line("BLOCKING "), str(block_ms))
        shell_support.close_window(main)
        closed_at = time.monotonic()
        pid = str(self.probe.proc.pid)
        while shell_support.xdotool("search", "--onlyvisible", "--pid", pid, check=False):
            self.assertLess(time.monotonic() - closed_at, 10, "the window did not close")
            time.sleep(0.05)
        # The window went while the command ran; the process waited for it to end its work.
        self.assertIsNone(self.probe.proc.poll(), "the program ended before its command")
        self.assertEqual(self.probe.next_line("BLOCKED ", timeout=30), str(block_ms))
        self.assertEqual(self.probe.proc.wait(timeout=30), 0, "".join(self.probe.stderr)[-2000:])
        # No toolkit complaint on the way out (GLib writes them as "Domain-LEVEL **").
        errors = [line for line in "".join(self.probe.stderr).splitlines()
                  if "-CRITICAL **" in line or "-WARNING **" in line]
        self.assertEqual(errors, [])


if __name__ == "__main__":
    shell_support.main()
