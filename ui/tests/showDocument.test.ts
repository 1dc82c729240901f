// Validity, migration of older documents, multi-part expansion, patch checks and colour mixing.
import { describe, expect, it } from "vitest";
import { findProfile } from "../src/profiles/registry";
import { colourValues } from "../src/show/colour";
import { isShowDocument, migrateShow } from "../src/show/document";
import { effectColourList } from "../src/show/effects";
import {
  autoUsePresetOf,
  channelSpan,
  expandFixtures,
  firstFreeAddress,
  followedPartOf,
  normaliseAutoUse,
  patchProblems,
} from "../src/show/fixtures";
import { ownerId } from "../src/show/ids";
import type { FixtureRecord, ShowDocument } from "../src/show/types";
import { demoBar } from "./support/samples";

const fixture = (id: number, mode: string, address: number, extra: Partial<FixtureRecord> = {}): FixtureRecord => ({
  id,
  name: `F${id}`,
  profile: "starway-nanokolor",
  mode,
  universe: 1,
  address,
  x: 0.5,
  y: 0.5,
  ...extra,
});

describe("validity", () => {
  it.each([
    [{ version: 1, fixtures: [] }, true],
    [{ version: "1", fixtures: [] }, false],
    [{ version: 1.0, fixtures: {} }, false],
    [{ version: 2, fixtures: [] }, false],
    [[1], false],
    [null, false],
  ])("%j is a show: %s", (doc, ok) => {
    expect(isShowDocument(doc)).toBe(ok);
  });
});

describe("migration of an older document", () => {
  const old = {
    version: 1,
    name: "Ancien",
    fixtures: [
      { id: 1, name: "Lyre scène", profile: "shehds-beam-350-17r", mode: "16", universe: 1, address: 1, x: 0.18, y: 0.2 },
      { id: 2, name: "Lyre milieu", profile: "shehds-beam-350-17r", mode: "16", universe: 1, address: 17, x: 0.4, y: 1.6 / 9 },
      { id: 3, name: "Par scène", profile: "starway-nanokolor", mode: "4", universe: 1, address: 40, x: 0.3, y: 0.2 },
      { id: 4, name: "Lyre au sol", profile: "shehds-beam-350-17r", mode: "16", universe: 1, address: 60, x: 0.3, y: 0.2, mount: { on: 0 } },
    ],
    scenes: [{ id: 4, name: "Existante", fade: 1, values: {}, effects: [] }],
    executors: [
      { id: 1, name: "Ancien", priority: 2, live: "color", cues: [{ name: "Rouge", fade: 2, values: { "3.red": 65535 } }, 4, {}] },
      { id: 2, name: "Sans objets", named: true, cues: [4] },
    ],
  } as unknown as ShowDocument;

  it("turns inline cues into new scenes after the largest id, keeping every other executor key", () => {
    const show = migrateShow(old);
    expect(show.scenes).toEqual([
      { id: 4, name: "Existante", fade: 1, values: {}, effects: [] },
      { id: 5, name: "Rouge", fade: 2, values: { "3.red": 65535 }, effects: [] },
      { id: 6, name: "Scène 3", fade: 0, values: {}, effects: [] },
    ]);
    expect(show.executors).toEqual([
      { id: 1, name: "Ancien", priority: 2, live: "color", cues: [5, 4, 6] },
      { id: 2, name: "Sans objets", named: true, cues: [4] },
    ]);
    expect(old.scenes).toHaveLength(1);
  });

  it("adds the default plan and moves moving heads standing on the stage onto the truss, within its length", () => {
    const show = migrateShow(old);
    expect(show.plan).toMatchObject({ w: 15, d: 9 });
    const [a, b, c, d] = show.fixtures as [FixtureRecord, FixtureRecord, FixtureRecord, FixtureRecord];
    expect(a.x * 15).toBeCloseTo(2.7, 9);
    expect(b.x * 15).toBeCloseTo(6, 9);
    expect([a.y * 9, b.y * 9]).toEqual([2.5, 2.5]);
    expect([c.x, c.y]).toEqual([0.3, 0.2]);
    expect([d.x, d.y]).toEqual([0.3, 0.2]);
    expect(migrateShow(show)).toEqual(show);
  });

  it("accepts an empty show without a plan and gives it the default plan", () => {
    expect(migrateShow({ version: 1, fixtures: [] } as unknown as ShowDocument).plan?.items).toHaveLength(4);
  });
});

