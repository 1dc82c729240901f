"""LED tubes through the host: configuration and tubes.json, checks, generator, tests, preview."""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import tembrin_host  # noqa: E402
from data_files import DataHome, pretty_in_order  # noqa: E402
from tube_samples import (STILL_GRADIENT, STILL_GRADIENT_PREVIEW, TUBES_CONFIG,  # noqa: E402
                          TWO_TUBES, config_with, generator, leds, tube)


class DefaultConfigTest(unittest.TestCase):
    def test_default_without_a_file(self):
        with tembrin_host.Host() as host:
            line = host.raw("get_tubes_config")
            self.assertTrue(line.startswith(
                '{"ok":{"nodeId":"tubes","brightness":1.0,"colorOrder":"RGB","gamma":1.0,'
                '"pxPerUniverse":170,"generator":{"count":26,"led":120,"order":"leftToRight",'
                '"dir":"up","extraCount":0,"extraLed":120,"extraDir":"up",'
                '"addressing":"continuous","universe":0,"address":1},"tubes":[{"name":"Tube 1",'),
                line)
            config = json.loads(line)["ok"]
            self.assertEqual(len(config["tubes"]), 26)
            self.assertEqual(config["tubes"][25], tube("Tube 26", 26, universe=17, address=331))
            self.assertEqual(
                host.raw("check_tubes", {"config": config}),
                '{"ok":{"tubes":26,"leds":3120,"universes":[0,18],"warnings":[]}}')
            self.assertEqual(len(host.call("tube_preview")), 9360)
            self.assertFalse(os.path.exists(os.path.join(host.data_dir, "tubes.json")))


class TubesFileTest(unittest.TestCase):
    def test_round_trip_byte_for_byte(self):
        text = pretty_in_order(TUBES_CONFIG)
        with tembrin_host.Host() as first:
            summary = first.call("set_tubes_config", {"config": TUBES_CONFIG})
            self.assertEqual(summary, {"tubes": 2, "leds": 8, "universes": [0, 0], "warnings": []})
            path = os.path.join(first.data_dir, "tubes.json")
            with open(path, encoding="utf-8") as f:
                self.assertEqual(f.read(), text)
            stored = first.raw("get_tubes_config")
            self.assertEqual(json.loads(stored)["ok"], TUBES_CONFIG)
            with tembrin_host.Host(data_home=first.data_home) as again:
                self.assertEqual(again.raw("get_tubes_config"), stored)
                again.call("set_tubes_config", {"config": json.loads(stored)["ok"]})
            with open(path, encoding="utf-8") as f:
                self.assertEqual(f.read(), text)

    def start_with_file(self, text):
        """A host started on a data folder whose tubes.json holds `text`; the file's path."""
        home = DataHome(self, {"tubes.json": text})
        return tembrin_host.Host(data_home=home.home), home.path("tubes.json")

    def test_file_forms_at_start_up(self):
        good = pretty_in_order(TUBES_CONFIG)
        c = TUBES_CONFIG
        positional = json.dumps([c["nodeId"], c["brightness"], c["colorOrder"], c["gamma"],
                                 c["pxPerUniverse"], list(c["generator"].values()),
                                 [list(t.values()) for t in c["tubes"]]], ensure_ascii=False)
        cases = [
            (good, c),
            (positional, c),
            (good.replace('"gamma": 2.2', '"gamma": 3.5'), None),
            (good.replace('"gamma": 2.2', '"gamma": 3'), dict(c, gamma=3.0)),
            (good.replace('"gamma": 2.2', '"gamma": 2.2, "gamma": 2.2'), None),
            (good.replace('"colorOrder": "GRB"', '"colorOrder": "grb"'), None),
            (good.replace('"colorOrder": "GRB"', '"colorOrder": {"GRB": null}'), c),
            (good.replace('"nodeId"', '"comment": 1, "nodeId"'), c),
            (good.replace('"generator"', '"other"'), None),
            (good + " x", None),
            ("{", None),
        ]
        for text, expected in cases:
            with self.subTest(text=text[:70]):
                host, path = self.start_with_file(text)
                with host:
                    got = host.call("get_tubes_config")
                if expected is None:
                    self.assertEqual(got, config_with(got["tubes"]))
                    self.assertEqual(len(got["tubes"]), 26)
                else:
                    self.assertEqual(got, expected)
                with open(path, encoding="utf-8") as f:
                    self.assertEqual(f.read(), text)

    def test_refused_configuration_changes_nothing(self):
        with tembrin_host.Host() as host:
            before = host.raw("get_tubes_config")
            bad = config_with([tube("T3", 1, address=513)])
            self.assertEqual(host.error("set_tubes_config", {"config": bad}),
                             "« T3 » : l'adresse doit être entre 1 et 512")
            self.assertEqual(host.error("check_tubes", {"config": bad}),
                             "« T3 » : l'adresse doit être entre 1 et 512")
            self.assertEqual(
                host.error("set_tubes_config", {"config": dict(bad, colorOrder="rgb")}),
                "invalid args `config` for command `set_tubes_config`: unknown variant `rgb`, "
                "expected one of `RGB`, `RBG`, `GRB`, `GBR`, `BRG`, `BGR`")
            self.assertEqual(
                host.error("set_tubes_config", {}),
                "invalid args `config` for command `set_tubes_config`: "
                "command set_tubes_config missing required key config")
            self.assertEqual(host.raw("get_tubes_config"), before)
            self.assertFalse(os.path.exists(os.path.join(host.data_dir, "tubes.json")))

    def test_repeated_argument_key_keeps_the_last(self):
        with tembrin_host.Host() as host:
            body = json.dumps(config_with([]))
            host.send_raw('{"cmd":"set_tubes_config","args":{"config":' +
                          body.replace('"gamma": 1.0', '"gamma": 9, "gamma": 2.5') + "}}")
            self.assertEqual(json.loads(host.next_line())["ok"]["tubes"], 0)
            self.assertEqual(host.call("get_tubes_config")["gamma"], 2.5)
            with open(os.path.join(host.data_dir, "tubes.json"), encoding="utf-8") as f:
                self.assertIn('"tubes": []\n}', f.read())
            self.assertEqual(host.call("tube_preview"), b"")

    def test_unwritable_file_keeps_the_new_configuration(self):
        with tembrin_host.Host() as host:
            os.makedirs(os.path.join(host.data_dir, "tubes.json"))
            err = host.error("set_tubes_config", {"config": config_with([tube("A", 1, led=2)])})
            self.assertIn("(os error", err)
            self.assertEqual(len(host.call("get_tubes_config")["tubes"]), 1)
            self.assertEqual(len(host.call("tube_preview")), 6)


class CheckAndGenerateTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = tembrin_host.Host()

    @classmethod
    def tearDownClass(cls):
        cls.host.close()

    def test_generator_examples(self):
        listed = self.host.call("generate_tubes", {"generator": generator(), "pxPerUniverse": 170})
        self.assertEqual([(t["universe"], t["address"]) for t in listed[:4]],
                         [(0, 1), (0, 361), (1, 211), (2, 61)])
        self.assertEqual(listed[25], tube("Tube 26", 26, universe=17, address=331))

        g = generator(count=3, order="rightToLeft", dir="serpentine", extraCount=2, extraLed=60,
                      extraDir="down")
        self.assertEqual(self.host.call("generate_tubes", {"generator": g, "pxPerUniverse": 170}), [
            tube("Tube 3", 3), tube("Tube 2", 2, direction="down", address=361),
            tube("Tube 1", 1, universe=1, address=211),
            tube("À part 1", 1, led=60, universe=2, address=61, zone="apart", direction="down"),
            tube("À part 2", 2, led=60, universe=2, address=241, zone="apart", direction="down")])
        self.assertEqual(
            self.host.raw("generate_tubes", {"generator": generator(count=1, led=1), "pxPerUniverse": 0}),
            '{"ok":[{"name":"Tube 1","zone":"matrix","pos":1,"led":1,"dir":"up","universe":0,'
            '"address":1}]}')

        cases = [
            (generator(count=3, led=200, addressing="onePerUniverse", universe=5, address=10), 170,
             [(5, 10), (7, 10), (9, 10)]),
            (generator(count=2, led=100), 100, [(0, 1), (1, 1)]),
            (generator(count=2, led=1, address=600), 170, [(1, 1), (1, 4)]),
            (generator(count=2, led=1, address=600, addressing="onePerUniverse"), 170,
             [(0, 512), (2, 512)]),
            (generator(count=0, extraCount=2, extraLed=10, universe=3, address=7), 170,
             [(3, 7), (3, 37)]),
            (generator(count=0), 170, []),
            (generator(count=2, led=0, universe=4, address=9), 170, [(4, 9), (4, 9)]),
        ]
        for g, px, starts in cases:
            with self.subTest(g=g, px=px):
                got = self.host.call("generate_tubes", {"generator": g, "pxPerUniverse": px})
                self.assertEqual([(t["universe"], t["address"]) for t in got], starts)

    def test_generator_limits_and_refusals(self):
        self.assertEqual(
            self.host.error("generate_tubes", {"generator": generator(count=4294967295),
                                               "pxPerUniverse": 170}),
            "Trop de tubes : au plus 10 000")
        self.assertEqual(
            self.host.error("generate_tubes", {"generator": generator(count=10000, led=4294967295),
                                               "pxPerUniverse": 170}),
            "Trop de LED : au plus 1 000 000")
        self.assertEqual(
            self.host.error("generate_tubes", {"generator": generator(), "pxPerUniverse": 1.5}),
            "invalid args `pxPerUniverse` for command `generate_tubes`: "
            "invalid type: floating point `1.5`, expected u32")
        self.assertEqual(
            self.host.error("generate_tubes", {"generator": [1, 2], "pxPerUniverse": -1}),
            "invalid args `generator` for command `generate_tubes`: "
            "invalid length 2, expected struct Generator with 10 elements")

    def test_warnings(self):
        def check(tubes):
            return self.host.call("check_tubes", {"config": config_with(tubes)})["warnings"]

        self.assertEqual(check([tube("A", 1), tube("B", 2)]),
                         ["« A » et « B » utilisent les mêmes canaux"])
        self.assertEqual(check([tube("A", 1), tube("B", 2, address=2)]), [])
        seven = [tube(f"T{i}", i) for i in range(1, 8)]
        self.assertEqual(check(seven),
                         [f"« T1 » et « T{i} » utilisent les mêmes canaux" for i in range(2, 7)])
        self.assertEqual(check([tube("A", 4, universe=0), tube("B", 4, universe=1),
                                tube("Z", 4, universe=3, zone="apart"),
                                tube("C", 4, universe=2)]),
                         ["« A » et « B » sont à la même place (4)",
                          "« B » et « C » sont à la même place (4)"])
        before = self.host.raw("get_tubes_config")
        self.assertEqual(self.host.call("check_tubes", {"config": config_with([])}),
                         {"tubes": 0, "leds": 0, "universes": None, "warnings": []})
        self.assertEqual(self.host.raw("get_tubes_config"), before)

    def test_validation_texts(self):
        cases = [
            (config_with([], gamma=3.2, brightness=2), "Le gamma doit être entre 0,5 et 3"),
            (config_with([], brightness=1.01), "La luminosité doit être entre 0 et 100 %"),
            (config_with([], pxPerUniverse=171), "Entre 1 et 170 LED par univers"),
            (config_with([tube("T3", 1, led=2001)]), "« T3 » : entre 1 et 2000 LED"),
            (config_with([tube("T3", 1, universe=32768)]), "« T3 » : univers trop grand"),
            (config_with([tube("T", 1, led=1)] * 10001), "Trop de tubes : au plus 10 000"),
            (config_with([tube("T", 1, led=2000)] * 501), "Trop de LED : au plus 1 000 000"),
        ]
        for config, text in cases:
            with self.subTest(text=text):
                self.assertEqual(self.host.error("check_tubes", {"config": config}), text)


