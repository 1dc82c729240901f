"""Art-Net peers for host tests: packet layouts, the host's record of a node, a scripted node or
capture in a namespace, a socket holding the Art-Net port, OLA's olad as a real node, and tshark
captures. Everything stays inside the test's namespaces."""

import json
import os
import shutil
import struct
import subprocess
import tempfile
import threading
import time

import tembrin_host

AGENT = os.path.join(os.path.dirname(__file__), "artnet_agent.py")
ART_ID = b"Art-Net\x00"
OP_POLL, OP_POLL_REPLY, OP_DMX = 0x2000, 0x2100, 0x5000
# The ArtPoll the host sends.
ART_POLL = bytes.fromhex("4172742d4e6574000020000e0200")


def opcode(data):
    if len(data) < 10 or data[:8] != ART_ID:
        return None
    return data[8] | data[9] << 8


def node(node_id, ip, start=1, count=1, artnet=0, port=6454, enabled=True, mode="unicast",
         broadcast="", name=None):
    """A node of the host's Art-Net configuration."""
    return {"id": node_id, "name": node_id.upper() if name is None else name, "enabled": enabled,
            "mode": mode, "ip": ip, "broadcast": broadcast, "universeStart": start,
            "universeCount": count, "artnetStart": artnet, "port": port}


def art_poll_reply(ip, short_name=b"", long_name=b"", net=0, sub=0, num_ports=0,
                   port_types=(0, 0, 0, 0), sw_out=(0, 0, 0, 0), length=239):
    """A reply as a node sends it; names are bytes (so a test can put invalid UTF-8 in them)."""
    p = bytearray(239)
    p[0:8] = ART_ID
    p[8:10] = struct.pack("<H", OP_POLL_REPLY)
    p[10:14] = bytes(int(x) for x in ip.split("."))
    p[14:16] = struct.pack("<H", 6454)
    p[18], p[19] = net, sub
    p[26:26 + len(short_name[:18])] = short_name[:18]
    p[44:44 + len(long_name[:64])] = long_name[:64]
    p[172], p[173] = num_ports >> 8, num_ports & 0xFF
    p[174:178] = bytes(port_types)
    p[190:194] = bytes(sw_out)
    if length <= 239:
        return bytes(p[:length])
    return bytes(p) + b"\xEE" * (length - 239)


def parse_art_dmx(data):
    """(sequence, universe, slots) of an ArtDmx, or None."""
    if opcode(data) != OP_DMX or len(data) < 18:
        return None
    length = data[16] << 8 | data[17]
    return data[12], data[14] | data[15] << 8, data[18:18 + length]


