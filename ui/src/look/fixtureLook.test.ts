import { describe, expect, it } from "vitest";
import { findProfile } from "../profiles/registry";
import type { FixtureProfile } from "../profiles/types";
import { colourWords, computeFixtureLook, controlRangeAt, controlSpeed, fixtureIntensity, hash01, offLabel, shutterFactor } from "./fixtureLook";

const r = (label: string, from: number, to = from) => ({ label, from, to });

function profile(kind: string, channels: string[], controls: FixtureProfile["controls"], extra: Partial<FixtureProfile> = {}): FixtureProfile {
  return {
    id: `t-${kind}`,
    maker: "T",
    model: kind,
    kind,
    source: "",
    modes: [{ id: "m", name: "m", channels: channels.map((attr) => ({ attr })) }],
    defaultMode: "m",
    defaults: {},
    intensity: [],
    controls,
    columns: [],
    ...extra,
  };
}

const fx = (id = 1, mode = "m") => ({ id, mode });
const v = (id: number, attrs: Record<string, number>) =>
  Object.fromEntries(Object.entries(attrs).map(([a, x]) => [`${id}.${a}`, x]));

const beam = findProfile("shehds-beam-350-17r")!;
const bee = findProfile("mini740-pixel-bee")!;
const spot = findProfile("shehds-spot-30w-rgb")!;
const rgbwa = findProfile("projecteur-rgbwa-uv-10")!;
const nano = findProfile("starway-nanokolor")!;

describe("hash01", () => {
  // Computed with Python's arbitrary-precision integers, reduced modulo 2^32 at each step.
  it.each([
    [0, 0.5733975800685585],
    [1, 0.21433574031107128],
    [2, 0.7041337329428643],
    [7919, 0.6322974858339876],
    [104729, 0.3497587444726378],
    [-1, 0.23203579569235444],
    [4294967301, 0.9277629151474684],
    [123456789, 0.7164693470112979],
    [4422375, 0.32906659808941185],
  ])("hash01(%d)", (n, expected) => {
    expect(hash01(n)).toBe(expected);
  });
});

describe("label words", () => {
  it.each([
    ["Rouge + Vert", ["#FF1A1A", "#19FF4A"]],
    ["Bleu ciel / Blanc", ["#2A4BFF", "#FFFFFF"]],
    ["rouge et jaune", ["#FF1A1A", "#FFE600"]],
    ["Rose-UV", ["#FF2AD0", "#7A2BFF"]],
    ["Motif 3", []],
  ])("colourWords(%s)", (label, expected) => {
    expect(colourWords(label)).toEqual(expected);
  });

  it.each([
    ["Laser éteint", true],
    ["Off", true],
    ["Sans fumée", true],
    ["Fermé (0)", true],
    ["Arrêt", true],
    ["offset", false],
    ["Noire", false],
    ["Noiré", false],
    ["sans_x", false],
    ["Ouvert", false],
  ])("offLabel(%s)", (label, expected) => {
    expect(offLabel(label)).toBe(expected);
  });
});

describe("controlRangeAt", () => {
  const p = profile("par", ["strobe"], [
    {
      tab: "intensity",
      controls: [{ type: "modes", attr: "strobe", label: "S", modes: [r("Ouvert", 255), r("Fermé", 1), r("Large", 0, 255), r("Strobe", 4, 103)] }],
    },
  ]);
  it("prefers a proper range, then a single value holding it, then the nearest single value", () => {
    expect(controlRangeAt(p, "strobe", 255)!.label).toBe("Large");
    const q = profile("par", ["strobe"], [{ tab: "intensity", controls: [{ type: "modes", attr: "strobe", label: "S", modes: [r("A", 10), r("B", 20), r("C", 30, 40)] }] }]);
    expect(controlRangeAt(q, "strobe", 10)!.label).toBe("A");
    expect(controlRangeAt(q, "strobe", 14)!.label).toBe("A");
    expect(controlRangeAt(q, "strobe", 15)!.label).toBe("A");
    expect(controlRangeAt(q, "strobe", 50)!.label).toBe("B");
  });
  it("finds wheel slots exactly or by the nearest value", () => {
    expect(controlRangeAt(beam, "color", 12)!.label).toBe("Rouge");
    expect(controlRangeAt(beam, "color", 15)!.label).toBe("Rouge");
  });
});

