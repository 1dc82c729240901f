"""A full disk and a read-only folder: the system's text, and the previous show file kept intact.

Runs itself again in a private mount namespace, where it mounts a small tmpfs of its own."""

import errno
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

# Without root there is no mount namespace: the tests then skip (see setUpClass).
if os.environ.get("TEMBRIN_OWN_MOUNTS") != "1" and os.geteuid() == 0:
    os.environ["TEMBRIN_OWN_MOUNTS"] = "1"
    os.execvp("unshare", ["unshare", "-m", "--propagation", "private", sys.executable] + sys.argv)

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import tembrin_host  # noqa: E402
from data_files import pretty  # noqa: E402


def show(fixtures):
    return {"version": 1, "fixtures": [{"id": i, "name": "x" * 50} for i in range(fixtures)]}


class DiskTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        tembrin_host.require_root()

    def setUp(self):
        self.mount = tempfile.mkdtemp(prefix="tembrin-small-")
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tembrin-small", self.mount], check=True)
        self.host = tembrin_host.Host()
        self.target = os.path.join(self.mount, "Gala.tembrin")

    def tearDown(self):
        self.host.close()
        subprocess.run(["umount", self.mount], check=False)
        shutil.rmtree(self.mount, ignore_errors=True)

    def save(self, doc, path=None):
        return self.host.call("save_show_file", {"path": path or self.target, "show": doc})

    def test_full_disk_keeps_the_previous_file(self):
        first = self.save(show(10))
        with open(os.path.join(self.mount, "filler"), "wb", buffering=0) as f:
            try:
                while True:
                    f.write(b"\0" * 4096)
            except OSError as e:
                self.assertEqual(e.errno, errno.ENOSPC)
        err = self.host.error("save_show_file", {"path": self.target, "show": show(2000)})
        self.assertEqual(err, f"Écriture impossible ({self.target}) : No space left on device (os error 28)")
        with open(self.target, encoding="utf-8") as f:
            self.assertEqual(f.read(), pretty(show(10)))
        self.assertEqual(self.host.call("show_file_status"), first)

    def test_read_only_folder_keeps_the_previous_file(self):
        first = self.save(show(3))
        subprocess.run(["mount", "-o", "remount,ro", self.mount], check=True)
        err = self.host.error("save_show_file", {"path": self.target, "show": show(4)})
        self.assertEqual(err, f"Écriture impossible ({self.target}) : Read-only file system (os error 30)")
        # A folder that cannot be made: the system's text alone.
        deeper = os.path.join(self.mount, "new", "Gala.tembrin")
        self.assertEqual(self.host.error("save_show_file", {"path": deeper, "show": show(4)}),
                         "Read-only file system (os error 30)")
        with open(self.target, encoding="utf-8") as f:
            self.assertEqual(f.read(), pretty(show(3)))
        self.assertEqual(self.host.call("show_file_status"), first)
        self.assertEqual(self.host.error("open_show_file", {"path": deeper}),
                         f"Lecture impossible ({deeper}) : No such file or directory (os error 2)")


if __name__ == "__main__":
    tembrin_host.main()
