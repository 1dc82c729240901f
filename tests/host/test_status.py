""""get_status" from outside: a fresh start byte for byte, the fallback port, and the tests."""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import artnet_peer  # noqa: E402
import tembrin_host  # noqa: E402
from status_replies import FRESH, usb_round_made, wait_for_status  # noqa: E402


def wait_for_first_tick(host):
    return wait_for_status(host, lambda s: s["nodes"] and usb_round_made(s), "node statuses")


class StatusTest(unittest.TestCase):
    def test_fresh_start_byte_for_byte(self):
        with tembrin_host.Host() as host:
            first = json.loads(host.raw("get_status"))["ok"]
            # Before the first tick there may be no statuses yet; nothing else differs.
            self.assertIn(first["nodes"], [[], json.loads(FRESH)["ok"]["nodes"]])
            self.assertEqual(wait_for_first_tick(host), FRESH)

    def test_fallback_port_is_working_but_not_bound(self):
        ns = tembrin_host.Netns("tds")
        self.addCleanup(ns.close)
        self.addCleanup(artnet_peer.PortHolder(ns).close)
        with tembrin_host.Host(netns=ns) as host:
            status = json.loads(wait_for_first_tick(host))["ok"]
            self.assertEqual((status["artnetOk"], status["artnetBound"]), (True, False))

    def test_set_test_entries_and_refusals(self):
        with tembrin_host.Host() as host:
            self.assertIsNone(host.call("set_test", {"nodeId": "a", "pattern": "rainbow"}))
            self.assertIsNone(host.call("set_test", {"nodeId": "b", "pattern": {"rgb": None}}))
            self.assertIsNone(host.call("set_test", {"nodeId": "a", "pattern": "white"}))
            tests = host.call("get_status")["tests"]
            self.assertEqual(sorted(tests), [["a", "white"], ["b", "rgb"]])
            self.assertIsNone(host.call("set_test", {"nodeId": "b"}))
            self.assertIsNone(host.call("set_test", {"nodeId": "zz", "pattern": None}))
            self.assertEqual(host.call("get_status")["tests"], [["a", "white"]])
            self.assertEqual(
                host.error("set_test", {"nodeId": "a", "pattern": "White"}),
                "invalid args `pattern` for command `set_test`: unknown variant `White`, "
                "expected one of `rainbow`, `white`, `rgb`, `chase`")
            self.assertEqual(
                host.error("set_test", {"pattern": "white"}),
                "invalid args `nodeId` for command `set_test`: "
                "command set_test missing required key nodeId")
            self.assertTrue(host.error("set_test", {"nodeId": 3}).startswith(
                "invalid args `nodeId` for command `set_test`: invalid type: integer `3`"))
            self.assertEqual(host.call("get_status")["tests"], [["a", "white"]])


if __name__ == "__main__":
    tembrin_host.main()
