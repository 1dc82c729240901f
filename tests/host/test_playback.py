"""Playback driven frame by frame on the host's fake clock: cues, merging, flash and fader,
pulses, effects, aiming, windows and the rendered bytes."""

import math
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import tembrin_host  # noqa: E402
from show_samples import NO_AIM, ch, cue, par  # noqa: E402


class Engine:
    """One host on the fake clock; its first tick (dt 0) is spent at once."""

    def __init__(self, test):
        self.host = tembrin_host.Host(extra_args=["--manual-clock"])
        test.addCleanup(self.host.close)
        self.advance(0.25)

    def show(self, fixtures, executors=(), aim=NO_AIM, document=None):
        doc = document if document is not None else {"version": 1, "fixtures": [1]}
        return self.host.call("set_show", {"show": doc, "fixtures": fixtures,
                                           "executors": list(executors), "aim": aim})

    def advance(self, seconds, step=0.25):
        self.host.call("_advance", {"seconds": seconds, "step": step})

    def out(self, key=None):
        values = self.host.call("get_output")
        return values if key is None else values[key]

    def universe(self, u):
        return self.host.call("_universe", {"u": u})

    def __getattr__(self, name):
        return lambda **args: self.host.call(name, args)


class CuesAndMerging(unittest.TestCase):
    def test_crossfade_chain_across_three_cues_with_fade_out(self):
        e = Engine(self)
        e.show([par(1), par(2), par(3)], [{"id": 1, "cues": [
            cue([(1, "dimmer", 65535), (1, "color", 1000)]),
            cue([(2, "dimmer", 65535), (1, "color", 3000)], fade=2),
            cue([(3, "dimmer", 65535)], fade=4)]}])
        self.assertIs(e.exec_go(id=1), True)
        e.advance(0.25)
        self.assertEqual((e.out("1.dimmer"), e.out("1.color")), (65535, 1000))
        self.assertIs(e.exec_go(id=1), False)
        e.advance(1)
        out = e.out()
        self.assertEqual((out["1.dimmer"], out["2.dimmer"], out["1.color"]), (32768, 32768, 2000))
        e.advance(1)
        out = e.out()
        self.assertEqual((out["1.dimmer"], out["2.dimmer"], out["1.color"]), (0, 65535, 3000))
        e.exec_go(id=1)
        e.advance(1)
        out = e.out()
        self.assertEqual((out["2.dimmer"], out["3.dimmer"]), (49151, 16384))
        e.advance(3)
        out = e.out()
        self.assertEqual((out["1.dimmer"], out["2.dimmer"], out["3.dimmer"]), (0, 0, 65535))

    def test_htp_ltp_and_priority(self):
        e = Engine(self)
        e.show([par(1)], [
            {"id": 1, "cues": [cue([(1, "dimmer", 40000), (1, "pan", 1000)])]},
            {"id": 2, "cues": [cue([(1, "dimmer", 20000), (1, "pan", 2000)])]},
            {"id": 3, "priority": 1, "cues": [cue([(1, "dimmer", 10000)])]}])
        e.exec_go(id=1)
        e.exec_go(id=2)
        e.advance(0.25)
        self.assertEqual((e.out("1.dimmer"), e.out("1.pan")), (40000, 2000))
        e.exec_go(id=1)
        e.advance(0.25)
        self.assertEqual(e.out("1.pan"), 1000)
        e.exec_go(id=3)
        e.advance(0.25)
        self.assertEqual(e.out("1.dimmer"), 10000)
        e.exec_release(id=3)
        e.set_values(changes=[{"fixture": 1, "attr": "dimmer", "value": 5}])
        e.advance(0.25)
        self.assertEqual(e.out("1.dimmer"), 5)
        e.set_values(changes=[[1, "dimmer", None]])
        e.advance(0.25)
        self.assertEqual(e.out("1.dimmer"), 40000)

    def test_flash_and_fader_through_the_state_table(self):
        e = Engine(self)
        e.show([par(1), par(2)], [{"id": 4, "cues": [cue([(1, "dimmer", 65535)]),
                                                       cue([(2, "dimmer", 65535)])]}])
        steps = [
            ("exec_level", {"level": 0.5}, (32768, 0)),   # idle -> active, next cue snapped in
            ("exec_level", {"level": 0.0}, (0, 0)),       # active -> loaded
            ("exec_level", {"level": 0.5}, (32768, 0)),   # the same cue, not restarted
            ("exec_release", {}, (0, 0)),                 # -> idle
            ("exec_flash", {"on": True}, (65535, 0)),     # the released cue at full while held
            ("exec_flash", {"on": False}, (0, 0)),        # -> idle again
            ("exec_go", {}, (65535, 0)),
            ("exec_go", {}, (0, 65535)),
            ("exec_back", {}, (65535, 0)),
        ]
        for name, args, expected in steps:
            e.host.call(name, dict(args, id=4))
            e.advance(0.25)
            self.assertEqual((e.out("1.dimmer"), e.out("2.dimmer")), expected, name)

    def test_pulses_survive_a_freeze(self):
        e = Engine(self)
        e.show([par(1)])
        e.pulse_attr(fixtures=[1], attr="dimmer", value=60000, ms=1000)
        e.advance(0.5)
        self.assertEqual(e.out("1.dimmer"), 60000)
        e.set_frozen(frozen=True)
        e.advance(10)
        self.assertEqual(e.out("1.dimmer"), 60000)
        e.set_frozen(frozen=False)
        e.advance(0.25)
        self.assertEqual(e.out("1.dimmer"), 60000)
        e.advance(0.25)
        self.assertEqual(e.out("1.dimmer"), 0)


