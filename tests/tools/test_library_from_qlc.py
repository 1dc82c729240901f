"""The fixture library converter on small .qxf files: attribute rules, kinds, controls, parts,
skipped files, the library's files, the rebuild rule and the set-up's choice of folder."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
# Importing the tool must leave no bytecode beside it in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import library_from_qlc as qlc  # noqa: E402
import tembrin_host  # noqa: E402

TOOL = os.path.join(HERE, "..", "..", "tools", "library_from_qlc.py")
VERSION = "4.12.6-1"


def channel(name, preset=None, group=None, byte=0, caps=(), colour=None, default=None):
    """One <Channel> definition; caps are (min, max, text, extra attributes)."""
    attrs = f' Name="{name}"' + (f' Preset="{preset}"' if preset else "")
    attrs += f' Default="{default}"' if default is not None else ""
    body = f'<Group Byte="{byte}">{group}</Group>' if group else ""
    body += f"<Colour>{colour}</Colour>" if colour else ""
    for low, high, text, *extra in caps:
        more = "".join(f' {k}="{v}"' for k, v in (extra[0] if extra else {}).items())
        body += f'<Capability Min="{low}" Max="{high}"{more}>{text}</Capability>'
    return f"<Channel{attrs}>{body}</Channel>"


def qxf(channels, modes=None, maker="Acme", model="Test", kind="Moving Head", physical=""):
    """A fixture file; modes are (name, [channel names], [[head channel indices]...])."""
    names = [c.split('Name="', 1)[1].split('"', 1)[0] for c in channels]
    modes = modes if modes is not None else [("Full", names, [])]
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE FixtureDefinition>\n'
            '<FixtureDefinition xmlns="http://www.qlcplus.org/FixtureDefinition">'
            f"<Creator><Name>t</Name></Creator><Manufacturer>{maker}</Manufacturer>"
            f"<Model>{model}</Model><Type>{kind}</Type>" + "".join(channels))
    for mode_name, used, heads in modes:
        text += f'<Mode Name="{mode_name}">'
        text += "".join(f'<Channel Number="{i}">{n}</Channel>' for i, n in enumerate(used))
        for head in heads:
            text += "<Head>" + "".join(f"<Channel>{i}</Channel>" for i in head) + "</Head>"
        text += "</Mode>"
    return (text + physical + "</FixtureDefinition>").encode("utf-8")


def convert(data, pid="qlc-acme-test"):
    return qlc.convert_fixture(qlc.read_fixture(data), pid, "source", "lib")[0]


def attrs(profile, mode=0):
    return [c["attr"] + ("+fine" if c.get("fine") else "") for c in profile["modes"][mode]["channels"]]


def controls(profile):
    return {c["attr"] if c["type"] != "action" else c["label"]: c
            for group in profile["controls"] for c in group["controls"]}


def tabs(profile):
    return {c["attr"]: group["tab"] for group in profile["controls"] for c in group["controls"]
            if c["type"] != "action"}


PICTURE = {"Res1": "Others/gobo00001.svg"}
RED = {"Res1": "#ff0000"}
GREEN = {"Res1": "#00ff00"}
TWO = ((0, 9, "a"), (10, 255, "b"))


class AttributeRules(unittest.TestCase):
    def test_one_case_per_rule(self):
        cases = [
            # (QLC+ type, channels, attributes of the mode)
            ("Smoke", [channel("Fog output", group="Intensity"), channel("Fan / blower", group="Speed"),
                       channel("Pump", group="Effect")], ["fog", "fogFan", "fog2"]),
            ("Hazer", [channel("Blower fog", group="Intensity")], ["fogFan"]),
            ("Color Changer", [channel("Output", group="Intensity")], ["dimmer"]),
            ("Color Changer", [channel("M", "IntensityMasterDimmer"), channel("D", "IntensityDimmer"),
                               channel("V", "IntensityValue"), channel("I", group="Intensity")],
             ["dimmer", "dimmer2", "dimmer3", "dimmer4"]),
            ("Color Changer", [channel("A", "IntensityAmber"), channel("U", "IntensityUV"),
                               channel("C", "IntensityCyan"), channel("M", group="Intensity", colour="Magenta"),
                               channel("L", "IntensityLime")], ["amber", "uv", "cyan", "magenta", "xL"]),
            ("Color Changer", [channel("H", "IntensityHue"), channel("S", "IntensitySaturation")],
             ["hue", "sat"]),
            ("Scanner", [channel("P", "PositionPan"), channel("T", group="Tilt"), channel("Q", group="Pan")],
             ["pan", "tilt", "pan2"]),
            ("Scanner", [channel("S", "SpeedPanTiltFastSlow"), channel("Pan/Tilt speed", group="Speed"),
                         channel("Expansion speed", group="Speed")], ["ptSpeed", "ptSpeed2", "xExpansionSpeed"]),
            ("Strobe", [channel("S", "ShutterStrobeSlowFast"), channel("Sh", group="Shutter"),
                        channel("Iris", "ShutterIrisMaxToMin")], ["strobe", "strobe2", "xIris"]),
            ("Scanner", [channel("F", "BeamFocusNearFar"), channel("Z", "BeamZoomBigSmall"),
                         channel("Zoom 2", group="Beam"), channel("Focus 2", group="Beam"),
                         channel("Frost", group="Beam"), channel("Iris", group="Beam")],
             ["focus", "zoom", "zoom2", "focus2", "frost", "xIris"]),
            ("Scanner", [channel("W", "ColorWheel"),
                         channel("Wheel", group="Colour", caps=[(0, 9, "r", RED), (10, 19, "g", GREEN)]),
                         channel("One", group="Colour", caps=[(0, 9, "r", RED), (10, 19, "x")]),
                         channel("Macro", "ColorMacro"), channel("CTO", "ColorCTOMixer"),
                         channel("CTC", "ColorCTCMixer")],
             ["color", "color2", "colorMacro", "colorMacro2", "colorTemp", "colorTemp2"]),
            # Beside red, green and blue emitters, a list of colours is a macro, not a wheel.
            ("Color Changer", [channel("G", group="Intensity", colour="Green"),
                               channel("Colours", group="Colour", caps=[(0, 9, "r", RED), (10, 19, "g", GREEN)])],
             ["green", "colorMacro"]),
            ("Scanner", [channel("G", group="Gobo", caps=[(0, 255, "g", PICTURE)]),
                         channel("Rot", group="Gobo", caps=[(0, 255, "r")])], ["gobo", "xRot"]),
            ("Scanner", [channel("P", group="Prism"), channel("Prism rotation", group="Prism"),
                         channel("R", "PrismRotationSlowFast"), channel("P2", group="Prism")],
             ["prism1", "prismRot", "prismRot2", "prism2"]),
            ("Scanner", [channel("Lamp", group="Maintenance", caps=[(0, 255, "on", {"Preset": "LampOn"})]),
                         channel("R", group="Maintenance", caps=[(0, 255, "r", {"Preset": "ResetPanTilt"})]),
                         channel("Prog", group="Maintenance", caps=[(0, 255, "Lamp on")])],
             ["control", "control2", "xProg"]),
            ("Scanner", [channel("N", "NoFunction"), channel("E", group="Nothing"),
                         channel("Macro", group="Effect")], ["", "", "xMacro"]),
        ]
        for kind, chans, expected in cases:
            with self.subTest(kind=kind, expected=expected):
                self.assertEqual(attrs(convert(qxf(chans, kind=kind))), expected)

    def test_numbering_in_file_order_and_fine_channels(self):
        chans = [channel("Dimmer", "IntensityDimmer"), channel("Dimmer fine", "IntensityDimmerFine"),
                 channel("Dimmer 2", group="Intensity"), channel("Dimmer 2 fine", group="Intensity", byte=1),
                 channel("Zoom fine", "BeamZoomFine"), channel("Macro", group="Effect"),
                 channel("Macro!", group="Effect"), channel("1st function", group="Effect"),
                 channel("Effect 2", group="Effect"),
                 channel("Très long nom de canal pour un effet spécial", group="Effect"),
                 channel("Très long nom de canal pour un effet spécial 2", group="Effect"),
                 channel("Unused", "IntensityDimmer")]
        modes = [("A", ["Dimmer 2", "Dimmer 2 fine", "Dimmer", "Dimmer fine", "Zoom fine", "Macro",
                        "Macro!", "1st function", "Effect 2", "Très long nom de canal pour un effet spécial",
                        "Très long nom de canal pour un effet spécial 2"], [])]
        profile = convert(qxf(chans, modes, kind="Color Changer"))
        self.assertEqual(attrs(profile), [
            "dimmer2", "dimmer2+fine", "dimmer", "dimmer+fine", "xZoomFine", "xMacro", "xMacro2",
            "xCh1stFunction", "xEffectCh2", "xTresLongNomDeCanalPourUnEffetSp", "xTresLongNomDeCanalPourUnEffetS2"])
        self.assertEqual([len(a) for a in attrs(profile)[-2:]], [32, 32])
        labels = controls(profile)
        self.assertEqual((labels["dimmer"]["label"], labels["dimmer2"]["label"]),
                         ("Gradateur", "Gradateur 2 (Dimmer 2)"))
        self.assertEqual(labels["xMacro2"]["label"], "Macro!")
        self.assertEqual(profile["intensity"], ["dimmer", "dimmer2"])


class Kinds(unittest.TestCase):
    def test_kind_by_type_model_and_gobo(self):
        gobo = channel("Gobo", group="Gobo", caps=[(0, 255, "g", PICTURE)])
        dim = channel("D", "IntensityDimmer")
        cases = [("Color Changer", "Par 64", [dim], "par"), ("LED Bar (Pixels)", "Bar", [dim], "bar"),
                 ("LED Bar (Beams)", "Bar", [dim], "bar"), ("Moving Head", "Beam 230", [gobo], "beam"),
                 ("Moving Head", "Spot 1", [gobo], "spot"), ("Moving Head", "Wash 1", [dim], "wash"),
                 ("Flower", "F", [dim], "effect"), ("Effect", "E", [dim], "effect"),
                 ("Smoke", "S", [dim], "fog"), ("Hazer", "H", [dim], "fog"),
                 ("Scanner", "S", [dim], "scanner"), ("Laser", "L", [dim], "laser"),
                 ("Strobe", "S", [dim], "strobe"), ("Dimmer", "D", [dim], "dimmer"),
                 ("Other", "O", [dim], "other"), ("Strobe", "Mega BLINDER 4", [dim], "blinder"),
                 ("Moving Head", "Beam Blinder", [gobo], "blinder")]
        for kind, model, chans, expected in cases:
            with self.subTest(kind=kind, model=model):
                self.assertEqual(convert(qxf(chans, model=model, kind=kind))["kind"], expected)


PHYSICAL = ('<Physical><Dimensions Weight="18" Width="295" Height="451" Depth="373"/>'
            '<Lens Name="Other" DegreesMin="0" DegreesMax="13.5"/>'
            '<Focus Type="Head" PanMax="540" TiltMax="0"/></Physical>')


class Controls(unittest.TestCase):
    def setUp(self):
        chans = [
            channel("Pan", "PositionPan"), channel("Tilt", "PositionTilt"),
            channel("Pan/Tilt speed", "SpeedPanTiltFastSlow"), channel("Dimmer", "IntensityDimmer"),
            channel("White", "IntensityWhite"), channel("Amber", "IntensityAmber"),
            channel("Shutter", group="Shutter", caps=[(0, 7, "Closed", {"Preset": "ShutterClose"}),
                                                      (8, 15, "Open", {"Preset": "ShutterOpen"}),
                                                      (16, 255, "Strobe")]),
            channel("Colour", group="Colour", caps=[
                (0, 9, "Rouge", {"Preset": "ColorMacro", "Res1": "#ff00aa"}), (10, 20, "Vert", {"Color": "#00ff00"}),
                (21, 30, "Duo", {"Preset": "ColorDoubleMacro", "Res1": "#ff0000", "Res2": "#0000ff"}),
                (128, 255, "Spin")]),
            channel("Gobo", group="Gobo", caps=[
                (0, 9, "Open", {"Preset": "GoboMacro", "Res1": "Others/open.svg"}),
                (10, 19, "Star", {"Preset": "GoboMacro", "Res1": "Others/star.svg"}),
                (100, 119, "Star shake", {"Preset": "GoboShakeMacro", "Res1": "Others/star.svg"}),
                (120, 139, "Dots shake", {"Preset": "GoboShakeMacro", "Res1": "Others/dots.svg"}),
                (200, 255, "Rotate")]),
            channel("Frost", group="Beam", caps=TWO), channel("Prism", group="Prism", caps=[(0, 255, "in")]),
            channel("Lamp", group="Maintenance", caps=[
                (0, 99, "Nothing"), (100, 109, "Lamp on", {"Preset": "LampOn"}),
                (110, 119, "Lamp off", {"Preset": "LampOff"}), (200, 255, "Reset", {"Preset": "ResetAll"})]),
            channel("Program", group="Effect", default=128, caps=TWO),
        ]
        self.profile = convert(qxf(chans, physical=PHYSICAL))
        self.controls = controls(self.profile)

    def test_faders_modes_and_raw(self):
        c = self.controls
        self.assertEqual(c["pan"], {"type": "fader", "attr": "pan", "label": "Pan", "display": "degrees",
                                    "degrees": 540})
        self.assertEqual(c["tilt"]["degrees"], 270)
        for attr, label in [("ptSpeed", "Vitesse pan/tilt"), ("dimmer", "Gradateur"), ("white", "Blanc"),
                            ("amber", "Ambre"), ("prism1", "Prisme 1")]:
            self.assertEqual((c[attr]["type"], c[attr]["display"], c[attr]["label"]),
                             ("fader", "percent", label), attr)
        self.assertEqual(c["strobe"], {"type": "modes", "attr": "strobe", "label": "Obturateur", "modes": [
            {"label": "Closed", "from": 0, "to": 7}, {"label": "Open", "from": 8, "to": 15},
            {"label": "Strobe", "from": 16, "to": 255}]})
        self.assertEqual(c["frost"]["type"], "modes")
        self.assertEqual(c["xProgram"], {"type": "fader", "attr": "xProgram", "label": "Program",
                                         "display": "raw", "presets": [{"label": "a", "from": 0, "to": 9},
                                                                       {"label": "b", "from": 10, "to": 255}],
                                         "snap": True})

    def test_wheels(self):
        self.assertEqual(self.controls["color"], {
            "type": "wheel", "attr": "color", "label": "Roue de couleurs",
            "slots": [{"label": "Rouge", "value": 4, "hex": "#FF00AA"},
                      {"label": "Vert", "value": 15, "hex": "#00FF00"}],
            "spins": [{"label": "Duo", "from": 21, "to": 30}, {"label": "Spin", "from": 128, "to": 255}]})
        self.assertEqual(self.controls["gobo"], {
            "type": "wheel", "attr": "gobo", "label": "Gobos",
            "slots": [{"label": "Open", "value": 4}, {"label": "Star", "value": 14, "shake": [100, 119]},
                      {"label": "Dots shake", "value": 129}],
            "spins": [{"label": "Rotate", "from": 200, "to": 255}]})

    def test_lamp_actions(self):
        lamp = [c for g in self.profile["controls"] if g["tab"] == "lamp" for c in g["controls"]]
        self.assertEqual(lamp, [
            {"type": "action", "attr": "control", "label": "Lamp on", "value": 104 * 256, "ms": 5000},
            {"type": "action", "attr": "control", "label": "Lamp off", "value": 114 * 256, "ms": 5000,
             "tone": "danger", "confirm": "Éteindre la lampe ?"},
            {"type": "action", "attr": "control", "label": "Reset", "value": 227 * 256, "ms": 5000}])

    def test_tabs_defaults_columns_and_physical(self):
        p = self.profile
        self.assertEqual([g["tab"] for g in p["controls"]],
                         ["intensity", "color", "gobo", "beam", "position", "special", "lamp"])
        self.assertEqual(tabs(p)["control"], "special")
        self.assertEqual(p["defaults"], {"pan": 32768, "tilt": 32768, "white": 65535, "strobe": 8 * 256,
                                         "xProgram": 128 * 256})
        self.assertEqual(p["intensity"], ["dimmer"])
        self.assertEqual([(c["label"], c["attr"]) for c in p["columns"]],
                         [("DIM", "dimmer"), ("COULEUR", "color"), ("OBT.", "strobe"), ("GOBO", "gobo"),
                          ("PAN", "pan"), ("TILT", "tilt")])
        self.assertEqual((p["panDeg"], "tiltDeg" in p, p["beam3d"], p["size"]),
                         (540, False, {"deg": 13.5}, [0.295, 0.451, 0.373]))
        self.assertEqual(list(p), ["id", "maker", "model", "kind", "source", "lib", "modes", "defaultMode",
                                   "defaults", "intensity", "panDeg", "controls", "columns", "beam3d", "size"])

    def test_without_dimmer_and_modes(self):
        chans = [channel("R", "IntensityRed"), channel("G", "IntensityGreen"), channel("B", "IntensityBlue"),
                 channel("W", "IntensityWhite"), channel("D", "IntensityMasterDimmer")]
        emitters = convert(qxf(chans[:4], kind="Color Changer"))
        self.assertEqual((emitters["intensity"], emitters["defaults"], "note" in emitters),
                         (["red", "green", "blue", "white"], {}, False))
        self.assertEqual([c["label"] for c in emitters["columns"]], ["COULEUR"])
        modes = [("", ["R", "G", "B"], []), ("Empty", [], []), ("DRGB", ["D", "R", "G", "B"], []),
                 ("W", ["W"], []), ("Again", ["R", "G", "B"], [])]
        p = convert(qxf(chans, modes, kind="Color Changer"))
        self.assertEqual([(m["id"], m["name"]) for m in p["modes"]],
                         [("1", "3 canaux"), ("2", "4 canaux · DRGB"), ("3", "1 canal · W"),
                          ("4", "3 canaux · Again")])
        self.assertEqual(p["defaultMode"], "1")
        self.assertEqual(p["note"], "Modes 3 canaux, 1 canal sans gradateur : il ne suit pas le grand master.")
        self.assertEqual(p["defaults"], {"red": 65535, "green": 65535, "blue": 65535, "white": 65535})


class Parts(unittest.TestCase):
    def bar(self, heads, names=None):
        chans = [channel(f"Red {i}", "IntensityRed") for i in range(1, 4)]
        chans += [channel("Master", "IntensityMasterDimmer"), channel("Macro", group="Effect"),
                  channel("Spare", "NoFunction")]
        used = names or ["Red 1", "Red 2", "Red 3", "Master", "Macro", "Spare"]
        modes = [("Pixels", used, heads), ("Same size", used, heads), ("One head", used, [[0, 1]])]
        return convert(qxf(chans, modes, kind="LED Bar (Pixels)", model="Pixel Bar", physical=PHYSICAL))

    def test_heads_shared_channels_and_common(self):
        p = self.bar([[0, 3], [1, 3], [2]])
        parts = p["modes"][0]["parts"]
        self.assertEqual([(q["id"], q["name"], q["at"], q.get("follow")) for q in parts], [
            ("h1", "Segment 1", [-0.5, 0], None), ("h2", "Segment 2", [0, 0], None),
            ("h3", "Segment 3", [0.5, 0], None), ("common", "Commun", [0, 0], None)])
        first = parts[0]["profile"]
        self.assertEqual(first["id"], "qlc-acme-test~1~h1")
        self.assertEqual(p["modes"][1]["parts"][0]["profile"]["id"], "qlc-acme-test~2~h1")
        self.assertEqual((first["model"], first["short"], first["kind"]),
                         ("Pixel Bar · Segment 1", "Pixel Bar · Segment", "bar"))
        self.assertEqual(first["source"], "source (partie « Segment 1 » du mode 6 canaux)")
        self.assertEqual([(m["id"], m["name"]) for m in first["modes"]], [("6", "6 canaux")])
        # The shared master belongs to the first head; each head names its own red "red".
        self.assertEqual(attrs(first), ["red", "", "", "dimmer", "", ""])
        self.assertEqual(attrs(parts[1]["profile"]), ["", "red", "", "", "", ""])
        self.assertEqual(attrs(parts[3]["profile"]), ["", "", "", "", "xMacro", ""])
        self.assertEqual((first["defaults"], first["intensity"]), ({"red": 65535}, ["dimmer"]))
        self.assertEqual((parts[1]["profile"]["defaults"], parts[1]["profile"]["intensity"]), ({}, ["red"]))
        self.assertNotIn("size", first)
        self.assertNotIn("parts", p["modes"][2])

    def test_heads_follow_a_common_part_that_moves(self):
        chans = [channel("Pan", "PositionPan"), channel("Tilt", "PositionTilt"),
                 channel("D1", "IntensityDimmer"), channel("D2", "IntensityDimmer"),
                 channel("P2", "PositionPan")]
        modes = [("Heads", ["Pan", "Tilt", "D1", "D2"], [[2], [3]]),
                 ("Own pan", ["Pan", "Tilt", "D1", "D2", "P2"], [[2], [3, 4]])]
        p = convert(qxf(chans, modes, kind="Moving Head", model="Twin", physical=PHYSICAL))
        self.assertEqual([(q["id"], q["name"], q.get("follow")) for q in p["modes"][0]["parts"]],
                         [("h1", "Tête 1", "common"), ("h2", "Tête 2", "common"), ("common", "Commun", None)])
        self.assertEqual(list(p["modes"][0]["parts"][0]), ["id", "name", "at", "follow", "profile"])
        common = p["modes"][0]["parts"][2]["profile"]
        self.assertEqual((common["panDeg"], common["defaults"]), (540, {"pan": 32768, "tilt": 32768}))
        self.assertEqual(attrs(p["modes"][1]["parts"][1]["profile"]), ["", "", "", "dimmer", "pan"])
        self.assertEqual([q.get("follow") for q in p["modes"][1]["parts"]], ["common", None, None])

    def test_parts_bounds(self):
        def heads_of(n):
            chans = [channel(f"R{i}", "IntensityRed") for i in range(n)]
            modes = [("m", [f"R{i}" for i in range(n)], [[i] for i in range(n)])]
            return convert(qxf(chans, modes, kind="LED Bar (Pixels)"))["modes"][0]
        self.assertEqual(len(heads_of(64)["parts"]), 64)
        self.assertEqual(heads_of(64)["parts"][1]["at"], [-0.484, 0])
        self.assertNotIn("parts", heads_of(65))


def write_tree(root, files):
    for rel, data in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


GOOD = qxf([channel("Dimmer", "IntensityDimmer")], kind="Dimmer")
BAD = {
    "not XML": (b"not xml at all", qlc.SKIP_NOT_XML),
    "other root": (b"<Fixture><Model>x</Model></Fixture>", qlc.SKIP_NOT_XML),
    "no model": (qxf([channel("D", "IntensityDimmer")], model=""), qlc.SKIP_NO_NAME),
    "no maker": (qxf([channel("D", "IntensityDimmer")], maker=" "), qlc.SKIP_NO_NAME),
    "unknown channel": (qxf([channel("D", "IntensityDimmer")], [("m", ["D", "Ghost"], [])]),
                        qlc.SKIP_UNKNOWN_CHANNEL),
    "max 256": (qxf([channel("C", group="Effect", caps=[(0, 256, "c")])]), qlc.SKIP_RANGE),
    "min -1": (qxf([channel("C", group="Effect", caps=[(-1, 5, "c")])]), qlc.SKIP_RANGE),
    "min text": (qxf([channel("C", group="Effect", caps=[("low", 5, "c")])]), qlc.SKIP_RANGE),
    "no mode": (qxf([channel("D", "IntensityDimmer")], []), qlc.SKIP_NO_MODE),
    "513 channels": (qxf([channel("D", "IntensityDimmer")], [("m", ["D"] * 513, []), ("e", [], [])]),
                     qlc.SKIP_NO_MODE),
    "over 1 MiB": (GOOD.replace(b"<Creator>", b"<!--" + b" " * (1 << 20) + b"--><Creator>"),
                   qlc.SKIP_TOO_BIG),
}


class Library(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.mkdtemp(prefix="tembrin-qlc-")
        self.fixtures = os.path.join(self.temp, "fixtures")
        self.out = os.path.join(self.temp, "out")

    def tearDown(self):
        shutil.rmtree(self.temp, ignore_errors=True)

    def read(self, name):
        with open(os.path.join(self.out, name), "rb") as f:
            return f.read()

    def test_bad_files_are_skipped_by_reason(self):
        for name, (data, reason) in BAD.items():
            with self.subTest(name):
                with self.assertRaises(qlc.Skipped) as caught:
                    qlc.read_fixture(data)
                self.assertEqual(caught.exception.reason, reason)
        files = {f"Bad/{n}.qxf": data for n, (data, _) in BAD.items()}
        files["Good/one.qxf"] = GOOD
        write_tree(self.fixtures, files)
        count, by_reason = qlc.convert(self.fixtures, self.out, VERSION)
        self.assertEqual(count, 1)
        self.assertEqual(by_reason, {qlc.SKIP_NOT_XML: 2, qlc.SKIP_NO_NAME: 2, qlc.SKIP_UNKNOWN_CHANNEL: 1,
                                     qlc.SKIP_RANGE: 3, qlc.SKIP_NO_MODE: 2, qlc.SKIP_TOO_BIG: 1})
        skipped = self.read("skipped.txt").decode()
        self.assertIn("11 fichiers non convertis\n", skipped)
        self.assertIn("  3 : Min/Max hors de 0..255\n", skipped)
        self.assertIn("Bad/min -1.qxf : Min/Max hors de 0..255\n", skipped)
        self.assertEqual(json.loads(self.read("index.json"))["sources"][0]["skipped"], 11)

    def test_library_files(self):
        bar = qxf([channel("R1", "IntensityRed"), channel("R2", "IntensityRed")],
                  [("m", ["R1", "R2"], [[0], [1]]), ("s", ["R1"], [])], maker="Élan", model="Bar 2",
                  kind="LED Bar (Beams)")
        write_tree(self.fixtures, {
            "alpha/Same.qxf": qxf([channel("D", "IntensityDimmer")], maker="Zeta", model="Par"),
            "Zeta/Par.qxf": qxf([channel("D", "IntensityDimmer")], maker="Zeta", model="Par",
                                kind="Color Changer"),
            "Zeta/B.qxf": bar, "Zeta/notes.txt": b"x", "top.qxf": GOOD})
        qlc.convert(self.fixtures, self.out, VERSION, built="2026-01-02")
        index = json.loads(self.read("index.json"))
        self.assertEqual(index["built"], "2026-01-02")
        self.assertEqual(index["compression"], "deflate-raw")
        self.assertEqual(index["sources"], [{"name": "QLC+", "package": "qlcplus-data", "version": VERSION,
                                             "licence": "Apache-2.0", "fixtures": 3, "skipped": 0}])
        items = index["items"]
        # Byte order of the paths: "Zeta/" before "alpha/"; the second "Zeta Par" is numbered.
        self.assertEqual([i[:5] + i[7:] for i in items], [
            ["qlc-elan-bar-2", "Élan", "Bar 2", "bar", "2/1", "LED Bar (Beams)", 1],
            ["qlc-zeta-par", "Zeta", "Par", "par", "1", "Color Changer", 0],
            ["qlc-zeta-par-2", "Zeta", "Par", "wash", "1", "Moving Head", 0]])
        data = self.read("profiles.dat")
        offset = 0
        for item in items:
            self.assertEqual(item[5], offset)
            profile = json.loads(zlib.decompress(data[offset:offset + item[6]], -15))
            self.assertEqual(profile["id"], item[0])
            offset += item[6]
        self.assertEqual(offset, len(data))
        second = json.loads(zlib.decompress(data[items[2][5]:items[2][5] + items[2][6]], -15))
        self.assertEqual(second["source"], "Bibliothèque QLC+ (qlcplus-data 4.12.6-1) : alpha/Same.qxf")
        self.assertEqual(second["lib"], "QLC+ (4.12.6-1)")
        bar_profile = json.loads(zlib.decompress(data[:items[0][6]], -15))
        self.assertEqual(bar_profile["modes"][0]["parts"][1]["profile"]["id"], "qlc-elan-bar-2~1~h2")
        self.assertEqual(json.loads(self.read("origin.json")),
                         {"package": "qlcplus-data", "version": VERSION, "tool": qlc.tool_sha256()})
        notice = self.read("NOTICE.txt").decode()
        self.assertIn("convertis", notice)
        self.assertIn("Apache License", notice)
        self.assertIn("TERMS AND CONDITIONS FOR USE, REPRODUCTION, AND DISTRIBUTION", notice)
        self.assertEqual(sorted(os.listdir(self.out)), sorted(qlc.OUTPUT_FILES))

    def test_rebuild_rule(self):
        write_tree(self.fixtures, {"A/a.qxf": GOOD})
        said = []
        self.assertTrue(qlc.update(self.fixtures, self.out, VERSION, said.append))
        stamps = {n: os.stat(os.path.join(self.out, n)).st_mtime_ns for n in qlc.OUTPUT_FILES}
        self.assertFalse(qlc.update(self.fixtures, self.out, VERSION, said.append))
        self.assertIn("up to date", said[-1])
        self.assertEqual(stamps, {n: os.stat(os.path.join(self.out, n)).st_mtime_ns for n in qlc.OUTPUT_FILES})
        origin = os.path.join(self.out, "origin.json")
        for changed in [b'{"package":"qlcplus-data","version":"4.12.6-1","tool":"0"}', b"{not json"]:
            with open(origin, "wb") as f:
                f.write(changed)
            self.assertTrue(qlc.update(self.fixtures, self.out, VERSION, said.append), changed)
        self.assertTrue(qlc.update(self.fixtures, self.out, "4.12.7-1", said.append))
        self.assertEqual(json.loads(self.read("origin.json"))["version"], "4.12.7-1")
        os.remove(os.path.join(self.out, "index.json"))
        self.assertTrue(qlc.update(self.fixtures, self.out, "4.12.7-1", said.append))
        # An index without origin.json was prepared by hand.
        os.remove(origin)
        with open(os.path.join(self.out, "index.json"), "wb") as f:
            f.write(b'{"items":[]}')
        self.assertFalse(qlc.update(self.fixtures, self.out, VERSION, said.append))
        self.assertIn("prepared by hand", said[-1])
        self.assertEqual(self.read("index.json"), b'{"items":[]}')
        self.assertEqual([n for n in os.listdir(self.out) if n.startswith(".")], [])


class SetUp(unittest.TestCase):
    """The set-up's step, as scripts/setup.sh runs it."""

    def setUp(self):
        self.temp = tempfile.mkdtemp(prefix="tembrin-qlc-setup-")
        self.fixtures = os.path.join(self.temp, "fixtures")
        write_tree(self.fixtures, {"A/a.qxf": GOOD})
        self.cwd = os.path.join(self.temp, "cwd")
        os.mkdir(self.cwd)

    def tearDown(self):
        shutil.rmtree(self.temp, ignore_errors=True)

    def run_setup(self, env, prefix=()):
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("TEMBRIN_LIBRARY", "XDG_DATA_HOME", "HOME")}
        environment.update(env)
        done = subprocess.run(list(prefix) + [sys.executable, os.path.abspath(TOOL), "setup",
                                              "--fixtures", self.fixtures],
                              cwd=self.cwd, env=environment, capture_output=True, text=True, timeout=120)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        return done.stdout

    def index_in(self, folder):
        return os.path.exists(os.path.join(folder, "index.json"))

    def test_folder_choice(self):
        data = os.path.join(self.temp, "xdg")
        home = os.path.join(self.temp, "home")
        chosen = os.path.join(self.temp, "chosen")
        cases = [({"XDG_DATA_HOME": data}, os.path.join(data, "fr.tembrin.dmx", "library")),
                 ({"XDG_DATA_HOME": "relative", "HOME": home},
                  os.path.join(home, ".local", "share", "fr.tembrin.dmx", "library")),
                 ({"TEMBRIN_LIBRARY": chosen, "XDG_DATA_HOME": data}, chosen)]
        for env, folder in cases:
            with self.subTest(env=env):
                said = self.run_setup(env)
                self.assertIn("setup: fixture library: converted 1 fixtures", said)
                self.assertTrue(self.index_in(folder))
                self.assertIn("up to date", self.run_setup(env))
                shutil.rmtree(folder)

    def test_empty_library_variable_converts_nothing(self):
        said = self.run_setup({"TEMBRIN_LIBRARY": "", "XDG_DATA_HOME": os.path.join(self.temp, "xdg")})
        self.assertIn("TEMBRIN_LIBRARY is set but empty", said)
        self.assertEqual((os.listdir(self.cwd), os.path.exists(os.path.join(self.temp, "xdg"))), ([], False))

    def test_read_only_folder_and_no_home(self):
        folder = os.path.join(self.temp, "locked")
        os.mkdir(folder, 0o555)
        nobody = ()
        if os.geteuid() == 0:
            # Root writes anywhere: the step runs under a uid of its own, with no account.
            nobody = ("setpriv", "--reuid=54321", "--regid=54321", "--clear-groups")
            os.chmod(self.temp, 0o755)
            said = self.run_setup({}, nobody)
            self.assertIn("no home folder", said)
        said = self.run_setup({"TEMBRIN_LIBRARY": folder}, nobody)
        self.assertIn(f"cannot convert into {folder} ({folder}", said)
        self.assertIn("Permission denied): going on without a fixture library", said)
        self.assertEqual(os.listdir(folder), [])


if __name__ == "__main__":
    tembrin_host.main()
