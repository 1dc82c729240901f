""""get_status" from outside: a fresh start byte for byte, the fallback port, and the tests."""

import json
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import tembrin_host  # noqa: E402

EXECUTOR = ('{{"id":{},"current":null,"next":null,"progress":1.0,"active":false,"level":0.0,'
            '"out":0.0}}')
NODE = ('{{"id":"{}","state":"unconfigured","message":"Renseigner l\'adresse IP du boîtier",'
        '"fps":0.0,"detected":null}}')
FRESH = ('{"ok":{"master":1.0,"blackout":false,"artnetBound":true,"artnetOk":true,'
         '"nodes":[' + NODE.format("lumieres") + "," + NODE.format("tubes") + "],"
         '"usb":{"state":"unconfigured","message":"Aucun boîtier DMX USB branché","port":null,'
         '"kind":null,"fps":0.0},'
         '"tests":[],"tubeTest":null,'
         '"executors":[' + ",".join(EXECUTOR.format(i) for i in range(1, 11)) + "],"
         '"frozen":false,'
         '"file":{"path":null,"fileName":null,"dirty":false,"savedAt":null}}}')


def wait_for_first_tick(host):
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        raw = host.raw("get_status")
        status = json.loads(raw)["ok"]
        # The USB thread has made its first round once it no longer shows its initial "off".
        if status["nodes"] and status["usb"]["state"] != "off":
            return raw
        time.sleep(0.05)
    raise AssertionError("no tick published node statuses")


class StatusTest(unittest.TestCase):
    def test_fresh_start_byte_for_byte(self):
        with tembrin_host.Host() as host:
            first = json.loads(host.raw("get_status"))["ok"]
            # Before the first tick there may be no statuses yet; nothing else differs.
            self.assertIn(first["nodes"], [[], json.loads(FRESH)["ok"]["nodes"]])
            self.assertEqual(wait_for_first_tick(host), FRESH)

    def test_fallback_port_is_working_but_not_bound(self):
        ns = tembrin_host.Netns("tds")
        blocker = subprocess.Popen(ns.wrap([
            "python3", "-c",
            "import socket,sys,time\n"
            "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
            "s.bind(('0.0.0.0',6454))\nprint('bound',flush=True)\ntime.sleep(60)"]),
            stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(blocker.stdout.readline().strip(), "bound")
            with tembrin_host.Host(netns=ns) as host:
                status = json.loads(wait_for_first_tick(host))["ok"]
                self.assertEqual((status["artnetOk"], status["artnetBound"]), (True, False))
        finally:
            blocker.kill()
            blocker.wait()
            blocker.stdout.close()
            ns.close()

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