class Agent:
    """tests/support/artnet_agent.py in a namespace: a capture and a scripted node at once."""

    def __init__(self, netns, bind="0.0.0.0", port=6454):
        self.proc = subprocess.Popen(
            netns.wrap(["python3", "-u", AGENT, "--bind", bind, "--port", str(port)]),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self._lock = threading.Lock()
        self._packets = []
        self._sent = []
        ready = json.loads(self.proc.stdout.readline())
        self.port = ready["ready"]
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.proc.stdout:
            obj = json.loads(line)
            with self._lock:
                if "sent" in obj:
                    self._sent.append(obj["sent"])
                else:
                    obj["data"] = bytes.fromhex(obj["data"])
                    obj["src"] = tuple(obj["src"])
                    self._packets.append(obj)

    def _command(self, obj):
        self.proc.stdin.write(json.dumps(obj) + "\n")
        self.proc.stdin.flush()

    def send(self, data, to):
        self._command({"send": data.hex(), "to": list(to)})

    def set_replies(self, datagrams):
        self._command({"replies": [d.hex() for d in datagrams]})

    def packets(self, op=None, since=None):
        with self._lock:
            got = list(self._packets)
        return [p for p in got
                if (op is None or opcode(p["data"]) == op) and (since is None or p["t"] >= since)]

    def clear(self):
        with self._lock:
            self._packets.clear()

    def wait_for(self, predicate, timeout=10.0):
        """The packet list once predicate(list) holds; raises on time-out."""
        end = time.monotonic() + timeout
        while True:
            got = self.packets()
            if predicate(got):
                return got
            if time.monotonic() > end:
                raise AssertionError(f"no such packets after {timeout} s ({len(got)} seen)")
            time.sleep(0.05)

    def close(self):
        if self.proc.poll() is None:
            try:
                self._command({"quit": True})
                self.proc.wait(timeout=5)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()
        for pipe in (self.proc.stdin, self.proc.stdout):
            try:
                pipe.close()
            except OSError:
                pass


class PortHolder:
    """A UDP socket on 0.0.0.0:port in a namespace, so that the host finds the port taken."""

    def __init__(self, netns, port=6454):
        self.proc = subprocess.Popen(netns.wrap([
            "python3", "-c",
            "import socket,time\n"
            "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
            f"s.bind(('0.0.0.0',{port}))\nprint('bound',flush=True)\ntime.sleep(60)"]),
            stdout=subprocess.PIPE, text=True)
        said = self.proc.stdout.readline().strip()
        if said != "bound":
            self.close()
            raise AssertionError(f"port {port} could not be held: {said!r}")

    def close(self):
        self.proc.kill()
        self.proc.wait()
        self.proc.stdout.close()


OLA_PLUGINS_OFF = ("dummy e131 espnet ftdidmx gpio karate kinet milinst nanoleaf opendmx "
                   "openpixelcontrol osc pathport renard sandnet shownet spi stageprofi usbdmx "
                   "usbserial dmx4linux uartdmx").split()


class Olad:
    """OLA's olad with only its Art-Net plugin, as user olad, in its own namespace and folder."""

    def __init__(self, netns, ip, short_name="OLA Node", long_name="OLA Art-Net node"):
        self.netns = netns
        self.dir = tempfile.mkdtemp(prefix="tembrin-ola-")
        os.chmod(self.dir, 0o755)
        conf = {
            "ola-artnet.conf": [
                "enabled = true", f"ip = {ip}", f"short_name = {short_name}",
                f"long_name = {long_name}", "net = 0", "subnet = 0", "output_ports = 4",
                "always_broadcast = false", "use_limited_broadcast = false",
                "use_loopback = false"],
            "ola-port.conf": ["2-1-I-0 = 1"],
        }
        for plugin in OLA_PLUGINS_OFF:
            conf[f"ola-{plugin}.conf"] = ["enabled = false"]
        for name, lines in conf.items():
            with open(os.path.join(self.dir, name), "w") as f:
                f.write("\n".join(lines) + "\n")
        shutil.chown(self.dir, "olad")
        for name in os.listdir(self.dir):
            shutil.chown(os.path.join(self.dir, name), "olad")
        self.proc = subprocess.Popen(
            netns.wrap(["setpriv", "--reuid=olad", "--regid=nogroup", "--clear-groups",
                        "olad", "--config-dir", self.dir, "-l", "3",
                        "--no-register-with-dns-sd"]),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._wait_ready()

    def _http(self, path):
        r = subprocess.run(self.netns.wrap(["curl", "-s", "--max-time", "2",
                                            f"http://127.0.0.1:9090/{path}"]),
                           capture_output=True, text=True)
        return r.stdout if r.returncode == 0 else None

    def _wait_ready(self, timeout=20):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.proc.poll() is not None:
                raise RuntimeError("olad ended at start")
            text = self._http("get_dmx?u=1")
            if text and "dmx" in text:
                return
            time.sleep(0.2)
        raise RuntimeError("olad did not come up")

    def dmx(self, universe=1):
        text = self._http(f"get_dmx?u={universe}")
        return json.loads(text)["dmx"] if text else None

    def close(self):
        tembrin_host.stop_process(self.proc)
        shutil.rmtree(self.dir, ignore_errors=True)


def tshark_capture(netns, interface, seconds, path):
    """Starts a capture of UDP port 6454 on one interface of a namespace; wait() on the result."""
    return subprocess.Popen(
        netns.wrap(["tshark", "-q", "-i", interface, "-f", "udp port 6454", "-w", path,
                    "-a", f"duration:{seconds}"]),
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def tshark_fields(path, display_filter, fields):
    argv = ["tshark", "-r", path, "-Y", display_filter, "-T", "fields"]
    for f in fields:
        argv += ["-e", f]
    r = subprocess.run(argv, capture_output=True, text=True, check=True)
    return [line.split("\t") for line in r.stdout.splitlines() if line]