def sparkle_draw(f, step):
    m = 0xFFFFFFFF
    h = ((f * 104729) & m) ^ ((step * 7919) & m)
    h = (h * 0x9E3779B9) & m
    h ^= 0x85EBCA6B
    h ^= h >> 15
    h = (h * 0x2C1B3C6D) & m
    h ^= h >> 12
    return (h & 0xFFFF) / 65535


class Effects(unittest.TestCase):
    def pinned(self, fixtures, effect, beats, masters=(1, 1, 0, 0), values=()):
        """The engine frozen at a beat position (120 BPM: two beats a second)."""
        e = Engine(self)
        e.show(fixtures)
        e.set_masters(masters=list(masters))
        e.set_values(changes=[{"fixture": f, "attr": a, "value": v} for f, a, v in values])
        e.set_effects(effects=[effect])
        e.advance(beats / 2, step=beats / 2)
        e.set_frozen(frozen=True)
        e.advance(1)
        return e.out()

    def test_circle_spread_over_a_cycle(self):
        ids = [1, 2, 3, 4]
        out = self.pinned([par(f) for f in ids], {"kind": "circle", "fixtures": ids, "beats": 1,
                                                  "size": 1}, beats=0.25, masters=(1, 1, 360, 0),
                          values=[(f, a, 32768) for f in ids for a in ("pan", "tilt")])
        # 120 BPM, one beat a cycle: 754 degrees a second, held to 300 by the speed limit.
        size = 300 / (376.99112 / 0.5)
        for i, f in enumerate(ids):
            angle = 2 * math.pi * (0.25 + i / 4)
            with self.subTest(fixture=f):
                self.assertAlmostEqual(out[f"{f}.pan"], 32768 + size * math.cos(angle) * 7282, delta=1)
                self.assertAlmostEqual(out[f"{f}.tilt"], 32768 + size * math.sin(angle) * 9709, delta=1)

    def test_sparkle_at_a_pinned_step(self):
        ids = list(range(1, 13))
        out = self.pinned([par(f) for f in ids], {"kind": "sparkle", "fixtures": ids, "beats": 1,
                                                  "size": 1}, beats=0.3125)
        # Step 1 of four a cycle, a quarter of the step elapsed.
        flash = math.exp(-1) * 65535
        lit = [f for f in ids if sparkle_draw(f, 1) < 0.3]
        self.assertTrue(0 < len(lit) < len(ids))
        for f in ids:
            with self.subTest(fixture=f):
                self.assertAlmostEqual(out[f"{f}.dimmer"], flash if f in lit else 0, delta=1)


