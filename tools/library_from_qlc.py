#!/usr/bin/env python3
"""Converts the fixture definitions of Debian's qlcplus-data into the console's fixture library.

  library_from_qlc.py convert [--fixtures DIR] [--version V] OUT   convert into OUT
  library_from_qlc.py update  [--fixtures DIR] [--version V] OUT   convert unless OUT is current
  library_from_qlc.py setup   [--fixtures DIR]                     the set-up's library step

OUT receives index.json, profiles.dat, origin.json, skipped.txt and NOTICE.txt, built in a
folder beside them and renamed into place. Python's standard library only.
"""

import argparse
import datetime
import hashlib
import json
import multiprocessing
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import xml.etree.ElementTree as ET
import zlib

PACKAGE = "qlcplus-data"
FIXTURES = "/usr/share/qlcplus/fixtures"
APACHE_TEXT = "/usr/share/common-licenses/Apache-2.0"
APP_ID = "fr.tembrin.dmx"
MAX_FILE_BYTES = 1 << 20
MAX_MODE_CHANNELS = 512
MAX_PARTS = 64
LAMP_HOLD_MS = 5000
OUTPUT_FILES = ("profiles.dat", "skipped.txt", "NOTICE.txt", "index.json", "origin.json")

SKIP_NOT_XML = "pas un fichier XML FixtureDefinition"
SKIP_UNREADABLE = "fichier illisible"
SKIP_NO_NAME = "sans fabricant ou modèle"
SKIP_UNKNOWN_CHANNEL = "canal inconnu dans un mode"
SKIP_RANGE = "Min/Max hors de 0..255"
SKIP_NO_MODE = "aucun mode de 1 à 512 canaux"
SKIP_TOO_BIG = "plus de 1 Mio"
SKIP_REASONS = (SKIP_NOT_XML, SKIP_UNREADABLE, SKIP_NO_NAME, SKIP_UNKNOWN_CHANNEL, SKIP_RANGE,
                SKIP_NO_MODE, SKIP_TOO_BIG)

EMITTERS = ("red", "green", "blue", "white", "amber", "uv")
CMY = ("cyan", "magenta", "yellow")
COLOUR_WORDS = {"Red": "red", "Green": "green", "Blue": "blue", "White": "white",
                "Amber": "amber", "UV": "uv", "Cyan": "cyan", "Magenta": "magenta",
                "Yellow": "yellow"}
PERCENT_BASES = frozenset(("dimmer", "hue", "sat", "zoom", "focus", "ptSpeed") + EMITTERS + CMY)
WHEEL_BASES = frozenset(("color", "gobo"))
TABS = (
    ("intensity", ("dimmer", "strobe")),
    ("color", EMITTERS + CMY + ("hue", "sat", "color", "colorMacro", "colorTemp")),
    ("gobo", ("gobo",)),
    ("beam", ("focus", "zoom", "frost", "prism", "prismRot")),
    ("position", ("pan", "tilt", "ptSpeed")),
    ("fog", ("fog", "fogFan")),
    ("special", ("control", "x")),
)
TAB_OF = {base: tab for tab, bases in TABS for base in bases}
LABELS = {
    "dimmer": "Gradateur", "strobe": "Obturateur", "red": "Rouge", "green": "Vert", "blue": "Bleu",
    "white": "Blanc", "amber": "Ambre", "uv": "UV", "color": "Roue de couleurs",
    "colorMacro": "Macros couleur", "colorTemp": "Température de couleur", "gobo": "Gobos",
    "pan": "Pan", "tilt": "Tilt", "ptSpeed": "Vitesse pan/tilt", "focus": "Focus", "zoom": "Zoom",
    "frost": "Frost", "prism": "Prisme", "prismRot": "Rotation prisme",
}
COLUMNS = (("DIM", "dimmer"), ("COULEUR", "color"), ("OBT.", "strobe"), ("GOBO", "gobo"),
           ("PAN", "pan"), ("TILT", "tilt"))
COLOUR_COLUMN_BASES = frozenset(EMITTERS + CMY + ("hue", "sat", "color"))
KINDS_BY_TYPE = {"Color Changer": "par", "Flower": "effect", "Effect": "effect", "Smoke": "fog",
                 "Hazer": "fog", "Scanner": "scanner", "Laser": "laser", "Strobe": "strobe",
                 "Dimmer": "dimmer"}
HEX_COLOUR = re.compile(r"#[0-9A-Fa-f]{6}")
WORD = re.compile(r"[a-z0-9]+")


