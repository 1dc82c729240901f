"""Art-Net discovery against peers in another namespace: the polls on the wire, a scripted node
and the parser's edges, ageing out of "artnet_nodes", a real OLA node, and the interface list."""

import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import artnet_peer  # noqa: E402
import tembrin_host  # noqa: E402
from artnet_peer import ART_POLL, OP_POLL, art_poll_reply, node  # noqa: E402
from tembrin_host import HOST_IP, PEER_IP  # noqa: E402


def unicast(node_id, ip, port=6454, enabled=True, artnet=0):
    """A unicast node without the broadcast member, which such a node does not need."""
    record = node(node_id, ip, artnet=artnet, port=port, enabled=enabled, name=node_id)
    del record["broadcast"]
    return record


class Pair(unittest.TestCase):
    with_agent = True

    def setUp(self):
        self.ns_host = tembrin_host.Netns("tdd")
        self.ns_peer = tembrin_host.Netns("tdd")
        self.if_host, self.if_peer = tembrin_host.veth_pair(self.ns_host, self.ns_peer)
        self.closing = []
        if self.with_agent:
            self.agent = artnet_peer.Agent(self.ns_peer)
            self.closing.append(self.agent)

    def start_host(self):
        self.host = tembrin_host.Host(netns=self.ns_host)
        self.closing.insert(0, self.host)
        return self.host

    def tearDown(self):
        for c in self.closing:
            c.close()
        self.ns_host.close()
        self.ns_peer.close()


class PollTest(Pair):
    def test_polls_on_the_wire(self):
        second = artnet_peer.Agent(self.ns_peer, port=7000)
        self.closing.append(second)
        host = self.start_host()
        # Start-up polls every interface broadcast, and from the interface's own socket.
        self.agent.wait_for(lambda got: len(got) >= 3, timeout=5)
        time.sleep(0.3)
        startup = [(p["src"][1] == 6454, p["dst"]) for p in self.agent.packets()]
        self.assertEqual(startup, [(True, "192.0.2.255"), (False, "255.255.255.255"),
                                   (False, "192.0.2.255")])
        for p in self.agent.packets():
            self.assertEqual(p["data"], ART_POLL)
            self.assertEqual(p["src"][0], HOST_IP)

        host.call("set_artnet_config", {"config": {"fps": 40, "nodes": [
            unicast("off", f" {PEER_IP} ", enabled=False, artnet=0),
            unicast("twin", PEER_IP, artnet=2),
            unicast("other", PEER_IP, port=7000, artnet=4),
            unicast("bad", "192.0.2.02", artnet=6),
            {"id": "bc", "name": "bc", "mode": "broadcast", "broadcast": "192.0.2.255",
             "universeStart": 1, "universeCount": 1, "artnetStart": 8}]}})
        time.sleep(0.3)
        self.agent.clear()
        second.clear()
        self.assertEqual(host.call("artnet_discover"), [])
        time.sleep(0.5)
        polls = [(p["src"][1] == 6454, p["dst"]) for p in self.agent.packets(OP_POLL)]
        # Sorted by address: the unicast node once (two nodes share it), then the broadcast;
        # 2.x, 10.x and 255.x fail without a route and are skipped silently.
        self.assertEqual(polls, [(True, PEER_IP), (True, "192.0.2.255"),
                                 (False, "255.255.255.255"), (False, "192.0.2.255")])
        self.assertEqual([(p["src"], p["dst"], p["data"]) for p in second.packets(OP_POLL)],
                         [((HOST_IP, 6454), PEER_IP, ART_POLL)])


