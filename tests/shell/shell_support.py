"""Runs a shell test inside its own network namespace and Xvfb display, and looks at windows."""

import argparse
import ctypes
import ctypes.util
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


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)),
                ("get_pixel", ctypes.CFUNCTYPE(ctypes.c_ulong, ctypes.c_void_p, ctypes.c_int,
                                               ctypes.c_int))]


def _x11():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.POINTER(_XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


class PixelWatch:
    """Reads one pixel of the screen as it is shown, quickly enough to follow animation frames."""

    def __init__(self):
        self.x11 = _x11()
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise AssertionError("no X display")
        self.root = self.x11.XDefaultRootWindow(self.display)

    def pixel(self, x, y):
        image = self.x11.XGetImage(self.display, self.root, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            raise AssertionError(f"cannot read the screen at {x},{y}")
        try:
            return image.contents.get_pixel(image, 0, 0)
        finally:
            image.contents.destroy_image(image)

    def close(self):
        self.x11.XCloseDisplay(self.display)


def close_window(wid):
    """Asks the window to close as a window manager does (WM_DELETE_WINDOW)."""
    x11 = _x11()
    display = x11.XOpenDisplay(None)
    if not display:
        raise AssertionError("no X display")
    try:
        event = _ClientMessage(type=33, send_event=1, display=display, window=int(wid),  # ClientMessage
                               message_type=x11.XInternAtom(display, b"WM_PROTOCOLS", 0), format=32)
        event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        if not x11.XSendEvent(display, int(wid), 0, 0, ctypes.byref(event)):
            raise AssertionError(f"cannot send WM_DELETE_WINDOW to {wid}")
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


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