describe("shutter and flashes", () => {
  it("follows the labels of the beam's shutter", () => {
    const at = (dmx: number, t: number) => shutterFactor(beam, dmx, t, 3);
    expect(at(255, 0.37)).toBe(1);
    expect(at(1, 0.37)).toBe(0);
    expect(at(0, 0.37)).toBe(0); // no range holds it, ≤ 3 and a "Fermé" range exists
    // Impulsions at the bottom of its range: once a second, decaying.
    expect(at(108, 0)).toBeCloseTo(1);
    expect(at(108, 0.5)).toBeCloseTo(Math.exp(-3));
    expect(at(108, 1)).toBeCloseTo(1);
    // Regular flashes at the bottom of "Strobe": 1 Hz, open 22 % of the time.
    expect(at(4, 0.1)).toBe(1);
    expect(at(4, 0.5)).toBe(0);
  });

  it("fires random flashes in about 45 % of half-second slots, the same for the same id", () => {
    const slow = findProfile("mini740-pixel-bee")!;
    const fired = (id: number) => Array.from({ length: 400 }, (_, p) => shutterFactor(slow, 213, p / 2 + 0.01, id) > 0);
    const share = fired(5).filter(Boolean).length / 400;
    expect(share).toBeGreaterThan(0.35);
    expect(share).toBeLessThan(0.55);
    expect(fired(5)).toEqual(fired(5));
    expect(fired(6)).not.toEqual(fired(5));
  });

  it("reads controlSpeed from faders and labelled ranges", () => {
    const p = profile("effect", ["fxRot", "spin"], [
      {
        tab: "effects",
        controls: [
          { type: "modes", attr: "fxRot", label: "R", modes: [r("Arrêt", 0, 9), r("Rotation ↺", 10, 100), r("Gauche", 101, 200)] },
          { type: "fader", attr: "spin", label: "S" },
        ],
      },
    ]);
    expect(controlSpeed(p, "fxRot", fx(), v(1, { fxRot: 5 * 256 }))).toBe(0);
    expect(controlSpeed(p, "fxRot", fx(), v(1, { fxRot: 10 * 256 }))).toBeCloseTo(-0.4);
    expect(controlSpeed(p, "spin", fx(), v(1, { spin: 2 * 256 }))).toBe(0);
    expect(controlSpeed(p, "spin", fx(), v(1, { spin: 255 * 256 }))).toBeCloseTo(4.3);
    expect(controlSpeed(p, "none", fx(), {})).toBe(0.6);
  });
});

describe("fixtureIntensity", () => {
  it("takes the dimmers first, else the largest intensity attribute, else a default", () => {
    const p = profile("par", ["dimmer", "dimmer2", "red"], [], { intensity: ["dimmer", "dimmer2", "red"] });
    expect(fixtureIntensity(p, fx(), v(1, { dimmer: 0, dimmer2: 32768, red: 65535 }))).toBeCloseTo(0.5);
    const q = profile("par", ["red", "green"], [], { intensity: ["red", "green"] });
    expect(fixtureIntensity(q, fx(), v(1, { red: 100, green: 65535 }))).toBe(1);
    const head = profile("spot", ["pan", "tilt"], []);
    expect(fixtureIntensity(head, fx(), {})).toBe(1);
    expect(fixtureIntensity(head, { id: 2, mode: "m", parent: 1 }, {})).toBe(0);
  });
});

const laser = profile("laser", ["laserMode", "laserColor", "laserPattern"], [
  {
    tab: "laser",
    controls: [
      { type: "modes", attr: "laserMode", label: "M", modes: [r("Off", 0, 9), r("DMX", 10, 255)] },
      { type: "modes", attr: "laserColor", label: "C", modes: [r("Laser éteint", 0, 9), r("Rouge + Vert", 10, 99), r("Motif", 100, 255)] },
      { type: "fader", attr: "laserPattern", label: "P", display: "raw" },
    ],
  },
]);
const plainLaser = profile("laser", ["laserPattern"], []);
const rays = profile("effect", ["dimmer", "color", "fxRot"], [
  {
    tab: "effects",
    controls: [
      { type: "modes", attr: "color", label: "C", modes: [r("Sans", 0, 9), r("Rouge / Bleu", 10, 255)] },
      { type: "modes", attr: "fxRot", label: "R", modes: [r("Arrêt", 0, 9), r("Rotation", 10, 255)] },
    ],
  },
], { intensity: ["dimmer"], beam3d: { deg: 12, rays: 8 } });
const strobe = profile("strobe", ["dimmer", "strobeRate"], [], { intensity: ["dimmer"] });
const fog = profile("fog", ["fog"], [{ tab: "fog", controls: [{ type: "modes", attr: "fog", label: "F", modes: [r("Sans fumée", 0, 9), r("Fumée", 10, 255), r("Plein", 255)] }] }]);

