// The sky view's pure rules: beam triangles, effect marks, bars, selection and context ids, drags.
import { describe, expect, it } from "vitest";
import { aimModel } from "../src/aim/aim";
import { skyBeam, skyEffect } from "../src/look/skyBeam";
import { registerProfiles } from "../src/profiles/registry";
import type { FixtureProfile } from "../src/profiles/types";
import { expandFixtures } from "../src/show/fixtures";
import type { ExpandedFixture, ShowDocument } from "../src/show/types";
import {
  bandSelection,
  contextIds,
  countText,
  dragPreview,
  evenFixtures,
  masterLevel,
  menuFixtureIds,
  oddFixtures,
  pressBar,
  pressFixture,
  skyScene,
} from "../src/sky/skyModel";
import { demoBar } from "./support/samples";

const r = (label: string, from: number, to = from) => ({ label, from, to });
const room = { w: 10, d: 10, items: [] };

function small(id: string, kind: string, channels: string[], controls: FixtureProfile["controls"], intensity: string[] = []): FixtureProfile {
  return {
    id,
    maker: "T",
    model: id,
    kind,
    source: "",
    modes: [{ id: "m", name: "m", channels: channels.map((attr) => ({ attr })) }],
    defaultMode: "m",
    defaults: {},
    intensity,
    controls,
    columns: [],
  };
}

const lateStrobe = small("t-par-late-strobe", "par", ["dimmer", "strobe"], [
  { tab: "intensity", controls: [{ type: "modes", attr: "strobe", label: "S", modes: [r("Strobe", 11, 255)] }] },
], ["dimmer"]);
const closedPar = small("t-par-closed", "par", ["dimmer", "strobe"], [
  { tab: "intensity", controls: [{ type: "modes", attr: "strobe", label: "S", modes: [r("Ouvert", 0, 9), r("Fermé", 10, 20), r("Strobe", 21, 255)] }] },
], ["dimmer"]);
const noStrobe = small("t-par-plain", "par", ["dimmer"], [], ["dimmer"]);
const fog = small("t-fog", "fog", ["fog"], [{ tab: "fog", controls: [{ type: "fader", attr: "fog", label: "F" }] }]);
const strobe = small("t-strobe", "strobe", ["dimmer"], [], ["dimmer"]);
const laser = small("t-laser", "laser", [], []);
registerProfiles([lateStrobe, closedPar, noStrobe, fog, strobe, laser, demoBar]);

function fixture(id: number, profile: string, mode = "m", extra: Partial<ExpandedFixture> = {}): ExpandedFixture {
  return { id, name: `F${id}`, profile, mode, universe: 1, address: 1, x: 0.5, y: 0.5, ...extra };
}

const lit = (id: number, attrs: Record<string, number>) => Object.fromEntries(Object.entries(attrs).map(([a, v]) => [`${id}.${a}`, v]));

