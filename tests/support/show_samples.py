"""Show documents and the compiled tables "set_show" takes: channels, fixtures, cues, no aiming."""

NO_AIM = {"fixtures": [], "points": []}


def ch(attr, intensity=False, fade=False, default=0, fine=False):
    return {"attr": attr, "intensity": intensity, "fade": fade, "default": default, "fine": fine}


def par(fid, universe=0, address=0):
    return {"id": fid, "universe": universe, "address": address,
            "channels": [ch("dimmer", True), ch("color", fade=True), ch("pan", fade=True),
                         ch("tilt", fade=True)]}


def cue(values, fade=0, effects=()):
    return {"values": [{"fixture": f, "attr": a, "value": v} for f, a, v in values],
            "fade": fade, "effects": list(effects)}


def show(fixtures=1, scenes=0, **extra):
    doc = {"version": 1, "fixtures": [{"id": i + 1, "name": f"Lyre {i + 1}"} for i in range(fixtures)],
           "scenes": [{"name": f"S{i}"} for i in range(scenes)]}
    doc.update(extra)
    return doc
