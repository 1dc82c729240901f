"""The host's line protocol and the dispatcher's refusals, driven from outside."""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import tembrin_host  # noqa: E402


class ProtocolTest(unittest.TestCase):
    def setUp(self):
        self.host = tembrin_host.Host()

    def tearDown(self):
        self.host.close()

    def test_unknown_and_miscased_names(self):
        for name in ["nope", "GET_ARTNET_CONFIG", "get_artnet_config ", "get_artnet", "_nope"]:
            self.assertEqual(self.host.raw(name, {}), json.dumps({"err": f"Command {name} not found"}, separators=(",", ":")))

    def test_bad_lines_never_kill_the_host(self):
        for line in ["not json", "[1,2]", '{"cmd": 5}', '{"args": {}}', "{", '{"cmd":"x"} tail']:
            self.host.send_raw(line)
            self.assertIn('"err"', self.host.next_line())
        self.assertTrue(self.host.call("get_artnet_config")["nodes"] is not None)

    def test_id_is_echoed_first(self):
        self.host.send_raw('{"id": 7, "cmd": "nope"}')
        self.assertEqual(self.host.next_line(), '{"id":7,"err":"Command nope not found"}')
        self.host.send_raw('{"id": "a", "cmd": "get_artnet_config"}')
        self.assertTrue(self.host.next_line().startswith('{"id":"a","ok":{'))

    def test_missing_and_mistyped_keys(self):
        self.assertEqual(
            self.host.error("set_artnet_config", {}),
            "invalid args `config` for command `set_artnet_config`: "
            "command set_artnet_config missing required key config")
        self.assertEqual(
            self.host.error("set_artnet_config", []),
            "invalid args `config` for command `set_artnet_config`: "
            "command set_artnet_config missing required key config")
        self.assertTrue(self.host.error("set_artnet_config", {"config": 5}).startswith(
            "invalid args `config` for command `set_artnet_config`: invalid type: integer `5`"))


class OutputConfigTest(unittest.TestCase):
    DEFAULT = None

    def test_default_reply_and_restart(self):
        with tembrin_host.Host() as host:
            default = host.raw("get_artnet_config")
            self.assertTrue(default.startswith('{"ok":{"fps":40,"nodes":['), default)
            config = json.loads(default)["ok"]
            first = dict(config["nodes"][0])
            twin = dict(first, id="twin", name="Jumeau")
            config["nodes"].append(twin)
            warnings = host.call("set_artnet_config", {"config": config})
            self.assertGreater(len(warnings), 0)
            stored = host.raw("get_artnet_config")
            with open(os.path.join(host.data_dir, "artnet.json"), encoding="utf-8") as f:
                text = f.read()
            self.assertFalse(text.endswith("\n"))
            self.assertEqual(json.loads(text), config)
            again = tembrin_host.Host(data_home=host.data_home)
            try:
                self.assertEqual(again.raw("get_artnet_config"), stored)
            finally:
                again.close()

    def test_refused_config_changes_nothing(self):
        with tembrin_host.Host() as host:
            before = host.raw("get_artnet_config")
            err = host.error("set_artnet_config", {"config": {"fps": 0, "nodes": []}})
            self.assertFalse(err.startswith("invalid args"), err)
            self.assertEqual(host.raw("get_artnet_config"), before)
            self.assertFalse(os.path.exists(os.path.join(host.data_dir, "artnet.json")))


if __name__ == "__main__":
    tembrin_host.main()