describe("skyBeam", () => {
  it("draws a 40-unit triangle along the face without an aiming model", () => {
    const beam = skyBeam(fixture(1, noStrobe.id), lit(1, { dimmer: 65535 }), 0.5, undefined, room)!;
    expect(beam.points).toEqual([
      [500, 500],
      [496, 540],
      [504, 540],
    ]);
    expect(beam.opacity).toBeCloseTo(0.45);
    const back = skyBeam(fixture(1, noStrobe.id, "m", { mount: { face: "right" } }), lit(1, { dimmer: 65535 }), 1, undefined, room)!;
    expect(back.points[1]![0]).toBeCloseTo(540);
    expect(back.points[1]![1]).toBeCloseTo(504);
  });

  it.each([
    ["a strobe range from 11 at 0..3", lateStrobe.id, { dimmer: 65535, strobe: 3 * 256 }, false],
    ["a strobe range from 11 inside it", lateStrobe.id, { dimmer: 65535, strobe: 30 * 256 }, true],
    ["an open range at 0", "shehds-spot-30w-rgb", { dimmer: 65535, strobe: 0 }, true],
    ["a closed range above 3", closedPar.id, { dimmer: 65535, strobe: 15 * 256 }, false],
    ["the beam's default, no range, a closed one exists", "shehds-beam-350-17r", { dimmer: 65535, strobe: 0 }, false],
    ["no strobe channel", noStrobe.id, { dimmer: 65535 }, true],
    ["barely lit", noStrobe.id, { dimmer: 600 }, false],
  ])("%s", (_, profile, values, drawn) => {
    const mode = profile === "shehds-spot-30w-rgb" ? "7" : profile === "shehds-beam-350-17r" ? "16" : "m";
    expect(skyBeam(fixture(1, profile, mode), lit(1, values), 1, undefined, room) !== null).toBe(drawn);
  });

  it("aims moving heads at the floor, or along the pan when tilted beyond 84°", () => {
    const head = fixture(1, "shehds-beam-350-17r", "16", { mount: { hang: "down", z: 5 } });
    const model = aimModel(head, undefined, room)!;
    const tiltFor = (alpha: number) => (alpha / 270 + 0.5) * 65535;
    const values = (alpha: number) => lit(1, { dimmer: 65535, strobe: 255 * 256, pan: 32767.5, tilt: tiltFor(alpha) });
    const floor = skyBeam(head, values(45), 1, model, room)!;
    const mid = (b: typeof floor): [number, number] => [(b.points[1]![0] + b.points[2]![0]) / 2, (b.points[1]![1] + b.points[2]![1]) / 2];
    expect(mid(floor)[0]).toBeCloseTo(500, 3);
    expect(mid(floor)[1]).toBeCloseTo(1000, 3);
    const level = skyBeam(head, values(90), 1, model, room)!;
    expect(mid(level)[1] - 500).toBeCloseTo(560, 3);
    expect(skyBeam(head, values(90), 0, model, room)).toBeNull();
  });
});

describe("skyEffect", () => {
  it("keeps fog in blackout and removes every other light", () => {
    const smoke = skyEffect(fixture(1, fog.id), lit(1, { fog: 65535 }), 0, 0, room)!;
    expect(smoke.kind).toBe("fog");
    expect(skyEffect(fixture(1, fog.id), lit(1, { fog: 1000 }), 1, 0, room)).toBeNull();
    expect(skyEffect(fixture(2, strobe.id), lit(2, { dimmer: 65535 }), 0, 0, room)).toBeNull();
    expect(skyEffect(fixture(3, laser.id), {}, 0, 0, room)).toBeNull();
  });

  it("draws a strobe's disc and a laser's rays in red and green", () => {
    expect(skyEffect(fixture(2, strobe.id), lit(2, { dimmer: 65535 }), 1, 0, room)).toMatchObject({ kind: "flash", r: 36, fill: "#FFFFFF", opacity: 0.8 });
    const rays = skyEffect(fixture(3, laser.id), {}, 1, 0, room)!;
    if (rays.kind !== "rays") throw new Error(rays.kind);
    expect(rays.lines).toHaveLength(6 + ((7 * 40 + 3) % 11));
    expect(rays.lines.slice(0, 2).map((l) => l.stroke)).toEqual(["#FF1A1A", "#19FF4A"]);
    expect(Math.hypot(rays.lines[0]!.x2 - 500, rays.lines[0]!.y2 - 500)).toBeCloseTo(150);
  });

  it("scales by the master level, 0 in blackout", () => {
    expect(masterLevel(0.7, false)).toBe(0.7);
    expect(masterLevel(0.7, true)).toBe(0);
  });
});

const barShow: ShowDocument = {
  version: 1,
  name: "Essai",
  plan: { w: 10, d: 10, items: [] },
  profiles: [demoBar],
  zones: [{ id: 1, name: "Piste", color: "#00B4FF", x: 0.5, y: 0.5, fixtures: [7] }],
  fixtures: [
    { id: 1, name: "A", profile: noStrobe.id, mode: "m", universe: 1, address: 1, x: 0.1, y: 0.1 },
    { id: 7, name: "Barre", profile: "demo-bar", mode: "8", universe: 2, address: 100, x: 0.5, y: 0.4 },
    { id: 2, name: "B", profile: noStrobe.id, mode: "m", universe: 1, address: 5, x: 0.9, y: 0.9 },
  ],
};