class TubeTestAndPreviewTest(unittest.TestCase):
    def setUp(self):
        self.host = tembrin_host.Host(extra_args=["--manual-clock"])

    def tearDown(self):
        self.host.close()

    def preview(self):
        return leds(self.host.call("tube_preview"))

    def test_identify_gradient_and_colour(self):
        self.assertIsNone(self.host.call("set_tube_test", {"test": {"type": "identify", "tube": 0}}))
        frame = self.preview()
        self.assertEqual(frame[0], (255, 0, 0))
        self.assertEqual(frame[1:119], [(60, 60, 60)] * 118)
        self.assertEqual(frame[119], (0, 0, 255))
        self.assertEqual(frame[120:], [(0, 0, 0)] * (3120 - 120))

        self.host.call("set_tube_test", {"test": {"type": "gradient"}})
        frame = self.preview()
        self.assertEqual(frame[0], (255, 0, 0))
        self.assertEqual(frame[119], (0, 0, 255))
        self.assertEqual(frame[60], (126, 0, 128))
        self.assertEqual(frame[120], (255, 0, 0))

        self.host.call("set_tube_test", {"test": ["color", [1, 2, 3]]})
        self.assertEqual(set(self.preview()), {(1, 2, 3)})

        config = self.host.call("get_tubes_config")
        self.host.call("set_tubes_config", {"config": dict(config, brightness=0.5)})
        self.host.call("set_tube_test", {"test": {"type": "color", "rgb": [0, 255, 0]}})
        self.assertEqual(set(self.preview()), {(0, 128, 0)})

        self.host.call("set_tube_test", {})
        self.assertEqual(set(self.preview()), {(0, 0, 0)})

    def test_refused_tests_keep_the_running_one(self):
        self.host.call("set_tube_test", {"test": {"type": "color", "rgb": [9, 9, 9]}})
        cases = [
            ({"test": {"type": "color", "rgb": [255, 0]}},
             "invalid length 2, expected an array of length 3"),
            ({"test": {"type": "identify"}}, "missing field `tube`"),
            ({"test": {"type": "Chase"}},
             "unknown variant `Chase`, expected one of `identify`, `chase`, `gradient`, `color`"),
            ({"test": ["identify"]},
             "invalid length 0, expected struct variant TubeTest::Identify with 1 element"),
            ({"test": 3}, "invalid type: integer `3`, expected internally tagged enum TubeTest"),
        ]
        for args, why in cases:
            with self.subTest(args=args):
                self.assertEqual(self.host.error("set_tube_test", args),
                                 "invalid args `test` for command `set_tube_test`: " + why)
        self.assertEqual(set(self.preview()), {(9, 9, 9)})
        # An identify test of a tube that does not exist is kept, and dark, until a new table.
        self.host.call("set_tube_test", {"test": {"type": "identify", "tube": 999}})
        self.assertEqual(set(self.preview()), {(0, 0, 0)})
        self.host.call("set_tube_test", {"test": {"type": "chase", "tube": 4}})
        self.assertEqual(sum(1 for led in self.preview() if led == (200, 200, 200)), 120)
        self.host.call("set_tube_test", {"test": None})
        self.assertEqual(set(self.preview()), {(0, 0, 0)})

    def lit_tube(self):
        frame = self.preview()
        lit = [t for t in range(26) if frame[t * 120 + 5] == (200, 200, 200)]
        self.assertEqual(len(lit), 1)
        return lit[0]

    def test_chase_on_the_engine_clock(self):
        self.host.call("set_tube_test", {"test": {"type": "chase"}})
        self.assertEqual(self.lit_tube(), 0)
        self.host.call("_advance", {"seconds": 0.7, "step": 0.1})
        self.assertEqual(self.lit_tube(), 1)
        self.host.call("_advance", {"seconds": 16.7, "step": 0.1})  # 17.4 s: step 26
        self.assertEqual(self.lit_tube(), 0)

    def test_blackout_and_grand_master(self):
        self.host.call("set_tube_test", {"test": {"type": "color", "rgb": [200, 100, 51]}})
        self.host.call("set_master", {"value": 0.5})
        self.assertEqual(set(self.preview()), {(100, 50, 26)})
        self.host.call("set_master", {"value": 1})
        self.host.call("set_blackout", {"on": True})
        self.assertEqual(set(self.preview()), {(0, 0, 0)})
        self.host.call("set_blackout", {"on": False})
        self.assertEqual(set(self.preview()), {(200, 100, 51)})

    def test_still_gradient_look_on_two_tubes(self):
        config = self.host.call("get_tubes_config")
        config["tubes"] = TWO_TUBES
        self.host.call("set_tubes_config", {"config": config})
        self.host.call("set_matrix", {"look": STILL_GRADIENT})
        self.host.call("_advance", {"seconds": 0.05, "step": 0.025})
        self.assertEqual(self.preview(), STILL_GRADIENT_PREVIEW)


if __name__ == "__main__":
    tembrin_host.main()
