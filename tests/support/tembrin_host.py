"""Drives tembrin-core-host inside network namespaces the test creates itself."""

import argparse
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

_args = None


def options():
    """--host and --build as CTest passes them (parsed once, the rest left to unittest)."""
    global _args
    if _args is None:
        parser = argparse.ArgumentParser(add_help=False)
        parser.add_argument("--host", default=os.environ.get("TEMBRIN_HOST", "build/tembrin-core-host"))
        parser.add_argument("--build", default="build")
        _args, rest = parser.parse_known_args()
        sys.argv = [sys.argv[0]] + rest
    return _args


def main():
    options()
    unittest.main(verbosity=2)


NOT_ROOT = "needs root: the host runs in a network namespace of its own (unshare -n, ip netns)"


def require_root():
    """Skips the calling test (or class) when network namespaces cannot be made."""
    if os.geteuid() != 0:
        raise unittest.SkipTest(NOT_ROOT)


def stop_process(proc, timeout=10):
    """Asks a helper process to end, and kills it when it does not within `timeout` seconds."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Netns:
    """A named network namespace with loopback up; removed on close."""

    _counter = 0

    def __init__(self, prefix="td"):
        require_root()
        Netns._counter += 1
        self.name = f"{prefix}{os.getpid() % 100000}n{Netns._counter}"
        subprocess.run(["ip", "netns", "add", self.name], check=True)
        self.run(["ip", "link", "set", "lo", "up"])

    def run(self, argv, **kw):
        return subprocess.run(["ip", "netns", "exec", self.name] + argv, check=True, **kw)

    def wrap(self, argv):
        return ["ip", "netns", "exec", self.name] + argv

    def close(self):
        subprocess.run(["ip", "netns", "del", self.name], check=False)


HOST_IP, PEER_IP = "192.0.2.1", "192.0.2.2"


def veth_pair(a, b, addr_a=HOST_IP, addr_b=PEER_IP, prefix=24):
    """Links two namespaces with a veth pair on a documentation range."""
    ia, ib = f"{a.name[:10]}a", f"{b.name[:10]}b"
    subprocess.run(["ip", "link", "add", ia, "type", "veth", "peer", "name", ib], check=True)
    subprocess.run(["ip", "link", "set", ia, "netns", a.name], check=True)
    subprocess.run(["ip", "link", "set", ib, "netns", b.name], check=True)
    base = addr_a.rsplit(".", 1)[0]
    a.run(["ip", "addr", "add", f"{addr_a}/{prefix}", "brd", f"{base}.255", "dev", ia])
    b.run(["ip", "addr", "add", f"{addr_b}/{prefix}", "brd", f"{base}.255", "dev", ib])
    a.run(["ip", "link", "set", ia, "up"])
    b.run(["ip", "link", "set", ib, "up"])
    return ia, ib


class Host:
    """One tembrin-core-host process in a namespace (a fresh loopback-only one by default)."""

    def __init__(self, data_home=None, netns=None, extra_args=(), env=None, host_path=None):
        require_root()
        self.own_data = data_home is None
        self.data_home = data_home or tempfile.mkdtemp(prefix="tembrin-data-")
        self.data_dir = os.path.join(self.data_home, "fr.tembrin.dmx")
        host = host_path or options().host
        argv = [host] + list(extra_args)
        if netns is None:
            argv = ["unshare", "-n", "sh", "-c", 'ip link set lo up && exec "$@"', "host"] + argv
        else:
            argv = netns.wrap(argv)
        environment = dict(os.environ)
        environment["XDG_DATA_HOME"] = self.data_home
        environment.pop("TEMBRIN_LIBRARY", None)
        if env:
            environment.update(env)
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=environment, bufsize=0)
        self.lines = queue.Queue()
        self.events = queue.Queue()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.proc.stdout:
            text = raw.decode("utf-8").rstrip("\n")
            if text.startswith('{"event":'):
                self.events.put(json.loads(text))
            else:
                self.lines.put(text)
        self.lines.put(None)

    def send_raw(self, text):
        self.proc.stdin.write(text.encode("utf-8") + b"\n")
        self.proc.stdin.flush()

    def raw(self, cmd, args=None, timeout=20):
        """The reply line as the host wrote it."""
        request = {"cmd": cmd}
        if args is not None:
            request["args"] = args
        self.send_raw(json.dumps(request, ensure_ascii=False))
        return self.next_line(timeout)

    def next_line(self, timeout=20):
        line = self.lines.get(timeout=timeout)
        if line is None:
            raise RuntimeError("host ended: " + self.proc.stderr.read().decode(errors="replace"))
        return line

    def call(self, cmd, args=None, timeout=20):
        """{"ok": v} gives v; {"err": t} raises HostError(t)."""
        reply = json.loads(self.raw(cmd, args, timeout))
        if "err" in reply:
            raise HostError(reply["err"])
        if "bytes" in reply:
            import base64
            return base64.b64decode(reply["bytes"])
        return reply["ok"]

    def error(self, cmd, args=None):
        reply = json.loads(self.raw(cmd, args))
        if "err" not in reply:
            raise AssertionError(f"{cmd} succeeded: {reply}")
        return reply["err"]

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.close()
            except OSError:
                pass
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.own_data:
            shutil.rmtree(self.data_home, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class HostError(Exception):
    pass