class Skipped(Exception):
    """A file left out of the library, with the reason counted in skipped.txt."""

    def __init__(self, reason):
        super().__init__(reason)
        self.reason = reason


# ---------------------------------------------------------------- reading a .qxf


class Capability:
    __slots__ = ("low", "high", "text", "preset", "colours", "picture")

    def __init__(self, low, high, text, preset, colours, picture):
        self.low, self.high, self.text = low, high, text
        self.preset, self.colours, self.picture = preset, colours, picture


class Channel:
    """One channel definition of the file; `order` is its place among the definitions."""

    __slots__ = ("order", "name", "preset", "group", "byte", "colour", "default", "caps")

    def __init__(self, order, name, preset, group, byte, colour, default, caps):
        self.order, self.name, self.preset, self.group = order, name, preset, group
        self.byte, self.colour, self.default, self.caps = byte, colour, default, caps


class Fixture:
    """What a profile is made from; pan_deg, tilt_deg and lens are None unless above 0. A fog
    machine's channels are named by their words first; `mixes_rgb` tells a colour wheel from
    the colour macros of a fixture that mixes red, green and blue."""

    __slots__ = ("maker", "model", "type", "channels", "modes", "pan_deg", "tilt_deg", "lens",
                 "size", "fog", "mixes_rgb")


def _text(element):
    return (element.text or "").strip() if element is not None else ""


def _number(text):
    try:
        value = float(text)
    except (TypeError, ValueError):
        return None
    return value if value == value and abs(value) != float("inf") else None


def _positive(element, name):
    value = _number(element.get(name)) if element is not None else None
    return _plain(value) if value is not None and value > 0 else None


def _byte(text):
    """An 8-bit DMX value written as a decimal integer, or None."""
    try:
        value = int(text)
    except (TypeError, ValueError):
        return None
    return value if 0 <= value <= 255 else None


def _capability(element):
    low, high = _byte(element.get("Min")), _byte(element.get("Max"))
    if low is None or high is None:
        raise Skipped(SKIP_RANGE)
    # Both the current attributes (Res1/Res2) and the older ones (Color/Color2, Res) occur.
    res1, res2 = element.get("Res1"), element.get("Res2")
    colours = [c for c in (element.get("Color"), element.get("Color2")) if c]
    picture = element.get("Res") or None
    if res1:
        if HEX_COLOUR.fullmatch(res1):
            colours = [res1] + ([res2] if res2 and HEX_COLOUR.fullmatch(res2) else [])
        else:
            picture = res1
    return Capability(low, high, (element.text or "").strip(), element.get("Preset"), colours,
                      picture)


def read_fixture(data):
    """The fixture of one .qxf file's bytes; raises Skipped."""
    if len(data) > MAX_FILE_BYTES:
        raise Skipped(SKIP_TOO_BIG)
    try:
        root = ET.fromstring(data)
    except (ET.ParseError, ValueError):
        raise Skipped(SKIP_NOT_XML) from None
    ns = root.tag[:root.tag.index("}") + 1] if root.tag.startswith("{") else ""
    if root.tag[len(ns):] != "FixtureDefinition":
        raise Skipped(SKIP_NOT_XML)
    fixture = Fixture()
    fixture.maker, fixture.model = _text(root.find(ns + "Manufacturer")), _text(root.find(ns + "Model"))
    if not fixture.maker or not fixture.model:
        raise Skipped(SKIP_NO_NAME)
    fixture.type = _text(root.find(ns + "Type"))

    channels, by_name = [], {}
    for element in root.findall(ns + "Channel"):
        group = element.find(ns + "Group")
        channel = Channel(len(channels), (element.get("Name") or "").strip(), element.get("Preset"),
                          _text(group) if group is not None else None,
                          group.get("Byte") if group is not None else None,
                          _text(element.find(ns + "Colour")), _byte(element.get("Default")),
                          [_capability(c) for c in element.findall(ns + "Capability")])
        channels.append(channel)
        by_name.setdefault(channel.name, channel)

    modes = []
    for element in root.findall(ns + "Mode"):
        used = []
        for c in element.findall(ns + "Channel"):
            channel = by_name.get(_text(c))
            if channel is None:
                raise Skipped(SKIP_UNKNOWN_CHANNEL)
            used.append(channel)
        if not 1 <= len(used) <= MAX_MODE_CHANNELS:
            continue
        heads = []
        for head in element.findall(ns + "Head"):
            indices = []
            for c in head.findall(ns + "Channel"):
                try:
                    i = int(_text(c))
                except ValueError:
                    continue
                if 0 <= i < len(used):
                    indices.append(i)
            heads.append(indices)
        modes.append(((element.get("Name") or "").strip(), used, heads))
    if not modes:
        raise Skipped(SKIP_NO_MODE)
    fixture.channels, fixture.modes = channels, modes
    fixture.fog = KINDS_BY_TYPE.get(fixture.type) == "fog"
    fixture.mixes_rgb = any(_emitter(c) in ("red", "green", "blue") for c in channels)

    physical = root.find(ns + "Physical")
    focus = physical.find(ns + "Focus") if physical is not None else None
    lens = physical.find(ns + "Lens") if physical is not None else None
    size = physical.find(ns + "Dimensions") if physical is not None else None
    fixture.pan_deg, fixture.tilt_deg = _positive(focus, "PanMax"), _positive(focus, "TiltMax")
    fixture.lens = _positive(lens, "DegreesMax")
    fixture.size = None
    if size is not None:
        dims = [_number(size.get(k)) for k in ("Width", "Height", "Depth")]
        if all(d is not None and d >= 0 for d in dims) and any(dims):
            fixture.size = [_plain(round(d / 1000, 3)) for d in dims]
    return fixture