def aimed(fx, px, py):
    """Pan and tilt values of a calibrated head pointed at (px, py)."""
    dx, dy = px - fx["x"], py - fx["y"]
    a = math.degrees(math.atan2(dx, dy))
    e = math.degrees(math.atan2(math.hypot(dx, dy), max(fx["h"], 0.1)))
    half_pan, half_tilt, ref = fx["panDeg"] / 2, fx["tiltDeg"] / 2, fx["panRef"]

    def reachable(r):
        near = [r + k * 360 for k in (-2, -1, 0, 1, 2) if abs(r + k * 360) <= half_pan + 0.01]
        return min(near, key=lambda c: abs(c - ref)) if near else max(-half_pan, min(half_pan, r))

    solutions = []
    for r, u in ((fx["panSign"] * (a - fx["panOff"]), fx["tiltSign"] * e + fx["tiltOff"]),
                 (fx["panSign"] * (a + 180 - fx["panOff"]), fx["tiltOff"] - fx["tiltSign"] * e)):
        q = reachable(r)
        solutions.append((max(abs(u) - half_tilt, 0) * 1000 + abs(q - ref), q, u))
    _, q, u = solutions[1] if solutions[1][0] < solutions[0][0] else solutions[0]
    u = max(-half_tilt, min(half_tilt, u))
    clamp = lambda x: max(0.0, min(65535.0, x))  # noqa: E731
    return round(clamp((q / fx["panDeg"] + 0.5) * 65535)), round(clamp((u / fx["tiltDeg"] + 0.5) * 65535))


def head(fid, address, **calibration):
    record = {"id": fid, "x": 0, "y": 0, "h": 4, "panDeg": 540, "tiltDeg": 270, "panOff": 0,
              "tiltOff": 0, "panSign": 1, "tiltSign": 1, "panRef": 10, "calibrated": True,
              "window": [0, 0, 0, 0], "home": 1}
    record.update(calibration)
    fixture = {"id": fid, "universe": 1, "address": address,
               "channels": [ch("pan"), ch("pan", fine=True), ch("tilt"), ch("tilt", fine=True)]}
    return fixture, record


class Aiming(unittest.TestCase):
    def test_heads_aimed_at_a_point_and_a_window(self):
        direct = head(5, 1)
        flipped = head(6, 5, tiltDeg=60, tiltOff=20)
        windowed = head(7, 9, window=[10000, 20000, 0, 0])
        e = Engine(self)
        e.show([direct[0], flipped[0], windowed[0]], aim={
            "fixtures": [direct[1], flipped[1], windowed[1]], "points": [{"id": 1, "x": 3, "y": 0}]})
        e.advance(0.25)
        out = e.out()
        pan, tilt = aimed(direct[1], 3, 0)
        self.assertEqual((pan, tilt), (43690, 41717))
        pan2, tilt2 = aimed(flipped[1], 3, 0)
        self.assertEqual((pan2, tilt2), (21845, 14341))  # beyond its tilt range: the flipped way
        self.assertEqual((out["5.pan"], out["5.tilt"]), (pan, tilt))
        self.assertEqual((out["6.pan"], out["6.tilt"]), (pan2, tilt2))
        self.assertEqual((out["7.pan"], out["7.tilt"]), (20000, tilt))
        u = e.universe(1)
        self.assertEqual(u[0:12], [pan >> 8, pan & 255, tilt >> 8, tilt & 255,
                                   pan2 >> 8, pan2 & 255, tilt2 >> 8, tilt2 & 255,
                                   20000 >> 8, 20000 & 255, tilt >> 8, tilt & 255])
        # Moving the point moves the heads on the next frame; an unknown point leaves them.
        e.set_points(points=[[1, 0, 3]])
        e.advance(0.25)
        self.assertEqual((e.out("5.pan"), e.out("5.tilt")), aimed(direct[1], 0, 3))


