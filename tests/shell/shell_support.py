"""Runs a shell test inside its own network namespace and Xvfb display, and looks at windows."""

import argparse
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import tembrin_host  # noqa: E402

INSIDE = "TEMBRIN_SHELL_TEST_INSIDE"
SCREEN = "1600x1000x24"
_args = None


def options():
    """--program, --probe and --build as CTest passes them (the rest is left to unittest)."""
    global _args
    if _args is None:
        parser = argparse.ArgumentParser(add_help=False)
        parser.add_argument("--program", default="build/tembrin-dmx")
        parser.add_argument("--probe", default="build/tembrin-shell-probe")
        parser.add_argument("--build", default="build")
        _args, rest = parser.parse_known_args()
        sys.argv = [sys.argv[0]] + rest
    return _args


def main():
    """Starts the test again inside a fresh network namespace and an Xvfb display."""
    if os.environ.get(INSIDE) != "1":
        env = dict(os.environ, **{INSIDE: "1"})
        argv = ["unshare", "-n", "sh", "-c", 'ip link set lo up && exec "$@"', "shell-test",
                "xvfb-run", "-a", "-s", f"-screen 0 {SCREEN} -nolisten tcp",
                sys.executable] + sys.argv
        sys.exit(subprocess.run(argv, env=env).returncode)
    options()
    unittest.main(verbosity=2)


def clean_env(home):
    """The program's environment: a fresh home and data folder, no desktop services."""
    env = dict(os.environ)
    for var in ("TEMBRIN_LIBRARY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(var, None)
    env.update({
        "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_RUNTIME_DIR": os.path.join(home, "run"),
        "GTK_USE_PORTAL": "0",
        "NO_AT_BRIDGE": "1",
        "GDK_BACKEND": "x11",
        "LANG": "C.UTF-8",
    })
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    return env


class Program:
    """One run of the program (or the probe) on the test's display; stdout is read by lines."""

    def __init__(self, path, env_changes=None):
        self.home = tempfile.mkdtemp(prefix="tembrin-shell-")
        self.env = clean_env(self.home)
        if env_changes:
            self.env.update(env_changes)
        self.proc = subprocess.Popen([path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     env=self.env, bufsize=0)
        self.lines = queue.Queue()
        self.stderr = []
        threading.Thread(target=self._read_out, daemon=True).start()
        threading.Thread(target=self._read_err, daemon=True).start()

    def _read_out(self):
        for raw in self.proc.stdout:
            self.lines.put(raw.decode("utf-8", "replace").rstrip("\n"))
        self.lines.put(None)

    def _read_err(self):
        for raw in self.proc.stderr:
            self.stderr.append(raw.decode("utf-8", "replace"))

    def next_line(self, prefix, timeout=30):
        """The next line of standard output that starts with prefix."""
        end = time.monotonic() + timeout
        while True:
            left = end - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no line {prefix!r} in {timeout}s; stderr: {''.join(self.stderr)[-2000:]}")
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise AssertionError(f"program ended; stderr: {''.join(self.stderr)[-2000:]}")
            if line.startswith(prefix):
                return line[len(prefix):]

    def close(self):
        tembrin_host.stop_process(self.proc)
        shutil.rmtree(self.home, ignore_errors=True)


def xdotool(*args, check=True):
    out = subprocess.run(["xdotool"] + list(args), capture_output=True, text=True, timeout=30)
    if check and out.returncode != 0:
        raise AssertionError(f"xdotool {args}: {out.stderr}")
    return out.stdout.split()


def wait_for_windows(pid, count, timeout=30, exclude=()):
    """The visible windows of the process once there are at least `count` of them."""
    end = time.monotonic() + timeout
    found = []
    while time.monotonic() < end:
        found = [w for w in xdotool("search", "--onlyvisible", "--pid", str(pid), check=False)
                 if w not in exclude]
        if len(found) >= count:
            return found
        time.sleep(0.2)
    raise AssertionError(f"expected {count} windows of {pid}, found {found}")


def window_name(wid):
    return subprocess.run(["xdotool", "getwindowname", wid], capture_output=True, text=True,
                          timeout=10).stdout.rstrip("\n")


def window_geometry(wid):
    """(x, y, width, height) as xwininfo reports them."""
    out = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True, timeout=10).stdout
    fields = {}
    for line in out.splitlines():
        if ":" in line:
            key, _, value = line.strip().partition(":")
            fields[key.strip()] = value.strip()
    return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
            int(fields["Width"]), int(fields["Height"]))


def screenshot(path):
    """The whole screen as rows of (r, g, b), through a PNG written by ImageMagick."""
    subprocess.run(["import", "-window", "root", path], check=True, timeout=30)
    raw = subprocess.run(["convert", path, "rgb:-"], check=True, capture_output=True, timeout=30).stdout
    width, height = (int(v) for v in SCREEN.split("x")[:2])
    return Screen(raw, width, height)


class Screen:
    def __init__(self, raw, width, height):
        self.raw, self.width, self.height = raw, width, height

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.raw[i:i + 3])