# ---------------------------------------------------------------- attributes


def _plain(x):
    """Whole numbers as integers (no "-0.0" nor "2.0" in the profiles)."""
    return int(x) if x == int(x) else x


def _names(name, words):
    return re.search(r"(?<![a-z])(?:%s)" % "|".join(words), name.lower()) is not None


def _one_colour(cap):
    return len(cap.colours) == 1


def _emitter(channel):
    """The emitter a channel drives by its preset or its colour, or None."""
    preset = channel.preset or ""
    if preset.startswith("Intensity") and preset[9:] in COLOUR_WORDS:
        return COLOUR_WORDS[preset[9:]]
    if channel.preset is None and channel.group == "Intensity":
        return COLOUR_WORDS.get(channel.colour)
    return None


def base_of(channel, preset, fixture):
    """The attribute family of a channel: a standard base, "x" (no standard meaning) or ""."""
    name = channel.name.lower()
    if fixture.fog:
        if "fan" in name or "blower" in name:
            return "fogFan"
        if any(w in name for w in ("fog", "smoke", "haze", "pump", "volume", "output")):
            return "fog"
    if preset:
        if preset.endswith(("MasterDimmer", "Dimmer", "Value")) and preset.startswith("Intensity"):
            return "dimmer"
        if preset.startswith("Intensity") and preset[9:] in COLOUR_WORDS:
            return COLOUR_WORDS[preset[9:]]
        simple = {"IntensityHue": "hue", "IntensitySaturation": "sat", "PositionPan": "pan",
                  "PositionTilt": "tilt", "ColorWheel": "color", "ColorMacro": "colorMacro",
                  "ColorCTOMixer": "colorTemp", "ColorCTCMixer": "colorTemp", "GoboWheel": "gobo",
                  "NoFunction": ""}
        if preset in simple:
            return simple[preset]
        for prefix, base in (("Speed", "ptSpeed"), ("ShutterStrobe", "strobe"),
                             ("BeamFocus", "focus"), ("BeamZoom", "zoom"),
                             ("PrismRotation", "prismRot")):
            if preset.startswith(prefix):
                return base
        return "x"
    group = channel.group
    if group == "Intensity":
        return COLOUR_WORDS.get(channel.colour, "dimmer")
    if group in ("Pan", "Tilt"):
        return group.lower()
    if group == "Speed":
        return "ptSpeed" if _names(name, ("pan", "tilt")) else "x"
    if group == "Shutter":
        return "strobe"
    if group == "Beam":
        for word in ("zoom", "focus", "frost"):
            if word in name:
                return word
        return "x"
    if group == "Colour":
        singles = sum(1 for c in channel.caps if _one_colour(c))
        if singles >= 2 and not fixture.mixes_rgb:
            return "color"
        return "colorMacro"
    if group == "Gobo":
        return "gobo" if any(c.picture for c in channel.caps) else "x"
    if group == "Prism":
        return "prismRot" if "rot" in name else "prism"
    if group == "Maintenance":
        if any((c.preset or "").startswith(("Lamp", "Reset")) for c in channel.caps):
            return "control"
        return "x"
    if group == "Nothing":
        return ""
    return "x"