describe("bars and selection", () => {
  const parts = expandFixtures(barShow)
    .filter((f) => f.parent === 7)
    .map((f) => f.id);

  it("draws a bar per multi-part fixture, outlined when all its parts are selected", () => {
    const scene = skyScene(barShow, {}, parts, 1, 0);
    expect(scene.bars).toHaveLength(1);
    expect(scene.bars[0]).toMatchObject({ id: 7, x: 500, y: 400, length: 1.2 * 100 + 18, selected: true, zone: { name: "Piste", colour: "#00B4FF" } });
    expect(skyScene(barShow, {}, parts.slice(1), 1, 0).bars[0]!.selected).toBe(false);
    expect(scene.fixtures.filter((f) => f.part).every((f) => f.zone?.name === "Piste")).toBe(true);
    // Moved with its first part while dragged.
    const first = expandFixtures(barShow).find((f) => f.id === parts[0])!;
    const moved = skyScene(barShow, {}, [], 1, 0, new Map([[parts[0]!, { x: first.x + 0.1, y: first.y }]]));
    expect(moved.bars[0]!.x).toBeCloseTo(600);
  });

  it("presses: additive toggles, a plain press keeps a selection it is part of", () => {
    expect(pressFixture([1, 2], 2, true)).toEqual([1]);
    expect(pressFixture([1], 2, true)).toEqual([1, 2]);
    expect(pressFixture([1, 2], 2, false)).toEqual([1, 2]);
    expect(pressFixture([1], 2, false)).toEqual([2]);
    expect(pressBar([1], parts, false)).toEqual(parts);
    expect(pressBar([1], parts, true)).toEqual([1, ...parts]);
    expect(pressBar([1, ...parts], parts, false)).toEqual([1, ...parts]);
  });

  it("selects with a band, a part bringing all its fixture's parts", () => {
    const scene = skyScene(barShow, {}, [], 1, 0);
    const expanded = expandFixtures(barShow);
    const one = scene.fixtures.find((f) => f.id === parts[1])!;
    const band = { x0: one.x - 2, y0: one.y - 2, x1: one.x + 2, y1: one.y + 2 };
    expect(bandSelection(scene.fixtures, expanded, band, [1], false).sort()).toEqual([...parts].sort());
    expect(bandSelection(scene.fixtures, expanded, band, [1], true)).toEqual([1, ...parts]);
    expect(bandSelection(scene.fixtures, expanded, { x0: 0, y0: 0, x1: 200, y1: 200 }, [2], false)).toEqual([1]);
  });

  it("gives the context menu the clicked ids, or the selection holding them all, as fixture records", () => {
    expect(contextIds([2], [1, 2])).toEqual([1, 2]);
    expect(contextIds([2], [1])).toEqual([2]);
    expect(contextIds(parts, [1, ...parts])).toEqual([1, ...parts]);
    expect(menuFixtureIds([1, ...parts])).toEqual([1, 7]);
  });

  it("picks even and odd positions and counts", () => {
    const five = [1, 2, 3, 4, 5].map((id) => ({ id }));
    expect(evenFixtures(five)).toEqual([2, 4]);
    expect(oddFixtures(five)).toEqual([1, 3, 5]);
    expect(countText(1, 0)).toBe("1 appareil");
    expect(countText(3, 1)).toBe("3 appareils · 1 sélectionné");
    expect(countText(3, 2)).toBe("3 appareils · 2 sélectionnés");
  });

  it("moves dragged fixtures by fractions kept inside the room", () => {
    const starts = new Map([
      [1, { x: 0.1, y: 0.1 }],
      [2, { x: 0.9, y: 0.5 }],
    ]);
    const moved = dragPreview(starts, 100, -200, 500);
    expect(moved.get(1)).toEqual({ x: expect.closeTo(0.2) as number, y: 0.02 });
    expect(moved.get(2)).toEqual({ x: 0.98, y: expect.closeTo(0.1) as number });
  });
});