class Rendering(unittest.TestCase):
    def test_bytes_of_a_universe_under_grand_master_and_blackout(self):
        e = Engine(self)
        e.show([{"id": 1, "universe": 2, "address": 100, "channels": [
            ch("dimmer", True), ch("dimmer", True, fine=True), ch("red", True), ch("pan"),
            ch("pan", fine=True), ch(""), ch("tilt", default=0x8000)]}])
        e.set_values(changes=[[1, "dimmer", 50000], [1, "red", 65535], [1, "pan", 0x1234]])
        e.set_master(value=0.5)
        e.advance(0.25)
        expected = [0] * 512
        expected[99:106] = [0x61, 0xA8, 0x80, 0x12, 0x34, 0, 0x80]  # 25000 and 32767.5 -> 32768
        self.assertEqual(e.universe(2), expected)
        self.assertEqual(e.universe(1), [0] * 512)
        e.set_blackout(on=True)
        e.advance(0.25)
        expected[99:102] = [0, 0, 0]
        self.assertEqual(e.universe(2), expected)
        self.assertEqual(e.out("1.dimmer"), 50000)
        e.set_master(value=7)
        e.set_blackout(on=False)
        e.advance(0.25)
        self.assertEqual(e.universe(2)[99:102], [0xC3, 0x50, 0xFF])

    def test_universe_and_advance_requests(self):
        e = Engine(self)
        for u in [0, 65, "1", 1.5, None]:
            self.assertIn("_universe", e.host.error("_universe", {"u": u}))
        for args in [{"seconds": 1, "step": 0}, {"seconds": 1, "step": 0.6},
                     {"seconds": -1, "step": 0.1}, {"seconds": 20000, "step": 0.1}, {"step": 0.1}]:
            e.host.error("_advance", args)
        with tembrin_host.Host() as real_clock:
            self.assertIn("--manual-clock", real_clock.error("_advance", {"seconds": 1, "step": 0.1}))


class Commands(unittest.TestCase):
    def test_refusals_change_nothing(self):
        e = Engine(self)
        e.show([par(1)], [{"id": 1, "cues": [cue([(1, "dimmer", 100)])]}])
        e.set_values(changes=[[1, "pan", 5]])
        bad = [
            ("exec_go", {"id": 256}, "invalid value: integer `256`, expected u8"),
            ("exec_go", {"id": 1.5}, "invalid type: floating point `1.5`, expected u8"),
            ("set_bpm", {"bpm": "120"}, "invalid type: string \"120\", expected f32"),
            ("set_bpm", {}, "command set_bpm missing required key bpm"),
            ("set_values", {"changes": [[1, "pan", 9], {"fixture": 1}]}, "missing field `attr`"),
            ("set_masters", {"masters": {"speed": 2, "size": 1, "phase": 0}}, "missing field `fade`"),
            ("pulse_attr", {"fixtures": [1], "attr": "dimmer", "value": 1, "ms": -1}, "expected u64"),
        ]
        for name, args, text in bad:
            with self.subTest(name=name):
                self.assertIn(text, e.host.error(name, args))
        e.advance(0.25)
        self.assertEqual(e.out(), {"1.dimmer": 0, "1.color": 0, "1.pan": 5, "1.tilt": 0, "1.aim": 0})
        self.assertIs(e.exec_go(id=0), False)

    def test_limits_and_get_output_format(self):
        e = Engine(self)
        self.assertEqual(e.host.raw("get_output"), '{"ok":{}}')
        e.show([{"id": 12, "universe": 0, "address": 0, "channels": [ch("dimmer", True)]}],
               [{"id": 1, "cues": [cue([(12, "dimmer", 65535)])]}])
        e.exec_go(id=1)
        e.exec_level(id=1, level=7)
        e.advance(0.25)
        self.assertEqual(e.host.raw("get_output"), '{"ok":{"12.dimmer":65535}}')
        e.exec_level(id=1, level=-3)
        e.set_bpm(bpm=1)
        e.set_values(changes=[])
        e.clear_values()
        e.set_matrix(look=None)
        e.advance(0.25)
        self.assertEqual(e.out("12.dimmer"), 0)


