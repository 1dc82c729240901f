"""The whole of qlcplus-data converted into a temporary library and served by the real core:
every mode keeps its channel count, heads become parts, real names are found, a patched moving
head drives the expected DMX, and damaged files never stop the conversion."""

import json
import os
import random
import re
import shutil
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
# Importing the tool must leave no bytecode beside it in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import library_from_qlc as qlc  # noqa: E402
import tembrin_host  # noqa: E402
from show_samples import NO_AIM  # noqa: E402

NS = "{http://www.qlcplus.org/FixtureDefinition}"
VERSION = "test-1"


def profiles_of(folder):
    with open(os.path.join(folder, "index.json"), encoding="utf-8") as f:
        items = json.load(f)["items"]
    with open(os.path.join(folder, "profiles.dat"), "rb") as f:
        data = f.read()
    return items, {i[0]: json.loads(zlib.decompress(data[i[5]:i[5] + i[6]], -15)) for i in items}


def library_host(test, folder, extra_args=()):
    host = tembrin_host.Host(env={"TEMBRIN_LIBRARY": folder}, extra_args=list(extra_args))
    test.addCleanup(host.close)
    return host


def serves_every_id(test, host, items):
    """Each id's profile comes back whole through library_profile."""
    test.assertEqual(host.call("library_status")["count"], len(items))
    for item in items:
        profile = host.call("library_profile", {"id": item[0]})
        test.assertEqual((profile["id"], len(profile["modes"])), (item[0], len(item[4].split("/"))))


class WholePackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix="tembrin-qlc-package-")
        cls.out = os.path.join(cls.temp, "library")
        cls.count, cls.skipped = qlc.convert(qlc.FIXTURES, cls.out, VERSION)
        cls.items, cls.profiles = profiles_of(cls.out)
        cls.sources = {p["source"].split(" : ", 1)[1]: p for p in cls.profiles.values()}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp, ignore_errors=True)

    def qxf_modes(self, rel):
        """Channel counts and head lists of a file's modes with 1..512 channels."""
        root = ET.parse(os.path.join(qlc.FIXTURES, rel)).getroot()
        modes = []
        for mode in root.findall(NS + "Mode"):
            n = len(mode.findall(NS + "Channel"))
            if 1 <= n <= 512:
                modes.append((n, len(mode.findall(NS + "Head"))))
        return modes

    def test_every_mode_keeps_its_channel_count_and_heads_become_parts(self):
        self.assertGreater(self.count, 1000)
        self.assertEqual(len(self.sources), self.count)
        self.assertTrue(os.path.exists(os.path.join(self.out, "NOTICE.txt")))
        multi = 0
        for item in self.items:
            profile = self.profiles[item[0]]
            rel = profile["source"].split(" : ", 1)[1]
            modes = self.qxf_modes(rel)
            self.assertEqual([len(m["channels"]) for m in profile["modes"]], [n for n, _ in modes], rel)
            self.assertEqual(item[4], "/".join(str(n) for n, _ in modes))
            for mode, (n, heads) in zip(profile["modes"], modes):
                if 2 <= heads <= 64:
                    multi += 1
                    parts = mode["parts"]
                    self.assertIn(len(parts), (heads, heads + 1), rel)
                    for part in parts:
                        self.assertEqual(len(part["profile"]["modes"][0]["channels"]), n)
                elif heads < 2:
                    self.assertNotIn("parts", mode, rel)
            self.assertEqual(item[8], int(any("parts" in m for m in profile["modes"])))
        self.assertGreater(multi, 100)

    def test_the_core_serves_and_finds_the_package(self):
        host = library_host(self, self.out)
        status = host.call("library_status")
        self.assertEqual((status["available"], status["count"], status["sources"][0]["fixtures"]),
                         (True, self.count, self.count))
        serves_every_id(self, host, self.items)
        for item in random.Random(7).sample(self.items, 40):
            found = [r["id"] for r in host.call("library_search", {"query": f"{item[1]} {item[2]}",
                                                                   "limit": 2000})]
            self.assertIn(item[0], found, item[1:3])
        spot = host.call("library_search", {"query": "Accu Spot 250 II"})[0]
        self.assertEqual((spot["id"], spot["maker"], spot["kind"], spot["modes"]),
                         ("qlc-american-dj-accu-spot-250-ii", "American DJ", "spot", "8/9"))

    def test_a_patched_moving_head_drives_the_expected_dmx(self):
        profile = self.sources["AFX/AFX-Spot-180-LED.qxf"]
        mode = profile["modes"][0]
        self.assertEqual([c["attr"] for c in mode["channels"][:7]],
                         ["pan", "pan", "tilt", "tilt", "ptSpeed", "dimmer", "strobe"])
        host = library_host(self, self.out, ["--manual-clock"])
        served = host.call("library_profile", {"id": profile["id"]})
        channels = [{"attr": c["attr"], "fine": c.get("fine", False),
                     "default": served["defaults"].get(c["attr"], 0),
                     "intensity": c["attr"] in served["intensity"], "fade": False}
                    for c in served["modes"][0]["channels"]]
        host.call("set_show", {"show": {"version": 1, "fixtures": [1]}, "executors": [], "aim": NO_AIM,
                               "fixtures": [{"id": 1, "universe": 1, "address": 101, "channels": channels}]})
        host.call("set_values", {"changes": [[1, "pan", 0x1234], [1, "dimmer", 65535]]})
        host.call("_advance", {"seconds": 0.5, "step": 0.25})
        dmx = host.call("_universe", {"u": 1})
        # pan 0x1234 in two bytes, tilt at its centre, dimmer full, the shutter open (0 here).
        self.assertEqual(dmx[100:107], [0x12, 0x34, 0x80, 0x00, 0, 255, 0])
        self.assertEqual(dmx[100 + len(channels):], [0] * (412 - len(channels)))


