"""ArtDmx on the wire: bytes, universe numbering, sequences, rates, test patterns, node statuses
and tshark's decoding. The host runs in one namespace, the peers in another (192.0.2.0/24)."""

import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import artnet_peer  # noqa: E402
import tembrin_host  # noqa: E402
from artnet_peer import OP_DMX, node  # noqa: E402
from tembrin_host import HOST_IP, PEER_IP  # noqa: E402

HEADER = b"Art-Net\x00" + b"\x00\x50" + b"\x00\x0e"


def ticks(packets):
    """Consecutive packets with one sequence number: one tick each."""
    runs = []
    for p in packets:
        seq = p["data"][12]
        if runs and runs[-1]["seq"] == seq:
            runs[-1]["packets"].append(p)
        else:
            runs.append({"seq": seq, "t": p["t"], "packets": [p]})
    return runs


class TwoNamespaces(unittest.TestCase):
    def setUp(self):
        self.ns_host = tembrin_host.Netns("tdo")
        self.ns_peer = tembrin_host.Netns("tdo")
        self.if_host, self.if_peer = tembrin_host.veth_pair(self.ns_host, self.ns_peer)
        self.agent = artnet_peer.Agent(self.ns_peer)
        self.host = tembrin_host.Host(netns=self.ns_host)
        self.extra = []

    def tearDown(self):
        self.host.close()
        for closable in self.extra + [self.agent]:
            closable.close()
        self.ns_host.close()
        self.ns_peer.close()

    def configure(self, nodes, fps=40):
        self.host.call("set_artnet_config", {"config": {"fps": fps, "nodes": nodes}})

    def dmx(self, agent=None, universe=None):
        got = [p for p in (agent or self.agent).packets(OP_DMX) if p["src"][0] == HOST_IP]
        if universe is not None:
            got = [p for p in got if artnet_peer.parse_art_dmx(p["data"])[1] == universe]
        return got


class WireTest(TwoNamespaces):
    def test_packets_byte_for_byte_with_sequences_and_a_test_on_one_node(self):
        second = artnet_peer.Agent(self.ns_peer, port=6500)
        self.extra.append(second)
        # The test is stored by id before the node exists.
        self.host.call("set_test", {"nodeId": "b", "pattern": "white"})
        self.configure([node("a", PEER_IP, start=1, count=3, artnet=300),
                        node("b", f" {PEER_IP} ", start=4, count=1, artnet=32767, port=6500)],
                       fps=50)
        # 260 ticks at 50 a second see the sequence wrap.
        self.agent.wait_for(lambda got: len(ticks(self.dmx())) >= 262, timeout=20)
        second.wait_for(lambda got: len(ticks(self.dmx(second))) >= 262, timeout=5)

        a_ticks = ticks(self.dmx())
        for i, tick in enumerate(a_ticks[:-1]):
            self.assertEqual(tick["seq"], i % 255 + 1, f"tick {i}")
            self.assertEqual(len(tick["packets"]), 3, f"tick {i}")
            for k, p in enumerate(tick["packets"]):
                data = p["data"]
                self.assertEqual(len(data), 530)
                self.assertEqual(data[:12], HEADER)
                self.assertEqual(data[13], 0, "Physical")
                self.assertEqual(data[14:16], bytes([44 + k, 1]), "SubUni, Net of 300 + k")
                self.assertEqual(data[16:18], b"\x02\x00")
                self.assertEqual(data[18:], bytes(512), "the engine's universes are zero")
        self.assertNotIn(0, [t["seq"] for t in a_ticks])

        white = bytes([128]) * 510 + b"\x00\x00"
        b_ticks = ticks(self.dmx(second))
        for i, tick in enumerate(b_ticks[:-1]):
            self.assertEqual(tick["seq"], i % 255 + 1)
            self.assertEqual(len(tick["packets"]), 1)
            data = tick["packets"][0]["data"]
            self.assertEqual(data[:12], HEADER)
            self.assertEqual(data[14:18], b"\xff\x7f\x02\x00")
            self.assertEqual(data[18:], white)

        # Clearing the test brings the show (zeros) back.
        self.host.call("set_test", {"nodeId": "b", "pattern": None})
        mark = time.monotonic() + 0.1
        second.wait_for(lambda got: len([p for p in got if p["t"] > mark]) >= 3, timeout=5)
        for p in second.packets(OP_DMX, since=mark):
            self.assertEqual(p["data"][18:], bytes(512))

    def test_test_patterns_with_the_object_form_and_blackout_free_patterns(self):
        self.configure([node("a", PEER_IP, start=1, count=4)], fps=50)
        self.host.call("set_test", {"nodeId": "a", "pattern": {"chase": None}})
        mark = time.monotonic() + 0.1
        self.agent.wait_for(lambda got: len([p for p in got if p["t"] > mark]) >= 8)
        for tick in ticks(self.dmx())[-3:-1]:
            lit = [i for p in tick["packets"] for i, b in enumerate(p["data"][18:]) if b]
            # One white pixel (three bytes) in the four universes of 170 pixels.
            self.assertEqual(len(lit), 3, tick)
        for name in ["rainbow", "rgb"]:
            self.host.call("set_test", {"nodeId": "a", "pattern": name})
        self.assertEqual(self.host.call("get_status")["tests"], [["a", "rgb"]])
        mark = time.monotonic() + 0.1
        self.agent.wait_for(lambda got: len([p for p in got if p["t"] > mark]) >= 4)
        last = self.dmx()[-1]["data"][18:]
        self.assertEqual(last[510:], b"\x00\x00")
        self.assertEqual(sorted(set(last[:510])), [0, 255])