class ScriptedNodeTest(Pair):
    def test_scripted_node_and_parser_edges(self):
        host = self.start_host()
        four_ports = art_poll_reply(PEER_IP, b"  Caf\xc3\xa9 \xff\xfe ", b"L" * 64, net=0x85,
                                    sub=0x3F, num_ports=7, port_types=(0x80, 0xC0, 0x00, 0x85),
                                    sw_out=(0xF2, 0x03, 0x04, 0x0E))
        self.agent.set_replies([four_ports])
        host.call("artnet_discover")
        edges = [
            art_poll_reply("192.0.2.13")[:13],                       # too short
            art_poll_reply("192.0.2.14")[:14],                       # the IP field and no more
            art_poll_reply("192.0.2.193", b"A", num_ports=1, port_types=(0x80, 0, 0, 0),
                           length=193),                              # port fields cut off
            art_poll_reply("192.0.2.194", b"B", num_ports=2, port_types=(0x80, 0, 0, 0),
                           sw_out=(5, 6, 0, 0), length=194),
            art_poll_reply("192.0.2.48", b"", b"Long only", length=48),  # cut in LongName
            art_poll_reply("192.0.2.20").replace(b"\x00\x21", b"\x00\x20", 1),  # opcode
            art_poll_reply("192.0.2.21").replace(b"Art-Net", b"Art-Nat", 1),
            bytes(art_poll_reply("192.0.2.22"))[:8] + b"\x00\x50" + bytes(520),
            art_poll_reply(HOST_IP, b"me"),                          # carries our own address
            art_poll_reply("192.0.2.30", b'a"\x01<b>'),              # only ever text
            os.urandom(2000),                                        # oversized junk
            art_poll_reply("192.0.2.200", b"Big", length=2000),      # cut to 1500, still a reply
        ]
        for e in edges:
            self.agent.send(e, (HOST_IP, 6454))
        time.sleep(0.8)
        raw = host.raw("artnet_nodes")
        nodes = json.loads(raw)["ok"]
        self.assertEqual([n["ip"] for n in nodes],
                         ["192.0.2.14", "192.0.2.193", "192.0.2.194", "192.0.2.2", "192.0.2.200",
                          "192.0.2.30", "192.0.2.48"])
        by_ip = {n["ip"]: n for n in nodes}
        self.assertEqual(by_ip["192.0.2.14"],
                         {"ip": "192.0.2.14", "shortName": "", "longName": "", "outputs": []})
        self.assertEqual(by_ip["192.0.2.193"]["outputs"], [])
        self.assertEqual(by_ip["192.0.2.194"]["outputs"], [5])
        self.assertEqual(by_ip["192.0.2.48"]["longName"], "Long")
        # Bit 7 of NetSwitch and the high nibbles dropped; NumPortsLo 7 looks at four ports.
        self.assertEqual(by_ip[PEER_IP]["outputs"], [0x05F2, 0x05F3, 0x05FE])
        self.assertEqual(by_ip[PEER_IP]["shortName"], "Café \ufffd\ufffd")
        self.assertEqual(by_ip[PEER_IP]["longName"], "L" * 64)
        self.assertIn('{"ip":"192.0.2.14","shortName":"","longName":"","outputs":[]}', raw)
        self.assertIn('"shortName":"a\\"\\u0001<b>"', raw)
        # "artnet_discover" answers what was heard before it, then polls again.
        self.assertEqual(host.call("artnet_discover"), nodes)
        self.assertEqual(host.call("get_artnet_config")["fps"], 40)


class AgeingTest(Pair):
    def test_node_leaves_artnet_nodes_once_15_seconds_pass_on_the_fake_clock(self):
        self.host = host = tembrin_host.Host(netns=self.ns_host, extra_args=["--manual-clock"])
        self.closing.insert(0, host)
        self.agent.set_replies([art_poll_reply(PEER_IP, b"Brief")])
        host.call("artnet_discover")
        # The reply comes in on "artnet-rx" while the fake clock stands still.
        deadline = time.monotonic() + 10
        while PEER_IP not in [n["ip"] for n in host.call("artnet_nodes")]:
            self.assertLess(time.monotonic(), deadline, "the reply never came in")
            time.sleep(0.05)
        self.agent.set_replies([])
        time.sleep(0.5)  # replies still on their way land at the same fake instant
        host.call("_advance", {"seconds": 14.5, "step": 0.5})
        self.assertIn(PEER_IP, [n["ip"] for n in host.call("artnet_nodes")])
        host.call("_advance", {"seconds": 0.5, "step": 0.5})
        self.assertEqual(host.call("artnet_nodes"), [])


