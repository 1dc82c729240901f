"""The command bridge, the dialog script and the file dialog, checked through the test page."""

import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import shell_support  # noqa: E402
from shell_support import Program, options  # noqa: E402


class BridgeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.probe = Program(options().probe)
        cls.reports = {}

    @classmethod
    def tearDownClass(cls):
        cls.probe.close()

    def report(self, check, timeout=30):
        """The page's report for one check (reports come in page order)."""
        while check not in self.reports:
            line = json.loads(self.probe.next_line("REPORT ", timeout))
            self.reports[line["check"]] = line
        return self.reports[check]

    def assertReport(self, check, timeout=30):
        r = self.report(check, timeout)
        self.assertTrue(r["ok"], (r, "".join(self.probe.stderr)[-1500:]))
        return r

    def test_bridge_in_page_order(self):
        for check in ["shape", "command", "unknown", "extra-args-ignored", "wrong-key",
                      "permissions", "window-queries", "echo", "bytes", "worker-reply", "events",
                      "main-frame-only", "subresources", "navigation", "title"]:
            with self.subTest(check=check):
                self.assertReport(check)
        main = shell_support.wait_for_windows(self.probe.proc.pid, 1)
        self.assertEqual(len(main), 1, "a refused window.open made a window")
        self.assertEqual(shell_support.window_name(main[0]), "Sonde — titre")

        # alert returned at once and confirm gave a promise while both dialogs are up.
        for _ in range(10):
            shell_support.xdotool("windowfocus", "--sync", main[0], check=False)
            shell_support.xdotool("key", "space", check=False)
            try:
                self.report("alert", timeout=3)
                break
            except AssertionError:
                continue
        self.assertReport("alert")
        self.assertReport("dialogs-open")
        dialogs = shell_support.wait_for_windows(self.probe.proc.pid, 2, exclude=main)
        self.assertEqual([shell_support.window_name(d) for d in dialogs], ["Tembrin DMX"] * 2)
        for d in reversed(dialogs):  # the newest holds the modal grab
            self.close_with_escape(d)
        self.assertReport("confirm-answer")
        self.wait_until_alone(main)

        # The status poll went on while the file dialog was open; then it is cancelled.
        self.assertReport("poll-during-dialog")
        chooser = shell_support.wait_for_windows(self.probe.proc.pid, 1, exclude=main)
        self.assertEqual(len(chooser), 1, chooser)
        self.close_with_escape(chooser[0])
        self.assertReport("file-dialog-answer")
        self.assertReport("done")

    def wait_until_alone(self, main, timeout=10):
        end = time.monotonic() + timeout
        pid = str(self.probe.proc.pid)
        while time.monotonic() < end:
            if len(shell_support.xdotool("search", "--onlyvisible", "--pid", pid, check=False)) <= len(main):
                return
            time.sleep(0.2)
        self.fail("the dialogs did not close")

    def close_with_escape(self, wid):
        """Escape on the dialog until it goes (a key sent before it takes focus is lost)."""
        pid = str(self.probe.proc.pid)
        for _ in range(20):
            shell_support.xdotool("windowfocus", "--sync", wid, check=False)
            shell_support.xdotool("key", "Escape", check=False)
            time.sleep(0.3)
            if wid not in shell_support.xdotool("search", "--onlyvisible", "--pid", pid, check=False):
                return
        self.fail(f"dialog {wid} did not close")


if __name__ == "__main__":
    shell_support.main()