class RateTest(TwoNamespaces):
    """The frame count and the reported rate follow the tick clock; the real pacing of
    "artnet-tx" is measured in bench/artnet_output_bench.cpp."""

    def test_one_packet_per_tick_and_the_rate_measured_on_the_tick_clock(self):
        self.host.close()
        self.host = tembrin_host.Host(netns=self.ns_host, extra_args=["--manual-clock"])
        for fps in (40, 50, 2):
            with self.subTest(fps=fps):
                self.configure([node("a", PEER_IP)], fps=fps)
                before = len(self.dmx())
                self.host.call("_advance", {"seconds": 3, "step": 1 / fps})
                self.agent.wait_for(lambda got: len(self.dmx()) >= before + 3 * fps)
                self.assertEqual(len(self.dmx()), before + 3 * fps)
                reported = self.host.call("get_status")["nodes"][0]["fps"]
                self.assertAlmostEqual(reported, fps, delta=0.5)


class StatusTest(TwoNamespaces):
    def test_statuses_of_every_kind_and_nothing_sent_to_invalid_addresses(self):
        reply = artnet_peer.art_poll_reply(PEER_IP, b"Peer", b"Peer node")
        self.agent.set_replies([reply])
        nodes = [
            node("off", PEER_IP, artnet=1, enabled=False),
            node("empty", "  ", artnet=2),
            node("nocard", "", artnet=3, mode="broadcast", broadcast=""),
            node("zero", "192.0.2.02", artnet=4),
            node("short", "192.0.2", artnet=5),
            node("octal", "0300.0.2.2", artnet=6),
            node("far", "198.51.100.7", artnet=7),
            node("ok", f" {PEER_IP}", artnet=8),
            node("bc", "", artnet=9, mode="broadcast", broadcast="192.0.2.255"),
        ]
        self.configure(nodes)
        self.host.call("artnet_discover")
        time.sleep(1.5)
        statuses = {s["id"]: s for s in self.host.call("get_status")["nodes"]}
        self.assertEqual([s for s in statuses], [n["id"] for n in nodes])
        want = {
            "off": ("off", "Désactivé", "Peer"),
            "empty": ("unconfigured", "Renseigner l'adresse IP du boîtier", None),
            "nocard": ("unconfigured", "Renseigner la carte réseau", None),
            "zero": ("unconfigured", "Adresse IP invalide : « 192.0.2.02 »", None),
            "short": ("unconfigured", "Adresse IP invalide : « 192.0.2 »", None),
            "octal": ("unconfigured", "Adresse IP invalide : « 0300.0.2.2 »", None),
            "far": ("error", "Envoi impossible vers 198.51.100.7:6454 : "
                    "Network is unreachable (os error 101)", None),
            "ok": ("sending", "Envoi vers 192.0.2.2:6454", "Peer"),
            "bc": ("sending", "Envoi vers 192.0.2.255:6454", None),
        }
        for node_id, (state, message, detected) in want.items():
            s = statuses[node_id]
            self.assertEqual((s["state"], s["message"], s["detected"]), (state, message, detected),
                             node_id)
            if state != "sending":
                self.assertEqual(s["fps"], 0.0, node_id)
        self.assertGreater(statuses["ok"]["fps"], 30)
        # Only the valid destinations received anything.
        universes = {artnet_peer.parse_art_dmx(p["data"])[1] for p in self.dmx()}
        self.assertEqual(universes, {8, 9})
        raw = self.host.raw("get_status")
        self.assertIn('{"id":"off","state":"off","message":"Désactivé","fps":0.0,'
                      '"detected":"Peer"}', raw)


class TsharkTest(TwoNamespaces):
    def test_tshark_decodes_our_art_poll_and_art_dmx(self):
        with tempfile.TemporaryDirectory() as folder:
            os.chmod(folder, 0o777)
            path = os.path.join(folder, "cap.pcapng")
            capture = artnet_peer.tshark_capture(self.ns_peer, self.if_peer, 4, path)
            self.extra.append(_Waiter(capture))
            time.sleep(1.5)  # tshark starts capturing
            self.configure([node("a", PEER_IP, start=1, count=2, artnet=300)])
            self.host.call("artnet_discover")
            capture.wait(timeout=30)
            rows = artnet_peer.tshark_fields(
                path, "artnet", ["ip.src", "artnet.header.opcode", "artnet.header.protver",
                                 "artnet.output.sequence", "artnet.output.universe",
                                 "artnet.output.length"])
            opcodes = {r[1] for r in rows}
            self.assertIn("0x2000", opcodes)
            self.assertIn("0x5000", opcodes)
            dmx = [r for r in rows if r[1] == "0x5000"]
            self.assertGreater(len(dmx), 10)
            for r in dmx:
                self.assertEqual(r[0], HOST_IP)
                self.assertEqual(r[2], "14")
                self.assertIn(r[4], {"300", "301"})
                self.assertEqual(r[5], "512")
                self.assertNotEqual(r[3], "0")
            bad = artnet_peer.tshark_fields(
                path, "_ws.malformed || _ws.expert.severity >= 8388608", ["frame.number"])
            self.assertEqual(bad, [])


class _Waiter:
    def __init__(self, proc):
        self.proc = proc

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait()


if __name__ == "__main__":
    tembrin_host.main()