describe("computeFixtureLook", () => {
  const full = { dimmer: 65535, strobe: 255 * 256 };
  it.each<[string, FixtureProfile, string, Record<string, number>, number, Record<string, unknown>]>([
    ["beam open, frost in", beam, "16", { ...full, frost: 200 * 256 }, 0.3, { level: 1, deg: 16.5, soft: 1, blur: 2 }],
    ["beam closed", beam, "16", { dimmer: 65535, strobe: 256 }, 0.3, { level: 0 }],
    ["beam gobo 3 and prism 1", beam, "16", { ...full, gobo: 17 * 256, prism1: 200 * 256 }, 0, { gobo: 3, fan: [{ count: 8, spread: 4, rot: 0, center: false }] }],
    ["beam gobo shake", beam, "16", { ...full, gobo: 193 * 256 }, 0.125, { gobo: 1, goboRot: Math.sin(2 * Math.PI * 0.125 * 6) * 0.35 }],
    ["beam rainbow", beam, "16", { ...full, rainbow: 200 * 256 }, 2, { hue: 0.36 }],
    ["pixel bee zoomed, multipoint angle", bee, "23", { ...full, zoom: 65535, zoomRot: 127 * 256 }, 0, { deg: 5, fan: [{ count: 6, spread: 44, rot: 0, center: true }] }],
    ["spot par open at 0", spot, "7", { dimmer: 32768 }, 0, { level: 32768 / 65535, deg: 25, soft: 0, panel: 0 }],
    ["rgbwa par", rgbwa, "10", { dimmer: 65535 }, 0, { level: 1, deg: 40 }],
    ["nanokolor without strobe", nano, "9", { dimmer: 65535 }, 0, { level: 1, deg: 25 }],
    ["unknown mode loses its channels", nano, "zz", { dimmer: 65535 }, 0, { level: 1 }],
  ])("%s", (_, p, mode, values, t, expected) => {
    const look = computeFixtureLook(p, fx(1, mode), v(1, values), t);
    for (const [key, want] of Object.entries(expected)) {
      if (typeof want === "number") expect(look[key as keyof typeof look], key).toBeCloseTo(want, 6);
      else expect(look[key as keyof typeof look], key).toEqual(want);
    }
  });

  it("draws lasers: red and green without a colour channel, nothing when the colour says off", () => {
    const plain = computeFixtureLook(plainLaser, fx(), {}, 0);
    expect(plain.level).toBe(1);
    expect(plain.fan).toEqual([{ count: 6 + ((7 * 0 + 3) % 11), spread: 14, rot: 0, center: false }]);
    expect(plain.colors!.slice(0, 3)).toEqual(["#FF1A1A", "#19FF4A", "#FF1A1A"]);
    expect(plain.dir).toEqual([0, 0]);
    expect(computeFixtureLook(laser, fx(), v(1, { laserMode: 100 * 256, laserColor: 0 }), 0).level).toBe(0);
    expect(computeFixtureLook(laser, fx(), v(1, { laserMode: 0, laserColor: 50 * 256 }), 0).level).toBe(0);
    const pattern = computeFixtureLook(laser, fx(), v(1, { laserMode: 100 * 256, laserColor: 50 * 256, laserPattern: 40 * 256 }), 0);
    expect(pattern.fan[0]!.count).toBe(6 + ((7 * 40 + 3) % 11));
    expect(pattern.colors!.slice(0, 2)).toEqual(["#FF1A1A", "#19FF4A"]);
    // A colour label without colour words: the row of the table at (dmx >> 5) mod 8.
    expect(computeFixtureLook(laser, fx(), v(1, { laserMode: 100 * 256, laserColor: 130 * 256 }), 0).colors![0]).toBe("#00E5FF");
  });

  it("draws ray effects with two facets and the colours of their label", () => {
    const look = computeFixtureLook(rays, fx(), v(1, { dimmer: 65535, color: 20 * 256, fxRot: 0 }), 1);
    expect(look).toMatchObject({ level: 1, deg: 3.5, blur: 1 });
    expect(look.fan).toEqual([
      { count: 8, spread: 26, rot: 0, center: false },
      { count: 4, spread: 12, rot: -0, center: false },
    ]);
    expect(look.colors!.slice(0, 3)).toEqual(["#FF1A1A", "#2A4BFF", "#FF1A1A"]);
    expect(computeFixtureLook(rays, fx(), v(1, { dimmer: 65535, color: 0 }), 1).level).toBe(0);
  });

  it("flashes strobes by rate and lights their panel", () => {
    const at = (t: number) => computeFixtureLook(strobe, fx(), v(1, { dimmer: 65535, strobeRate: 0 }), t);
    // 0.5 flashes a second, duty max(0.05, 0.18 × (0.5 / 6 + 0.5)) = 0.105.
    expect(at(0.1)).toMatchObject({ level: 1, panel: 1, soft: 1, blur: 2 });
    expect(at(1).level).toBe(0);
  });

  it("reads fog output from its ranges, and a fog machine gives no light", () => {
    const out = (dmx: number) => computeFixtureLook(fog, fx(), v(1, { fog: dmx * 256 }), 0);
    expect(out(5).fog).toBe(0);
    expect(out(10).fog).toBeCloseTo(0.25);
    expect(out(255).fog).toBe(1);
    expect(out(255).level).toBe(0);
  });

  it("is pure and draws nothing for an unknown profile", () => {
    const values = v(1, { ...full, gobo: 200 * 256, prism1: 255 * 256 });
    expect(computeFixtureLook(beam, fx(), values, 1.25)).toEqual(computeFixtureLook(beam, fx(), values, 1.25));
    expect(computeFixtureLook(undefined, fx(), values, 0).level).toBe(0);
  });
});
