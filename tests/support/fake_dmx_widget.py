"""A USB DMX interface stand-in: a socat pty pair and a widget on its far end.

The host lists the pair's `port` end (through --extra-serial-port); the widget sits on the other
end and records every byte. As a Pro it answers each probe request; as an Open DMX box it stays
silent. The port appears only once its widget is ready, as a device does when plugged in, so no
probe can come before the widget reads. Killing socat makes the port vanish, as unplugging would.
"""

import fcntl
import os
import select
import struct
import subprocess
import termios
import threading
import time
import tty

PROBE = bytes([0x7E, 0x03, 0x02, 0x00, 0x00, 0x00, 0xE7])
# A label-3 reply: firmware 1.44, break 9 x 10.67 us, mark 1 x 10.67 us, 40 frames per second.
PROBE_ANSWER = bytes([0x7E, 0x03, 0x05, 0x00, 0x2C, 0x01, 0x09, 0x01, 0x28, 0xE7])
PRO_HEADER = bytes([0x7E, 0x06, 0x01, 0x02])
PRO_FRAME_SIZE = 518
OPEN_DMX_FRAME_SIZE = 513

# Linux x86-64: _IOR('T', 0x2A, struct termios2) and the c_cflag bits read back below.
TCGETS2 = 0x802C542A
CBAUD = 0o010017
BOTHER = 0o010000
CSTOPB = 0o000100


def wait_for(predicate, timeout=10.0, step=0.02):
    """Polls until predicate() is true; returns its last value."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= end:
            return value
        time.sleep(step)


class SerialPair:
    """`socat` joining two pseudo-terminals, reached through the links `port` and `far_end`.

    `port` exists only after plug(): socat's own link to that end has a hidden name."""

    def __init__(self, folder, name="dmx"):
        self.port = os.path.join(folder, name + "A")
        self.far_end = os.path.join(folder, name + "B")
        self._unplugged = os.path.join(folder, "." + name + "A.unplugged")
        self.proc = None
        self.start()

    def _links(self):
        return (self.port, self.far_end, self._unplugged)

    def start(self):
        for link in self._links():
            if os.path.lexists(link):
                os.unlink(link)
        self.proc = subprocess.Popen(
            ["socat", f"pty,raw,echo=0,link={self._unplugged}",
             f"pty,raw,echo=0,link={self.far_end}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: os.path.exists(self._unplugged) and os.path.exists(self.far_end), 5):
            raise RuntimeError("socat did not make its pty pair")

    def plug(self):
        """The port appears, pointing at the same pty as socat's hidden link."""
        os.symlink(os.readlink(self._unplugged), self.port)

    def kill(self):
        """The device vanishes at once: the ptys close and the port goes."""
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if os.path.lexists(self.port):
            os.unlink(self.port)

    def close(self):
        self.kill()
        for link in self._links():
            if os.path.lexists(link):
                os.unlink(link)


class FakeWidget:
    """Reads everything on the pair's far end in a thread; answers probes when `pro` is true.
    Plugs the pair's port in once it reads, so the core's first probe reaches it."""

    def __init__(self, pair, pro):
        self.pro = pro
        self.fd = os.open(pair.far_end, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self.fd, termios.TCSANOW)
        self._lock = threading.Lock()
        self._received = bytearray()
        self._arrivals = []  # (monotonic time, bytes received so far)
        self._scanned = 0
        self._stop = False
        self.gone = False
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        pair.plug()

    def _run(self):
        while not self._stop:
            try:
                ready, _, _ = select.select([self.fd], [], [], 0.05)
                if not ready:
                    continue
                chunk = os.read(self.fd, 65536)
            except BlockingIOError:
                continue
            except OSError:
                break
            if not chunk:
                break
            with self._lock:
                self._received += chunk
                self._arrivals.append((time.monotonic(), len(self._received)))
                answers = self._new_probes() if self.pro else 0
            for _ in range(answers):
                try:
                    os.write(self.fd, PROBE_ANSWER)
                except OSError:
                    break
        self.gone = True

    def _new_probes(self):
        count = 0
        while True:
            at = self._received.find(PROBE, self._scanned)
            if at < 0:
                self._scanned = max(self._scanned, len(self._received) - len(PROBE) + 1)
                return count
            count += 1
            self._scanned = at + len(PROBE)

    def received(self):
        with self._lock:
            return bytes(self._received)

    def arrival_of(self, index):
        """When byte number `index` (0-based) came in; None if it has not."""
        with self._lock:
            for at, total in self._arrivals:
                if total > index:
                    return at
        return None

    def close(self):
        self._stop = True
        self._thread.join(2)
        try:
            os.close(self.fd)
        except OSError:
            pass


def split_stream(data):
    """What a Pro widget received, in order: ("probe", b), ("pro", 512 slots) or ("other", b)."""
    items = []
    i = 0
    other = bytearray()

    def flush_other():
        if other:
            items.append(("other", bytes(other)))
            other.clear()

    while i < len(data):
        if data.startswith(PROBE, i):
            flush_other()
            items.append(("probe", PROBE))
            i += len(PROBE)
        elif data.startswith(PRO_HEADER, i) and i + PRO_FRAME_SIZE > len(data):
            break  # the frame still arriving
        elif data.startswith(PRO_HEADER, i) and data[i + PRO_FRAME_SIZE - 1] == 0xE7:
            flush_other()
            items.append(("pro", data[i + 5:i + PRO_FRAME_SIZE - 1], data[i:i + PRO_FRAME_SIZE]))
            i += PRO_FRAME_SIZE
        else:
            other.append(data[i])
            i += 1
    flush_other()
    return items


def pro_frames(data):
    return [item for item in split_stream(data) if item[0] == "pro"]


def probe_count(data):
    return sum(1 for item in split_stream(data) if item[0] == "probe")


def line_settings(path):
    """(baud, two stop bits) as the tty driver holds them for `path`."""
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        raw = fcntl.ioctl(fd, TCGETS2, bytes(44))
    finally:
        os.close(fd)
    cflag = struct.unpack_from("I", raw, 8)[0]
    ispeed, ospeed = struct.unpack_from("2I", raw, 36)
    assert cflag & CBAUD == BOTHER and ispeed == ospeed, (oct(cflag), ispeed, ospeed)
    return ospeed, bool(cflag & CSTOPB)