class OlaTest(Pair):
    with_agent = False

    def test_real_ola_node_is_discovered_and_receives_our_art_dmx(self):
        ola = artnet_peer.Olad(self.ns_peer, PEER_IP, "OLA Node", "OLA Art-Net node")
        self.closing.append(ola)
        host = self.start_host()
        found = None
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and not found:
            found = [n for n in host.call("artnet_discover") if n["ip"] == PEER_IP]
            time.sleep(0.5)
        self.assertTrue(found, "olad was never discovered")
        self.assertEqual(found[0]["shortName"], "OLA Node")
        self.assertEqual(found[0]["longName"], "OLA Art-Net node")
        self.assertEqual(len(found[0]["outputs"]), 4)

        # OLA universe 1 listens to Art-Net universe 1 (its input port 0).
        host.call("set_artnet_config",
                  {"config": {"fps": 40, "nodes": [unicast("ola", PEER_IP, artnet=1)]}})
        host.call("set_test", {"nodeId": "ola", "pattern": "white"})
        self.assertEqual(self.wait_dmx(ola, [128] * 510 + [0, 0]), [128] * 510 + [0, 0])
        status = host.call("get_status")["nodes"][0]
        self.assertEqual((status["state"], status["detected"]), ("sending", "OLA Node"))
        # Without the test it receives what the engine rendered: all zero here.
        host.call("set_test", {"nodeId": "ola", "pattern": None})
        self.assertEqual(self.wait_dmx(ola, [0] * 512), [0] * 512)

    def wait_dmx(self, ola, want, timeout=10):
        deadline = time.monotonic() + timeout
        got = None
        while time.monotonic() < deadline:
            got = ola.dmx(1)
            if got == want:
                break
            time.sleep(0.2)
        return got


class InterfacesTest(unittest.TestCase):
    def test_network_interfaces_lists_ipv4_outside_loopback(self):
        ns = tembrin_host.Netns("tdi")
        peer = tembrin_host.Netns("tdi")
        try:
            ia, _ = tembrin_host.veth_pair(ns, peer)
            ns.run(["ip", "addr", "add", "198.51.100.9/25", "dev", ia])
            ns.run(["ip", "addr", "add", "192.0.2.77/32", "dev", "lo"])
            with tembrin_host.Host(netns=ns) as host:
                raw = host.raw("network_interfaces")
                # Sorted by name byte for byte: "lo" before the veth's "td..." name.
                self.assertEqual(json.loads(raw)["ok"], [
                    {"name": "lo", "ip": "192.0.2.77", "netmask": "255.255.255.255",
                     "broadcast": "192.0.2.77"},
                    {"name": ia, "ip": "192.0.2.1", "netmask": "255.255.255.0",
                     "broadcast": "192.0.2.255"},
                    {"name": ia, "ip": "198.51.100.9", "netmask": "255.255.255.128",
                     "broadcast": "198.51.100.127"},
                ])
                self.assertTrue(raw.startswith('{"ok":[{"name":'), raw)
        finally:
            ns.close()
            peer.close()

    def test_loopback_only_has_no_interfaces_and_no_nodes(self):
        with tembrin_host.Host() as host:
            self.assertEqual(host.raw("network_interfaces"), '{"ok":[]}')
            self.assertEqual(host.raw("artnet_discover"), '{"ok":[]}')
            self.assertEqual(host.raw("artnet_nodes"), '{"ok":[]}')


if __name__ == "__main__":
    tembrin_host.main()
