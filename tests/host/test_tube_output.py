"""The tube pixels on the wire: a still look in the tube node's ArtDmx, colour order and gamma."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import artnet_peer  # noqa: E402
import tembrin_host  # noqa: E402
from tembrin_host import HOST_IP, PEER_IP  # noqa: E402
from tube_samples import STILL_GRADIENT, STILL_GRADIENT_PREVIEW, TWO_TUBES, leds  # noqa: E402


def gamma(byte, g):
    return min(255, round(255 * (byte / 255) ** g))


class TubeOutputTest(unittest.TestCase):
    def setUp(self):
        self.ns_host = tembrin_host.Netns("tto")
        self.ns_peer = tembrin_host.Netns("tto")
        tembrin_host.veth_pair(self.ns_host, self.ns_peer, HOST_IP, PEER_IP)
        self.agent = artnet_peer.Agent(self.ns_peer)
        self.host = tembrin_host.Host(netns=self.ns_host, extra_args=["--manual-clock"])

    def tearDown(self):
        self.host.close()
        self.agent.close()
        self.ns_host.close()
        self.ns_peer.close()

    def test_still_gradient_in_grb_with_gamma(self):
        tubes_node = artnet_peer.node("tubes", PEER_IP, start=3, name="Tubes LED")
        self.host.call("set_artnet_config", {"config": {"fps": 40, "nodes": [tubes_node]}})
        config = self.host.call("get_tubes_config")
        config.update(colorOrder="GRB", gamma=2.2, tubes=TWO_TUBES)
        self.host.call("set_tubes_config", {"config": config})
        self.host.call("set_matrix", {"look": STILL_GRADIENT})
        self.host.call("_advance", {"seconds": 0.1, "step": 0.025})

        pixels = leds(self.host.call("tube_preview"))
        self.assertEqual(pixels, STILL_GRADIENT_PREVIEW)

        packets = self.agent.wait_for(lambda got: any(
            (d := artnet_peer.parse_art_dmx(p["data"])) and d[1] == 0 for p in got))
        slots = [artnet_peer.parse_art_dmx(p["data"]) for p in packets]
        slots = [d[2] for d in slots if d and d[1] == 0][-1]
        self.assertEqual(len(slots), 512)
        expected = []
        for r, g, b in pixels:
            expected += [gamma(g, 2.2), gamma(r, 2.2), gamma(b, 2.2)]
        # Float and double may part on the last rounding; anything more is a wrong byte.
        for got, want in zip(slots[:24], expected):
            self.assertLessEqual(abs(got - want), 1, (list(slots[:24]), expected))
        self.assertEqual(bytes(slots[24:]), bytes(512 - 24))

        # Blackout and the grand master reach the pixels too.
        self.host.call("set_master", {"value": 0.5})
        self.host.call("_advance", {"seconds": 0.05, "step": 0.025})
        half = self.host.call("tube_preview")
        self.assertEqual(half[0], 112)  # 223 × 0.5, half away from zero
        self.host.call("set_blackout", {"on": True})
        self.host.call("_advance", {"seconds": 0.05, "step": 0.025})
        self.assertEqual(self.host.call("tube_preview"), bytes(24))


if __name__ == "__main__":
    tembrin_host.main()
