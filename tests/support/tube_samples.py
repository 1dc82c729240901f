"""LED tube configurations, a still look and the preview it gives, and the preview's pixels."""


def generator(**changes):
    g = {"count": 26, "led": 120, "order": "leftToRight", "dir": "up", "extraCount": 0,
         "extraLed": 120, "extraDir": "up", "addressing": "continuous", "universe": 0, "address": 1}
    g.update(changes)
    return g


def tube(name, pos, led=120, universe=0, address=1, zone="matrix", direction="up"):
    return {"name": name, "zone": zone, "pos": pos, "led": led, "dir": direction,
            "universe": universe, "address": address}


def config_with(tubes, **changes):
    c = {"nodeId": "tubes", "brightness": 1.0, "colorOrder": "RGB", "gamma": 1.0,
         "pxPerUniverse": 170, "generator": generator(), "tubes": tubes}
    c.update(changes)
    return c


def leds(frame):
    return [tuple(frame[i:i + 3]) for i in range(0, len(frame), 3)]


# Valid and different from the default in every member.
TUBES_CONFIG = config_with(
    [tube("Tube 1", 1, led=4), tube("À part « 1 »", 1, led=4, address=13, zone="apart",
                                     direction="down")],
    brightness=0.8, colorOrder="GRB", gamma=2.2, generator=generator(count=1, led=4))

# Two four-LED tubes, the second wired downwards, under a still red-to-blue gradient.
TWO_TUBES = [tube("A", 1, led=4), tube("B", 2, led=4, address=13, direction="down")]
STILL_GRADIENT = {"pattern": "gradient", "colors": [[255, 0, 0], [0, 0, 255]], "motion": "still",
                  "beats": 4, "size": 0.5, "dir": "up", "level": 1}
_UP = [(223, 0, 32), (159, 0, 96), (96, 0, 159), (32, 0, 223)]
STILL_GRADIENT_PREVIEW = _UP + _UP[::-1]