def _is_fine(channel):
    return channel.byte == "1" if channel.preset is None else channel.preset.endswith("Fine")


def _unaccented(text):
    return "".join(c for c in unicodedata.normalize("NFKD", text) if not unicodedata.combining(c))


def x_name(name, taken):
    words = WORD.findall(_unaccented(name).lower())
    # "x" and an upper-case letter marks a channel without standard meaning; a number of the
    # source stays apart from the number that tells repeated names apart.
    stem = "".join("Ch" + w if w[0].isdigit() else w.capitalize() for w in words) or "Ch"
    return _unique(("x" + stem)[:32], taken)


def _unique(name, taken):
    candidate, n = name, 1
    while candidate in taken:
        n += 1
        suffix = str(n)
        candidate = name[:32 - len(suffix)] + suffix
    taken.add(candidate)
    return candidate


class Attr:
    """What one channel definition carries in one profile."""

    __slots__ = ("name", "base", "fine", "number")

    def __init__(self, name, base, fine=False, number=1):
        self.name, self.base, self.fine, self.number = name, base, fine, number


def assign_attrs(channels, fixture):
    """Attribute of each channel definition (by order), numbered in file order."""
    channels = sorted(channels, key=lambda c: c.order)
    taken, coarse, counts, attrs, fines = set(), {}, {}, {}, []
    for channel in channels:
        fine = _is_fine(channel)
        preset = channel.preset[:-4] if fine and channel.preset else channel.preset
        base = base_of(channel, preset, fixture)
        if fine:
            fines.append((channel, base))
        elif base in ("", "x"):
            attrs[channel.order] = Attr("" if base == "" else x_name(channel.name, taken), base)
        else:
            n = counts[base] = counts.get(base, 0) + 1
            name = f"prism{n}" if base == "prism" else base if n == 1 else f"{base}{n}"
            taken.add(name)
            attrs[channel.order] = Attr(name, base, number=n)
            coarse.setdefault(base, []).append(name)
    seen = {}
    for channel, base in fines:
        n = seen[base] = seen.get(base, 0) + 1
        names = coarse.get(base, [])
        if base not in ("", "x") and n <= len(names):
            attrs[channel.order] = Attr(names[n - 1], base, fine=True)
        else:
            attrs[channel.order] = Attr(x_name(channel.name, taken), "x")
    return attrs


def fixture_kind(fixture, attrs):
    model = fixture.model.lower()
    if "blinder" in model:
        return "blinder"
    t = fixture.type
    if t.startswith("LED Bar"):
        return "bar"
    if t == "Moving Head":
        if "beam" in model:
            return "beam"
        return "spot" if any(a.base == "gobo" for a in attrs) else "wash"
    return KINDS_BY_TYPE.get(t, "other")


# ---------------------------------------------------------------- controls


def _label(channel, attr):
    if attr.base == "prism":
        return f"Prisme {attr.number}"
    if attr.base not in LABELS:
        return channel.name
    if attr.number == 1:
        return LABELS[attr.base]
    return f"{LABELS[attr.base]} {attr.number} ({channel.name})"


def _range(cap):
    return {"label": cap.text, "from": cap.low, "to": cap.high}