class ShowFiles(unittest.TestCase):
    def read(self, host, name):
        with open(os.path.join(host.data_dir, name), encoding="utf-8") as f:
            return f.read()

    def test_set_show_writes_the_working_show_and_safety_copies(self):
        e = Engine(self)
        host = e.host
        self.assertIsNone(host.call("get_show"))
        full = {"version": 1, "fixtures": [{"id": 1, "name": "Lyre"}], "n": 2.0, "b": [1, {}]}
        e.show([par(1)], document=full)
        text = self.read(host, "show.json")
        self.assertFalse(text.endswith("\n"))
        self.assertIn('\n  "b": [\n    1,\n    {}\n  ],', text)
        self.assertIn('"n": 2.0', text)
        self.assertEqual(host.raw("get_show"),
                         '{"ok":{"b":[1,{}],"fixtures":[{"id":1,"name":"Lyre"}],"n":2.0,"version":1}}')
        empty = {"version": 1, "fixtures": [], "scenes": []}
        e.show([], document=empty)
        e.show([], document=empty)  # empty after empty: no copy
        e.show([par(1)], document=full)
        e.show([], document=empty)
        copies = sorted(n for n in os.listdir(host.data_dir) if n.startswith("show.avant-vide-"))
        self.assertEqual(len(copies), 2, copies)
        for name in copies:
            self.assertEqual(self.read(host, name), text)
        stamps = [re.fullmatch(r"show\.avant-vide-(\d+)(-2)?\.json", n).groups() for n in copies]
        if stamps[0][0] == stamps[1][0]:  # made in the same second: the second one is "-2"
            self.assertEqual(sorted(s[1] or "" for s in stamps), ["", "-2"])
        self.assertFalse(any(n.endswith(".tmp") for n in os.listdir(host.data_dir)))

    def test_refused_show_leaves_engine_file_and_snapshot(self):
        e = Engine(self)
        host = e.host
        e.show([par(1, 1, 1)], [{"id": 1, "cues": [cue([(1, "dimmer", 65535)])]}])
        e.exec_go(id=1)
        before = self.read(host, "show.json")
        snapshot = host.raw("get_show")
        err = host.error("set_show", {"show": {"fixtures": []}, "executors": [], "aim": NO_AIM,
                                      "fixtures": [par(1, 1, 1), par(9, 1, 513)]})
        self.assertEqual(err, "Adresse impossible pour l'appareil 9 : univers 1, adresse 513")
        self.assertIn("missing required key aim", host.error(
            "set_show", {"show": {}, "fixtures": [], "executors": []}))
        e.advance(0.25)
        self.assertEqual(e.universe(1)[0], 255)
        self.assertEqual(self.read(host, "show.json"), before)
        self.assertEqual(host.raw("get_show"), snapshot)

    def test_start_up_reads_show_json_and_copies_a_show_with_content(self):
        for document, copied in [({"fixtures": [], "scenes": [1]}, True),
                                 ({"fixtures": [], "scenes": []}, False), ([1, 2], False)]:
            with self.subTest(document=document):
                with tembrin_host.Host() as first:
                    os.makedirs(first.data_dir, exist_ok=True)
                    raw = '{"scenes": [1],\n "fixtures": []}' if copied else str(document).replace("'", '"')
                    with open(os.path.join(first.data_dir, "show.json"), "w") as f:
                        f.write(raw)
                    with tembrin_host.Host(data_home=first.data_home) as host:
                        self.assertEqual(host.call("get_show"), document)
                        prev = os.path.join(host.data_dir, "show.prev.json")
                        self.assertEqual(os.path.exists(prev), copied)
                        if copied:
                            self.assertEqual(self.read(host, "show.prev.json"), raw)


if __name__ == "__main__":
    tembrin_host.main()