def sub_each(pattern, choices):
    """Replaces every match of `pattern` by one of `choices` (texts, or functions of the match)."""
    def mutate(text, rng):
        def one(match):
            choice = rng.choice(choices)
            return choice(match) if callable(choice) else choice
        return re.sub(pattern, one, text)
    return mutate


def spoil_characters(text, rng):
    chars = list(text)
    for i in rng.sample(range(len(chars)), 2):
        chars[i] = rng.choice("<>&\"\x00é")
    return "".join(chars)


# Each damages a real file the way a hand-edited or cut file could; several apply to one file.
MUTATIONS = [
    lambda t, r: t[:r.randrange(len(t))],
    sub_each(r'Max="255"', ['Max="256"', 'Max="-1"', 'Max="x"', 'Max=""', 'Max="255"']),
    lambda t, r: re.sub(r"<Manufacturer>[^<]*</Manufacturer>", "<Manufacturer/>", t),
    lambda t, r: re.sub(r'(<Channel Number="\d+">)([^<]*)', r"\1Ghost", t, count=1),
    lambda t, r: re.sub(r"<Channel Number=\"\d+\">[^<]*</Channel>", "", t),
    sub_each(r"<Channel>(\d+)</Channel>", ["<Channel>-3</Channel>", "<Channel>999</Channel>",
                                            "<Channel>x</Channel>", lambda m: m[0]]),
    sub_each(r'Preset="[A-Za-z]+"', ['Preset=""', 'Preset="Fine"', 'Preset="IntensityRedFine"',
                                    'Preset="LampOff"', 'Preset="GoboShakeMacro"']),
    sub_each(r'(Width|PanMax|DegreesMax)="[^"]*"',
             [lambda m, v=v: f'{m[1]}="{v}"' for v in ("nan", "-5", "1e400", "abc")]),
    sub_each(r"<Group Byte=\"\d\">[^<]*</Group>",
             [f'<Group Byte="{b}">{g}</Group>'
              for b in "019" for g in ("Nothing", "Prism", "Gobo", "Bogus", "")]),
    sub_each(r'Name="[^"]*"', ['Name=""', 'Name="1"', 'Name="Ω≈ç√"', 'Name="Dimmer"']
             + [lambda m: m[0]] * 12),
    lambda t, r: t.replace("<Head>", "<Head><Channel>0</Channel>" * r.randint(1, 3), 1),
    lambda t, r: t.replace('Res1="', 'Res1="#' if r.random() < 0.5 else 'Res2="', 3),
    spoil_characters,
    lambda t, r: t.replace("FixtureDefinition", r.choice(["Fixture", "FixtureDefinition x"]), 2),
]


class DamagedFiles(unittest.TestCase):
    def test_mutated_files_never_stop_the_conversion_and_every_id_is_served(self):
        temp = tempfile.mkdtemp(prefix="tembrin-qlc-mutated-")
        self.addCleanup(shutil.rmtree, temp, True)
        fixtures, out = os.path.join(temp, "fixtures"), os.path.join(temp, "library")
        rng = random.Random(28)
        files = qlc.fixture_files(qlc.FIXTURES)
        for n, rel in enumerate(rng.sample(files, 300)):
            with open(os.path.join(qlc.FIXTURES, rel), encoding="utf-8") as f:
                text = f.read()
            for mutate in rng.sample(MUTATIONS, rng.randint(1, 3)):
                text = mutate(text, rng)
            target = os.path.join(fixtures, os.path.dirname(rel), f"m{n}.qxf")
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "w", encoding="utf-8", errors="surrogatepass") as f:
                f.write(text)
        count, by_reason = qlc.convert(fixtures, out, VERSION)
        self.assertEqual(count + sum(by_reason.values()), 300)
        # Enough files get through damaged but readable for the conversion itself to be tried.
        self.assertGreater(count, 50)
        self.assertGreater(len(by_reason), 3)
        items, _ = profiles_of(out)
        serves_every_id(self, library_host(self, out), items)


if __name__ == "__main__":
    tembrin_host.main()