describe("multi-part fixtures", () => {
  const show = migrateShow({
    version: 1,
    name: "Barres",
    profiles: [demoBar],
    fixtures: [{ ...fixture(7, "8", 1), profile: "demo-bar", x: 0.5, y: 0.5, mount: { face: "right" }, autoUse: ["color"] }],
  } as ShowDocument);

  it("expands into one fixture per part with virtual ids, names and offsets along the facing", () => {
    const parts = expandFixtures(show);
    expect(parts.map((p) => [p.id, ownerId(p.id), p.name, p.profile, p.mode])).toEqual([
      [1000448, 7, "F7 · Commun", "lib-demo-bar~8~common", "8"],
      [1000449, 7, "F7 · Segment 1", "lib-demo-bar~8~seg1", "8"],
      [1000450, 7, "F7 · Segment 2", "lib-demo-bar~8~seg2", "8"],
    ]);
    // Facing right, "along" points to −y and "depth" to +x: a = −0.25 of 1.2 m, b = 0.5 × 0.18 m.
    expect(parts[1]!.x * 15).toBeCloseTo(7.5 - 0.09, 9);
    expect(parts[1]!.y * 9).toBeCloseTo(4.5 + 0.3, 9);
    expect(parts[1]).toMatchObject({ parent: 7, part: "seg1", autoUse: ["color"], mount: { on: 0, hang: "up", z: 0.35, face: "right" } });
    expect(followedPartOf(show, parts[2]!)).toBe(1000449);
    expect(followedPartOf(show, parts[1]!)).toBeUndefined();
    expect(expandFixtures(show)).toBe(parts);
  });
});

describe("patch checks", () => {
  it("reports runs past 512 and overlaps in one universe", () => {
    const fixtures = [
      fixture(1, "9", 1, { profile: "mini740-pixel-bee", mode: "23" }),
      fixture(2, "6", 10),
      fixture(3, "6", 510),
      fixture(4, "6", 10, { universe: 2 }),
    ];
    expect(channelSpan(fixtures[1]!)).toEqual([10, 15]);
    expect(channelSpan({ profile: "inconnu", address: 5 })).toEqual([5, 5]);
    expect(patchProblems(fixtures)).toEqual({ "1": "chevauche F2", "2": "chevauche F1", "3": "dépasse le canal 512 (finit à 515)" });
  });

  it("finds the first free address, wrapping to 1 when the universe is full", () => {
    const nine = (id: number, address: number) => fixture(id, "9", address);
    expect(firstFreeAddress([fixture(1, "6", 1), fixture(2, "6", 7), nine(3, 13)], 1, 4)).toBe(22);
    expect(firstFreeAddress([nine(1, 1), nine(2, 10)], 1, 4)).toBe(19);
    expect(firstFreeAddress([nine(1, 1)], 2, 4)).toBe(1);
    const full = Array.from({ length: 57 }, (_, i) => nine(i + 1, 1 + 9 * i));
    expect(firstFreeAddress(full, 1, 4)).toBe(1);
  });
});

describe("automatic use", () => {
  it("normalises family lists and names their preset", () => {
    expect(normaliseAutoUse(["beam", "intensity", "bogus"])).toEqual(["intensity", "beam"]);
    expect(normaliseAutoUse(["effects", "beam", "position", "color", "intensity"])).toBeUndefined();
    expect(autoUsePresetOf({})).toBe("all");
    expect(autoUsePresetOf({ autoUse: ["intensity"] })).toBe("ambiance");
    expect(autoUsePresetOf({ autoUse: [] })).toBe("none");
    expect(autoUsePresetOf({ autoUse: ["color", "beam"] })).toBe("custom");
  });
});

describe("colour values", () => {
  const rgb = findProfile("starway-nanokolor")!;
  const nano4 = { ...rgb, controls: rgb.controls.map((g) => ({ ...g, controls: g.controls.filter((c) => c.attr !== "white") })) };
  const rgbwa = findProfile("projecteur-rgbwa-uv-10")!;

  it.each([
    [nano4, "#FF9000", { red: 65535, green: 37008, blue: 0 }],
    [rgbwa, "#FF9000", { red: 0, green: 4240, blue: 0, white: 0, amber: 65535, uv: 0 }],
    [rgbwa, "#FF4A00", { red: 47380, green: 0, blue: 0, white: 0, amber: 65535, uv: 0 }],
    [rgbwa, "#8A00FF", { red: 35466, green: 0, blue: 65535, white: 0, amber: 0, uv: 24826 }],
    [rgb, "#FFFFFF", { red: 0, green: 0, blue: 0, white: 65535 }],
    [nano4, "#FFFFFF", { red: 65535, green: 65535, blue: 65535 }],
  ])("%#: mixes %s", (profile, colour, values) => {
    expect(colourValues(profile, colour)).toEqual(values);
  });

  it("picks the nearest wheel slot, and mixes background emitters too", () => {
    // The beam has a rainbow control and no rest value for it: a colour switches it off.
    expect(colourValues(findProfile("shehds-beam-350-17r"), "#00E5FF")).toEqual({ color: 32 * 256, rainbow: 0 });
    const bee = colourValues(findProfile("mini740-pixel-bee"), "#FF0000")!;
    expect(bee).toMatchObject({ red: 65535, white: 0, bgRed: 65535, bgGreen: 0, bgWhite: 0 });
    expect(colourValues(findProfile("shehds-spot-30w-rgb"), "not a colour")).toBeUndefined();
    expect(effectColourList(findProfile("shehds-beam-350-17r"))).toEqual([12, 92, 52, 82, 32, 102].map((v) => v * 256));
    expect(effectColourList(rgb)).toBeUndefined();
  });
});
