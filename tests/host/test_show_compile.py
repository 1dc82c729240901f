"""The interface's compiled show tables, fed to the core: accepted, and the output and aiming they give."""

import glob
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import tembrin_host  # noqa: E402

GOLDEN_DIR = os.path.join(os.path.dirname(__file__), "..", "..", "ui", "tests", "golden")
# The core aims in 32-bit floats, the interface in 64-bit ones: pan and tilt may differ by one step.
AIM_TOLERANCE = 1


def goldens():
    shows = []
    for name in sorted(glob.glob(os.path.join(GOLDEN_DIR, "*.json"))):
        with open(name, encoding="utf-8") as f:
            shows.append(json.load(f))
    return shows


def mismatches(output, expected):
    """Keys whose value differs; pan and tilt within the aiming tolerance count as equal."""
    bad = []
    for key, want in expected.items():
        got = output.get(key)
        attr = key.split(".", 1)[1]
        slack = AIM_TOLERANCE if attr in ("pan", "tilt") else 0
        if got is None or abs(got - want) > slack:
            bad.append(f"{key}: {got} != {want}")
    return bad


class ShowCompileTest(unittest.TestCase):
    def setUp(self):
        self.host = self.start_host()

    @staticmethod
    def start_host():
        return tembrin_host.Host(extra_args=["--manual-clock"])

    def tearDown(self):
        self.host.close()

    def call(self, cmd, args=None):
        return self.host.call(cmd, args)

    def wait_for(self, expected, what, ticks=5):
        """Runs frames on the fake clock until every expected value shows in "get_output"."""
        for _ in range(ticks):
            self.call("_advance", {"seconds": 0.05, "step": 0.05})
            bad = mismatches(self.call("get_output"), expected)
            if not bad:
                return
        self.fail(f"{what}: {len(bad)} values differ, first {bad[:5]}")

    def run_golden(self, golden):
        self.assertIsNone(self.call("set_show", golden["args"]))
        self.assertEqual(self.call("get_show"), golden["args"]["show"])
        expect = golden["expect"]
        self.wait_for(expect["idle"], "after set_show")
        for vector in expect.get("aim", []):
            fixture = vector["fixture"]
            self.call("set_values", {"changes": [{"fixture": fixture, "attr": "aim", "value": vector["point"]}]})
            self.wait_for({f"{fixture}.pan": vector["pan"], f"{fixture}.tilt": vector["tilt"]},
                          f"fixture {fixture} aimed at point {vector['point']}")
        if "go" in expect:
            self.call("exec_go", {"id": expect["go"]["exec"]})
            self.wait_for(expect["go"]["values"], f"executor {expect['go']['exec']} started")

    def test_golden_shows(self):
        shows = goldens()
        self.assertGreaterEqual(len(shows), 5, "the golden files come from the interface's test run")
        for golden in shows:
            with self.subTest(show=golden["name"]):
                self.host.close()
                self.host = self.start_host()
                self.run_golden(golden)

    def test_refused_patch_changes_nothing(self):
        golden = next(g for g in goldens() if g["name"] == "tubes")
        self.assertIsNone(self.call("set_show", golden["args"]))
        args = json.loads(json.dumps(golden["args"]))
        patched = next(f for f in args["fixtures"] if f["address"] != 0)
        patched["universe"] = 65
        args["show"]["name"] = "Refusé"
        self.assertEqual(
            self.host.error("set_show", args),
            f"Adresse impossible pour l'appareil {patched['id']} : univers 65, adresse {patched['address']}")
        self.assertEqual(self.call("get_show"), golden["args"]["show"])


if __name__ == "__main__":
    tembrin_host.main()