def _wheel(channel, attr, label):
    slots, spins, by_picture = [], [], {}
    for cap in channel.caps:
        if cap.preset == "GoboShakeMacro" and cap.picture in by_picture \
                and "shake" not in by_picture[cap.picture]:
            by_picture[cap.picture]["shake"] = [cap.low, cap.high]
        elif _one_colour(cap) or cap.picture:
            slot = {"label": cap.text, "value": (cap.low + cap.high) // 2}
            if _one_colour(cap):
                slot["hex"] = cap.colours[0].upper()
            elif cap.picture not in by_picture:
                by_picture[cap.picture] = slot
            slots.append(slot)
        else:
            spins.append(_range(cap))
    control = {"type": "wheel", "attr": attr.name, "label": label, "slots": slots}
    if spins:
        control["spins"] = spins
    return control


def control_for(channel, attr, pan_deg, tilt_deg):
    label = _label(channel, attr)
    base = attr.base
    if base in ("pan", "tilt"):
        return {"type": "fader", "attr": attr.name, "label": label, "display": "degrees",
                "degrees": (pan_deg or 540) if base == "pan" else (tilt_deg or 270)}
    if base in PERCENT_BASES:
        return {"type": "fader", "attr": attr.name, "label": label, "display": "percent"}
    if base in WHEEL_BASES:
        return _wheel(channel, attr, label)
    if base == "x":
        return {"type": "fader", "attr": attr.name, "label": label, "display": "raw",
                "presets": [_range(c) for c in channel.caps], "snap": True}
    if len(channel.caps) >= 2:
        return {"type": "modes", "attr": attr.name, "label": label,
                "modes": [_range(c) for c in channel.caps]}
    return {"type": "fader", "attr": attr.name, "label": label, "display": "percent"}


def lamp_actions(channel, attr):
    actions = []
    for cap in channel.caps:
        preset = cap.preset or ""
        if preset in ("LampOn", "LampOff") or preset.startswith("Reset"):
            action = {"type": "action", "attr": attr.name, "label": cap.text,
                      "value": (cap.low + cap.high) // 2 * 256, "ms": LAMP_HOLD_MS}
            if preset == "LampOff":
                action["tone"] = "danger"
                action["confirm"] = "Éteindre la lampe ?"
            actions.append(action)
    return actions


def default_of(channel, attr, has_dimmer):
    if channel.default is not None:
        return channel.default * 256
    if attr.base in ("pan", "tilt"):
        return 32768
    if attr.base == "strobe":
        opened = next((c for c in channel.caps if c.preset == "ShutterOpen"), None)
        return opened.low * 256 if opened else 0
    if attr.base in ("red", "green", "blue", "white") and has_dimmer:
        return 65535
    return 0


def describe(channels, attrs, pan_deg, tilt_deg):
    """The members of a profile that follow from its channels: defaults, intensity, controls,
    columns."""
    driven = [(c, attrs[c.order]) for c in sorted(channels, key=lambda c: c.order)
              if attrs[c.order].name and not attrs[c.order].fine]
    bases = {a.base for _, a in driven}
    has_dimmer = "dimmer" in bases
    defaults = {}
    for channel, attr in driven:
        value = default_of(channel, attr, has_dimmer)
        if value:
            defaults[attr.name] = value
    intensity = [a.name for _, a in driven if a.base == "dimmer"] or \
                [a.name for _, a in driven if a.base in EMITTERS]
    tabs = {}
    for channel, attr in driven:
        tabs.setdefault(TAB_OF.get(attr.base, "special"), []).append(
            control_for(channel, attr, pan_deg, tilt_deg))
    for channel, attr in driven:
        actions = lamp_actions(channel, attr)
        if actions:
            tabs.setdefault("lamp", []).extend(actions)
    controls = [{"tab": tab, "controls": tabs[tab]}
                for tab in [t for t, _ in TABS] + ["lamp"] if tab in tabs]
    columns = []
    for label, base in COLUMNS:
        if base == "color":
            if bases & COLOUR_COLUMN_BASES:
                columns.append({"attr": "color", "label": label})
        else:
            first = next((a.name for _, a in driven if a.base == base), None)
            if first:
                columns.append({"attr": first, "label": label})
    return {"defaults": defaults, "intensity": intensity, "controls": controls,
            "columns": columns}, bases


# ---------------------------------------------------------------- profiles


def slug(text):
    return re.sub(r"[^a-z0-9]+", "-", _unaccented(text).lower()).strip("-")


def _channels_word(n):
    return "1 canal" if n == 1 else f"{n} canaux"


def _profile(pid, fixture, head, kind, source, lib, modes, described, moves=True, size=True):
    """A profile's members in the schema's order; `head` holds model and, for a part, short."""
    profile = {"id": pid}
    if "short" in head:
        profile["short"] = head["short"]
    profile.update({"maker": fixture.maker, "model": head["model"], "kind": kind,
                    "source": source})
    if head.get("note"):
        profile["note"] = head["note"]
    profile.update({"lib": lib, "modes": modes, "defaultMode": modes[0]["id"],
                    "defaults": described["defaults"], "intensity": described["intensity"]})
    if moves and fixture.pan_deg:
        profile["panDeg"] = fixture.pan_deg
    if moves and fixture.tilt_deg:
        profile["tiltDeg"] = fixture.tilt_deg
    profile.update({"controls": described["controls"], "columns": described["columns"]})
    if fixture.lens:
        profile["beam3d"] = {"deg": fixture.lens}
    if size and fixture.size:
        profile["size"] = fixture.size
    return profile


def _entry(attr):
    entry = {"attr": attr.name if attr else ""}
    if attr and attr.fine:
        entry["fine"] = True
    return entry


def _parts(fixture, pid, mode_id, used, heads, attrs, kind, source, lib):
    """The parts of a mode with two heads or more, or None."""
    if len(heads) < 2:
        return None
    owner = [None] * len(used)
    for h, indices in enumerate(heads):
        for i in indices:
            if owner[i] is None:
                owner[i] = h
    groups = [[i for i in range(len(used)) if owner[i] == h] for h in range(len(heads))]
    headless = [i for i in range(len(used)) if owner[i] is None and attrs[used[i].order].name]
    if len(heads) + (1 if headless else 0) > MAX_PARTS:
        return None
    word = "Segment" if kind == "bar" else "Tête"
    layout = [(f"h{h + 1}", f"{word} {h + 1}", word,
               [_plain(round(-0.5 + h / (len(heads) - 1), 3)), 0], groups[h])
              for h in range(len(heads))]
    if headless:
        layout.append(("common", "Commun", "Commun", [0, 0], headless))
    n = len(used)
    made = []
    for part_id, name, short, at, indices in layout:
        own = {used[i].order: used[i] for i in indices}
        part_attrs = assign_attrs(own.values(), fixture)
        channels = [_entry(part_attrs[c.order] if i in indices else None)
                    for i, c in enumerate(used)]
        described, bases = describe(own.values(), part_attrs, fixture.pan_deg, fixture.tilt_deg)
        moves = bool(bases & {"pan", "tilt"})
        mode = {"id": str(n), "name": _channels_word(n), "channels": channels}
        head = {"short": f"{fixture.model} · {short}", "model": f"{fixture.model} · {name}"}
        profile = _profile(f"{pid}~{mode_id}~{part_id}", fixture, head,
                           fixture_kind(fixture, part_attrs.values()),
                           f"{source} (partie « {name} » du mode {n} canaux)", lib, [mode],
                           described, moves=moves, size=False)
        made.append((part_id, name, at, moves, profile))
    common_moves = any(part_id == "common" and moves for part_id, _, _, moves, _ in made)
    parts = []
    for part_id, name, at, moves, profile in made:
        part = {"id": part_id, "name": name, "at": at}
        if common_moves and not moves:
            part["follow"] = "common"
        part["profile"] = profile
        parts.append(part)
    return parts


def convert_fixture(fixture, pid, source, lib):
    """The profile of one fixture, and whether one of its modes has parts."""
    used = {c.order: c for _, channels, _ in fixture.modes for c in channels}
    attrs = assign_attrs(used.values(), fixture)
    kind = fixture_kind(fixture, attrs.values())
    modes, without_dimmer, with_parts = [], [], False
    for number, (name, channels, heads) in enumerate(fixture.modes, 1):
        mode_id = str(number)
        title = _channels_word(len(channels))
        mode = {"id": mode_id, "name": f"{title} · {name}" if name else title,
                "channels": [_entry(attrs[c.order]) for c in channels]}
        parts = _parts(fixture, pid, mode_id, channels, heads, attrs, kind, source, lib)
        if parts:
            mode["parts"] = parts
            with_parts = True
        if not any(attrs[c.order].base == "dimmer" and attrs[c.order].name for c in channels):
            if title not in without_dimmer:
                without_dimmer.append(title)
        modes.append(mode)
    described, bases = describe(used.values(), attrs, fixture.pan_deg, fixture.tilt_deg)
    head = {"model": fixture.model}
    if "dimmer" in bases and without_dimmer:
        head["note"] = ("Modes " if len(without_dimmer) > 1 else "Mode ") + \
            ", ".join(without_dimmer) + " sans gradateur : il ne suit pas le grand master."
    return _profile(pid, fixture, head, kind, source, lib, modes, described), with_parts


# ---------------------------------------------------------------- the library


def fixture_files(fixtures):
    """Paths below `fixtures` of its */*.qxf files, in byte order."""
    found = []
    with os.scandir(fixtures) as makers:
        for maker in makers:
            if not maker.is_dir():
                continue
            with os.scandir(maker.path) as files:
                for entry in files:
                    if entry.name.endswith(".qxf") and entry.is_file():
                        found.append(os.fsencode(maker.name) + b"/" + os.fsencode(entry.name))
    return [os.fsdecode(p) for p in sorted(found)]


def tool_sha256():
    with open(os.path.abspath(__file__), "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def origin_of(version):
    return {"package": PACKAGE, "version": version, "tool": tool_sha256()}


def _deflate_raw(data):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return packer.compress(data) + packer.flush()


def _compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":")).encode("utf-8")


def _convert_file(job):
    """One file's row and block, or the reason it is skipped. Runs in a worker process."""
    fixtures, rel, version, pid = job
    try:
        try:
            with open(os.path.join(fixtures, rel), "rb") as f:
                data = f.read(MAX_FILE_BYTES + 1)
        except OSError:
            raise Skipped(SKIP_UNREADABLE) from None
        fixture = read_fixture(data)
    except Skipped as e:
        return rel, e.reason
    pid = pid or "qlc-" + slug(fixture.maker + " " + fixture.model)
    profile, with_parts = convert_fixture(fixture, pid, f"Bibliothèque QLC+ ({PACKAGE} {version}) : {rel}",
                                          f"QLC+ ({version})")
    counts = "/".join(str(len(channels)) for _, channels, _ in fixture.modes)
    row = [pid, fixture.maker, fixture.model, profile["kind"], counts, fixture.type,
           1 if with_parts else 0]
    return rel, row, _deflate_raw(_compact(profile))


def _converted(fixtures, version, files):
    jobs = [(fixtures, rel, version, None) for rel in files]
    workers = min(8, len(os.sched_getaffinity(0)), max(1, len(jobs) // 50))
    if workers < 2:
        return map(_convert_file, jobs)
    # Each worker parses, converts and compresses whole files; only rows and blocks come back.
    pool = multiprocessing.get_context("fork").Pool(workers)
    try:
        return pool.map(_convert_file, jobs, chunksize=16)
    finally:
        pool.close()
        pool.join()


def build_library(fixtures, version, built=None):
    """The five files' contents and the counts: {name: bytes}, converted, {reason: count}."""
    items, blocks, skipped, ids, size = [], [], [], set(), 0
    for result in _converted(fixtures, version, fixture_files(fixtures)):
        if len(result) == 2:
            skipped.append(result)
            continue
        rel, row, block = result
        pid = _unique_id(row[0], ids)
        if pid != row[0]:
            # A second fixture of the same name: its profile carries the id it gets here.
            _, row, block = _convert_file((fixtures, rel, version, pid))
        pid, maker, model, kind, counts, qlc_type, with_parts = row
        items.append([pid, maker, model, kind, counts, size, len(block), qlc_type, with_parts])
        blocks.append(block)
        size += len(block)
    built = built or datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")
    index = {"built": built,
             "sources": [{"name": "QLC+", "package": PACKAGE, "version": version,
                          "licence": "Apache-2.0", "fixtures": len(items),
                          "skipped": len(skipped)}],
             "compression": "deflate-raw", "items": items}
    by_reason = {r: n for r in SKIP_REASONS if (n := sum(1 for _, why in skipped if why == r))}
    files = {
        "profiles.dat": b"".join(blocks),
        "index.json": _compact(index),
        "skipped.txt": skipped_text(skipped, by_reason).encode("utf-8"),
        "NOTICE.txt": notice_text(version, len(items)).encode("utf-8"),
        "origin.json": _compact(origin_of(version)),
    }
    return files, len(items), by_reason


def _unique_id(pid, ids):
    candidate, n = pid, 1
    while candidate in ids:
        n += 1
        candidate = f"{pid}-{n}"
    ids.add(candidate)
    return candidate


def skipped_text(skipped, by_reason):
    lines = [f"{len(skipped)} fichiers non convertis"]
    lines += [f"  {count} : {reason}" for reason, count in by_reason.items()]
    lines += [""] + [f"{rel} : {reason}" for rel, reason in skipped]
    return "\n".join(lines) + "\n"


def notice_text(version, count):
    with open(APACHE_TEXT, encoding="utf-8") as f:
        licence = f.read()
    return (
        "Bibliothèque d'appareils de Tembrin DMX\n\n"
        f"Les {count} profils de ce dossier ont été convertis (modifiés) automatiquement depuis "
        f"les définitions d'appareils de Q Light Controller Plus, paquet Debian {PACKAGE} "
        f"{version} (https://www.qlcplus.org/), copyright de leurs auteurs et de Massimo "
        "Callegari, sous licence Apache 2.0. La conversion a changé leur format, les noms des "
        "canaux et leurs libellés ; les fichiers d'origine sont dans /usr/share/qlcplus/fixtures.\n\n"
        "The fixture profiles in this folder were converted (modified) from the fixture "
        f"definitions of Q Light Controller Plus, Debian package {PACKAGE} {version}, licensed "
        "under the Apache License, Version 2.0, whose text follows.\n\n" + licence)


def write_library(out, files):
    """Writes the files beside their place in `out`, then renames each into place; origin.json
    comes last, so an interrupted conversion is done again."""
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix=".conversion-", dir=out)
    try:
        for name in OUTPUT_FILES:
            with open(os.path.join(work, name), "wb") as f:
                f.write(files[name])
        for name in OUTPUT_FILES:
            os.replace(os.path.join(work, name), os.path.join(out, name))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def convert(fixtures, out, version, built=None):
    files, count, by_reason = build_library(fixtures, version, built)
    write_library(out, files)
    return count, by_reason


def state_of(out, version):
    """"missing", "stale", "current" or "by hand" (an index without origin.json)."""
    if not os.path.exists(os.path.join(out, "index.json")):
        return "missing"
    try:
        with open(os.path.join(out, "origin.json"), encoding="utf-8") as f:
            origin = json.load(f)
    except FileNotFoundError:
        return "by hand"
    except (OSError, ValueError):
        return "stale"
    return "current" if origin == origin_of(version) else "stale"


def update(fixtures, out, version, say):
    """Converts into `out` when its index is missing or its origin differs; True when it did."""
    state = state_of(out, version)
    if state == "by hand":
        say(f"{out} holds an index without origin.json (prepared by hand): left alone")
        return False
    if state == "current":
        say(f"{out} is up to date ({PACKAGE} {version})")
        return False
    count, by_reason = convert(fixtures, out, version)
    skipped = ", ".join(f"{n} {reason}" for reason, n in by_reason.items()) or "none"
    say(f"converted {count} fixtures from {PACKAGE} {version} into {out}; skipped: {skipped}")
    return True


# ---------------------------------------------------------------- set-up


def data_folder(env):
    """The console's data folder, by the same rule as the core; None without a home folder."""
    xdg = env.get("XDG_DATA_HOME", "")
    if xdg.startswith("/"):
        return os.path.join(xdg, APP_ID)
    home = env.get("HOME", "")
    if not home:
        try:
            home = pwd.getpwuid(os.getuid()).pw_dir
        except KeyError:
            home = ""
    return os.path.join(home, ".local", "share", APP_ID) if home else None


def package_version():
    try:
        done = subprocess.run(["dpkg-query", "-W", "-f=${Status}\t${Version}", PACKAGE],
                              capture_output=True, text=True, check=False)
    except OSError:
        return None
    status, _, version = done.stdout.partition("\t")
    return version if done.returncode == 0 and status.endswith(" installed") and version else None


def setup(env, fixtures, say):
    """The set-up's library step; never fails: without a library the console still runs."""
    target = env.get("TEMBRIN_LIBRARY")
    if target == "":
        say("TEMBRIN_LIBRARY is set but empty: the console reads index.json and profiles.dat "
            "from its current folder; nothing converted")
        return
    if target is None:
        data = data_folder(env)
        if data is None:
            say("no home folder, so no data folder: going on without a fixture library")
            return
        target = os.path.join(data, "library")
    version = package_version()
    if version is None:
        say(f"{PACKAGE} is not installed: going on without a fixture library")
        return
    if not os.path.isdir(fixtures):
        say(f"{fixtures} is missing: going on without a fixture library")
        return
    try:
        update(fixtures, target, version, say)
    except OSError as e:
        say(f"cannot convert into {target} ({e.filename or target}: {e.strerror}): going on "
            "without a fixture library")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("action", choices=("convert", "update", "setup"))
    parser.add_argument("out", nargs="?")
    parser.add_argument("--fixtures", default=FIXTURES)
    parser.add_argument("--version", help=f"the version of {PACKAGE} (default: dpkg's)")
    args = parser.parse_args(argv)

    def say(text):
        print(f"setup: fixture library: {text}" if args.action == "setup" else text, flush=True)

    if args.action == "setup":
        setup(os.environ, args.fixtures, say)
        return 0
    if not args.out:
        parser.error("OUT is required")
    version = args.version or package_version()
    if version is None:
        parser.error(f"{PACKAGE} is not installed; give --version")
    if args.action == "update":
        update(args.fixtures, args.out, version, say)
    else:
        count, by_reason = convert(args.fixtures, args.out, version)
        say(f"converted {count} fixtures; skipped {sum(by_reason.values())}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
