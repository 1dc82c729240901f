"""The fixture library converted from qlcplus-data: conversion time, an up-to-date set-up, what the
library holds, and the host's cold status, searches and largest profile on it. Prints figures,
checks nothing.

  python3 bench/library_conversion_bench.py [--host build/tembrin-core-host]
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
# Importing the tool must leave no bytecode beside it in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import library_from_qlc as qlc  # noqa: E402
import tembrin_host  # noqa: E402

TOOL = os.path.join(HERE, "..", "tools", "library_from_qlc.py")


def timed(run, repeat=1):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        result = run()
        times.append(time.perf_counter() - start)
    return statistics.median(times), result


def contents(folder):
    with open(os.path.join(folder, "index.json"), encoding="utf-8") as f:
        items = json.load(f)["items"]
    with open(os.path.join(folder, "profiles.dat"), "rb") as f:
        data = f.read()
    modes = parted = channels = standard = named = plain = 0
    largest = (0, "")
    for item in items:
        text = zlib.decompress(data[item[5]:item[5] + item[6]], -15)
        plain += len(text)
        largest = max(largest, (len(text), item[0]))
        for mode in json.loads(text)["modes"]:
            modes += 1
            parted += "parts" in mode
            for c in mode["channels"]:
                channels += 1
                standard += bool(c["attr"]) and not c["attr"].startswith("x")
                named += c["attr"].startswith("x")
    print(f"fixtures {len(items)}, modes {modes} ({parted} with parts), mode channels {channels}: "
          f"{100 * standard / channels:.1f} % standard, {100 * named / channels:.1f} % x-names")
    print(f"index.json {os.path.getsize(os.path.join(folder, 'index.json')) / 1000:.0f} KB, "
          f"profiles.dat {len(data) / 1e6:.2f} MB ({plain / 1e6:.1f} MB JSON), "
          f"largest profile {largest[0] / 1000:.0f} KB ({largest[1]})")
    return items, largest[1]


class LineHost:
    """The host in its own namespace, read with a buffered pipe so that long replies cost what
    the core spends on them, not a byte-by-byte read."""

    def __init__(self, folder, data_home):
        argv = ["unshare", "-n", "sh", "-c", 'ip link set lo up && exec "$@"', "host",
                tembrin_host.options().host]
        env = dict(os.environ, TEMBRIN_LIBRARY=folder, XDG_DATA_HOME=data_home)
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env,
                                     bufsize=1 << 20)

    def call(self, cmd, args=None):
        self.proc.stdin.write(json.dumps({"cmd": cmd, "args": args or {}}).encode() + b"\n")
        self.proc.stdin.flush()
        return self.proc.stdout.readline()

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)


def host_figures(folder, largest, data_home):
    host = LineHost(folder, data_home)
    try:
        cold, _ = timed(lambda: host.call("library_status"))
        print(f"host: cold library_status {cold * 1000:.1f} ms")
        for query in ("spot", "american dj accu", "led par", "zzz", ""):
            t, reply = timed(lambda: host.call("library_search", {"query": query}), 20)
            rows = len(json.loads(reply)["ok"])
            print(f"host: search {query!r}: {t * 1000:.2f} ms ({rows} rows)")
        t, reply = timed(lambda: host.call("library_profile", {"id": largest}), 20)
        print(f"host: largest profile {t * 1000:.1f} ms ({len(reply) / 1000:.0f} KB reply)")
    finally:
        host.close()


def main():
    tembrin_host.options()
    temp = tempfile.mkdtemp(prefix="tembrin-library-bench-")
    try:
        folder = os.path.join(temp, "library")
        version = qlc.package_version() or "unknown"
        t, (count, skipped) = timed(lambda: qlc.convert(qlc.FIXTURES, folder, version), 3)
        print(f"conversion of {qlc.PACKAGE} {version} (median of 3): {t:.2f} s, {count} converted, "
              f"skipped {skipped or 'none'}")
        t, _ = timed(lambda: subprocess.run([sys.executable, TOOL, "update", folder, "--version", version],
                                            check=True, capture_output=True), 5)
        print(f"up-to-date update (whole process): {t * 1000:.0f} ms")
        _, largest = contents(folder)
        host_figures(folder, largest, temp)
    finally:
        shutil.rmtree(temp, ignore_errors=True)


if __name__ == "__main__":
    main()
