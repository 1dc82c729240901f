// The automatic page generator: palettes, factors, value helpers, families, the page and its placing.
import { describe, expect, it } from "vitest";
import { beam, par as rigPar } from "../../tests/support/rig";
import { findProfile, registerProfiles } from "../profiles/registry";
import type { FixtureProfile, ProfileControl } from "../profiles/types";
import type { AutoUseFamily } from "../profiles/types";
import { connectShowStore } from "../show/core";
import { resetShowStore, showStore } from "../show/showStore";
import { setCurrentTubeCount } from "../show/tubes";
import type { ExpandedFixture, ShowDocument } from "../show/types";
import { generateLabel, generateQuestion, materialList, pageLayout, resultToast, rigSummary } from "./dialogText";
import { fixtureFamilies, takenFixtures } from "./families";
import { defaultAutoSettings, generateAutoPage, type AutoSettings } from "./generate";
import { placeAutoPage } from "./place";
import { colourDistance, colourThemes, complementColour, rainbowColour, themePalette } from "./themes";
import { autoFactors, effectRecord, lookRecord, rangeValue, strobeSet, strobeValue } from "./values";

const par = (id: number, x: number, autoUse?: AutoUseFamily[]) => ({ ...rigPar(id, x), ...(autoUse ? { autoUse } : {}) });

function custom(id: string, kind: string, controls: ProfileControl[], extra: string[] = []): FixtureProfile {
  return {
    id,
    maker: "Test",
    model: `Modèle ${id}`,
    kind,
    source: "test",
    modes: [{ id: "m", name: "m", channels: [...extra, ...controls.map((c) => c.attr)].map((attr) => ({ attr })) }],
    defaultMode: "m",
    defaults: { laserPattern: 0 },
    intensity: ["dimmer"],
    controls: [{ tab: "special", controls }],
    columns: [],
  };
}

const modes = (attr: string, ranges: [string, number, number][]): ProfileControl => ({
  type: "modes",
  attr,
  label: attr,
  modes: ranges.map(([label, from, to]) => ({ label, from, to })),
});

registerProfiles([
  custom("t-laser", "laser", [
    modes("laserMode", [["Éteint", 0, 9], ["Auto", 10, 99], ["DMX", 100, 199]]),
    modes("laserPattern", [["Laser éteint", 0, 9], ["Motif A", 10, 19], ["Motif B", 20, 29]]),
    { type: "fader", attr: "laserSize", label: "Taille" },
  ]),
  custom("t-fog", "fog", [{ type: "fader", attr: "fog", label: "Fumée" }, modes("fogFan", [["Arrêt", 0, 9], ["Lent", 10, 99], ["Rapide", 100, 255]])]),
  custom("t-rangy", "other", [
    modes("fn", [
      ["Sans", 0, 9],
      ["Offset", 10, 19],
      ["Off", 20, 29],
      ["Arrêté", 30, 39],
      ["close_up", 40, 49],
      ["Noir 1", 50, 59],
      ["sans-gobo", 60, 69],
      ["ÉTEINT", 70, 79],
      ["Macro", 80, 100],
    ]),
    { type: "wheel", attr: "gobo", label: "g", slots: [{ label: "Ouvert", value: 0 }, { label: "Étoile", value: 10 }] },
  ]),
]);

// A moving head whose LED ring is a part that follows the head part.
const ringPart = (id: string, attrs: string[], kind: string): FixtureProfile => ({
  ...custom(id, kind, attrs.map((attr) => ({ type: "fader" as const, attr, label: attr }))),
  short: id === "t-ring~head" ? "Tête 2" : "Anneau",
});
registerProfiles([
  {
    ...custom("t-ring", "wash", []),
    modes: [
      {
        id: "m",
        name: "m",
        channels: ["pan", "tilt", "dimmer", "red", "green", "blue"].map((attr) => ({ attr })),
        parts: [
          { id: "head", name: "Tête", at: [0, 0], profile: ringPart("t-ring~head", ["pan", "tilt", "dimmer"], "wash") },
          { id: "ring", name: "Anneau", at: [0, 0.5], follow: "head", profile: ringPart("t-ring~ring", ["red", "green", "blue"], "wash") },
        ],
      },
    ],
  },
]);

const show = (fixtures: unknown[], extra: Partial<ShowDocument> = {}): ShowDocument =>
  ({ version: 1, name: "t", fixtures, ...extra }) as ShowDocument;

const rig = () => show([par(1, 0.2), par(2, 0.8), beam(3, 0.3), beam(4, 0.7)]);

describe("themePalette", () => {
  it("gives the two listed palettes exactly", () => {
    expect(themePalette("tembrin").map((c) => c.name)).toEqual(
      ["Orange", "Blanc", "Or", "Rouge", "Magenta", "Bleu", "Vert", "Cyan", "Violet", "Rose"],
    );
    expect(themePalette("mariage").map((c) => c.name)).toEqual(
      ["Blanc chaud", "Blanc", "Or", "Rose", "Lavande", "Rouge", "Orange", "Vert", "Cyan", "Bleu", "Violet", "Magenta"],
    );
  });

  it.each(["froid", "arcenciel", "eglise"])("keeps the rule for %s", (id) => {
    const palette = themePalette(id);
    expect(palette.length).toBeLessThanOrEqual(12);
    expect(new Set(palette.map((c) => c.name)).size).toBe(palette.length);
    expect(palette[1]!.name).toBe("Blanc");
    for (const a of palette) for (const b of palette) if (a !== b) expect(colourDistance(a.hex, b.hex)).toBeGreaterThanOrEqual(0.06);
    expect(palette[0]).toEqual(colourThemes.find((t) => t.id === id)!.colours[0]);
  });

  it("finds complements and rainbow colours", () => {
    expect(complementColour("#FF5A00").hex).toBe("#00E5FF");
    expect(complementColour("#FFD9A0").hex).toBe("#0028FF");
    expect(complementColour("#808080").name).not.toBe("Blanc");
    expect([rainbowColour(0, 3), rainbowColour(1, 3), rainbowColour(-2, 0)]).toEqual(["#FF0000", "#00FF00", "#FF0000"]);
  });
});

describe("factors and clamps", () => {
  it.each([
    ["dj", 1, 2, 0.7, true],
    ["dj", 2, 1, 1, true],
    ["concert", 3, 0.5, 1.25, true],
    ["mariage", 1, 3, 0.49, false],
    ["eglise", 2, 1.5, 0.7, false],
    ["eglise", 3, 0.75, 0.875, true],
  ] as const)("%s energy %d", (event, energy, beat, size, strobes) => {
    const f = autoFactors(event, energy);
    expect(f.beat).toBeCloseTo(beat);
    expect(f.size).toBeCloseTo(size);
    expect(f.strobes).toBe(strobes);
  });

  it("stretches a wedding circle to 12 beats and keeps beats above their floors", () => {
    const fx = [{ id: 7 } as ExpandedFixture];
    const soft = autoFactors("mariage", 1);
    expect(effectRecord("circle", fx, 4, 0.5, soft)).toMatchObject({ beats: 12, fixtures: [7] });
    expect(effectRecord("circle", fx, 4, 0.5, soft).size).toBeCloseTo(0.245);
    const strong = autoFactors("dj", 3);
    expect(effectRecord("hit", fx, 0.5, 1, strong)).toMatchObject({ beats: 0.5, size: 1 });
    const ctx = { factors: strong, leads: ["#FF0000", "#00FF00", "#0000FF"] as [string, string, string], follow: [1, 2] as [number, number] };
    expect(lookRecord("solid", 0.25, {}, ctx)).toMatchObject({ beats: 0.25, colors: [[255, 0, 0], [0, 255, 0]], follow: [1, 2] });
    expect(lookRecord("rainbow", 8, { free: true }, ctx).follow).toBeUndefined();
  });
});

describe("range and strobe values", () => {
  const rangy = findProfile("t-rangy");
  it("skips off labels only as whole words", () => {
    // Kept: Offset, Arrêté, close_up, Macro; dropped: Sans, Off, Noir 1, sans-gobo, ÉTEINT.
    expect([0, 1, 2, 3, 4].map((i) => rangeValue(rangy, "fn", i))).toEqual([15, 35, 45, 90, 15].map((b) => b * 256));
    expect(rangeValue(rangy, "fn", /macro/i)).toBe(90 * 256);
    expect(rangeValue(rangy, "fn", /nothing/)).toBeUndefined();
    expect([rangeValue(rangy, "gobo", 0), rangeValue(rangy, "gobo", 1)]).toEqual([0, 10 * 256]);
    expect(rangeValue(rangy, "missing", 0)).toBeUndefined();
  });

  it.each([
    ["shehds-beam-350-17r", "fast", 88],
    ["shehds-beam-350-17r", "slow", 29],
    ["shehds-beam-350-17r", "other", 58],
    ["shehds-beam-350-17r", "pulse", 167],
    ["shehds-beam-350-17r", "random", 232],
    ["mini740-pixel-bee", "random", 232],
    ["starway-nanokolor", "fast", 218],
    ["starway-nanokolor", "random", undefined],
    ["projecteur-rgbwa-uv-10", "fast", undefined],
  ] as const)("%s %s", (id, kind, byte) => {
    expect(strobeValue(findProfile(id), kind)).toBe(byte);
  });

  it("writes the rounded byte times 256", () => {
    const values = strobeSet([beam(3, 0.3) as ExpandedFixture], "slow");
    expect(values["3.strobe"]).toBe(29 * 256);
    expect(values["3.dimmer"]).toBe(65535);
  });
});

const names = (page: ReturnType<typeof generateAutoPage>) => page.executors.map((e) => e.name);
const usesFixture = (page: ReturnType<typeof generateAutoPage>, id: number) =>
  page.executors
    .filter((e) => e.scenes.some((s) => Object.keys(s.values).some((k) => k.startsWith(`${id}.`)) || s.effects.some((x) => x.fixtures.includes(id))))
    .map((e) => e.name);

describe("fixtureFamilies and auto-use presets", () => {
  it.each([
    ["all", undefined, ["Beam 350W", "RGBWA + UV"], ["Intensité · RGBWA + UV", "Couleurs", "Couleurs · Impairs", "Effets lumière", "Spéciaux", "Ambiances"]],
    ["ambiance", ["intensity"], ["Beam 350W", "RGBWA + UV"], ["Intensité · RGBWA + UV"]],
    ["color", ["color"], ["Beam 350W", "RGBWA + UV"], ["Couleurs", "Couleurs · Impairs"]],
    ["none", [], ["Beam 350W"], []],
  ] as const)("a par set to %s", (_preset, autoUse, families, execs) => {
    const s = show([par(1, 0.2, autoUse ? [...autoUse] : undefined), beam(3, 0.3), beam(4, 0.7)]);
    expect(fixtureFamilies(s, takenFixtures(s, null)).map((f) => f.label)).toEqual(families);
    expect(usesFixture(generateAutoPage(s, defaultAutoSettings, null, false), 1)).toEqual(execs);
  });

  it("makes the parts that follow a moving part into heads", () => {
    const s = show([par(1, 0.2), { id: 8, name: "Lyre", profile: "t-ring", mode: "m", universe: 4, address: 1, x: 0.6, y: 0.2 }]);
    const families = fixtureFamilies(s, takenFixtures(s, null));
    expect(families.map((f) => [f.label, f.movers, f.heads, f.fixtures.length])).toEqual([
      ["Tête", true, false, 1],
      ["Anneau", false, true, 1],
      ["RGBWA + UV", false, false, 1],
    ]);
  });

  it("leaves out fixtures with neither colour nor pan and tilt, and lasers and fog", () => {
    const s = show([par(1, 0.2), { id: 9, name: "X", profile: "t-rangy", mode: "m", universe: 3, address: 1, x: 0.5, y: 0.5 }]);
    expect(fixtureFamilies(s, takenFixtures(s, null)).flatMap((f) => f.fixtures.map((x) => x.id))).toEqual([1]);
    expect(usesFixture(generateAutoPage(s, defaultAutoSettings, null, false), 9)).toEqual([]);
  });
});

describe("generateAutoPage", () => {
  it("builds the page of a small rig with its kinds, priorities and scene counts", () => {
    const page = generateAutoPage(rig(), defaultAutoSettings, null, false);
    expect(page.executors.map((e) => [e.name, e.live, e.priority, e.scenes.length])).toEqual([
      ["Intensité · Beam 350W", "dimmer", 0, 1],
      ["Intensité · RGBWA + UV", "dimmer", 0, 1],
      ["Couleurs", "color", 0, 10],
      ["Couleurs · Impairs", "color", 1, 10],
      ["Positions", "move", 0, 7],
      ["Mouvements", "move", 0, 7],
      ["Faisceaux", "list", 0, 9],
      ["Effets lumière", "list", 0, 11],
      ["Spéciaux", "list", 2, 6],
      ["Ambiances", "list", 0, 6],
    ]);
    const positions = page.executors[4]!.scenes;
    expect(positions.map((s) => s.name)).toEqual(["Vers Centre", "Public", "Croisé", "Éventail", "Au-dessus du public", "Scène", "DJ"]);
    expect(positions[0]!.values).toEqual({ "3.aim": 1, "4.aim": 1 });
    expect(page.executors[2]!.scenes[1]).toMatchObject({ name: "Couleur · Blanc", swatch: "#FFFFFF" });
    // Odd fixtures: the first of each family (a beam and a par).
    expect(Object.keys(page.executors[3]!.scenes[0]!.values).map((k) => k.split(".")[0])).toEqual(
      expect.arrayContaining(["3", "1"]),
    );
    expect(Object.keys(page.executors[3]!.scenes[0]!.values).some((k) => k.startsWith("2.") || k.startsWith("4."))).toBe(false);
    expect(page.executors[9]!.scenes.map((s) => s.name)).toEqual(["Accueil", "Groove", "Montée", "Drop", "Breakdown", "Final"]);
  });

  it("follows the rig and the settings", () => {
    const pars = show([par(1, 0.2), par(2, 0.8)]);
    const plain = names(generateAutoPage(pars, defaultAutoSettings, null, false));
    expect(plain).not.toContain("Positions");
    expect(plain).not.toContain("Mouvements");
    expect(plain).not.toContain("Faisceaux");
    expect(plain).not.toContain("Matrice LED");
    const calm: AutoSettings = { ...defaultAutoSettings, event: "mariage", energy: 1 };
    const wedding = generateAutoPage(rig(), calm, null, true);
    const special = wedding.executors.find((e) => e.name === "Spéciaux")!;
    expect(special.scenes.map((s) => s.name)).toEqual(["Flash blanc", "Plein feu public"]);
    expect(wedding.executors.find((e) => e.name === "Ambiances")!.scenes[3]!.name).toBe("Danse");
    expect(wedding.executors.find((e) => e.name === "Mouvements")!.scenes.map((s) => s.name)).not.toContain("Coups");
    expect(wedding.executors.find((e) => e.name === "Matrice LED")!.scenes).toHaveLength(13);
    expect(wedding.executors.find((e) => e.name === "Effets lumière")!.scenes[0]!.matrix).toMatchObject({ pattern: "solid", motion: "pulse", beats: 6 });
  });

  it("writes laser patterns and fog levels", () => {
    const s = show([
      { id: 1, name: "L", profile: "t-laser", mode: "m", universe: 1, address: 1, x: 0.5, y: 0.5 },
      { id: 2, name: "F", profile: "t-fog", mode: "m", universe: 1, address: 10, x: 0.6, y: 0.5 },
    ]);
    const page = generateAutoPage(s, defaultAutoSettings, null, false);
    expect(names(page)).toEqual(["Lasers", "Fumée"]);
    const lasers = page.executors[0]!.scenes;
    expect(lasers.map((x) => x.name)).toEqual([1, 2, 3, 4, 5, 6].map((k) => `Laser · motif ${k}`).concat("Laser éteint"));
    expect(lasers[1]!.values).toEqual({ "1.laserMode": 150 * 256, "1.laserPattern": 25 * 256, "1.laserSize": Math.round(0.55 * 65535) });
    expect(lasers[6]!.values).toEqual({ "1.laserMode": 0, "1.laserPattern": 0, "1.laserSize": 0 });
    expect(page.executors[1]!.scenes.map((x) => [x.name, x.fade, x.values["2.fog"], x.values["2.fogFan"]])).toEqual([
      ["Fumée légère", 2, Math.round(0.3 * 65535), 37 * 256],
      ["Fumée moyenne", 2, Math.round(0.6 * 65535), 193 * 256],
      ["Fumée forte", 1, 65535, 255 * 256],
      ["Sans fumée", 2, 0, 0],
    ]);
  });
});

describe("placeAutoPage", () => {
  const settings = defaultAutoSettings;
  const ids = (s: ShowDocument) => (s.executors ?? []).map((e) => e.id);
  const handMade = (id: number, cues: number[]) => ({ id, name: `Main ${id}`, cues });

  it("numbers a first page from 1, regenerates in place, or moves past what is used", () => {
    const first = placeAutoPage(rig(), settings, false, false);
    expect(first.result).toMatchObject({ first: 1, last: 10, count: 10, scenes: 68, zone: null });
    expect(first.show.execCount).toBe(10);
    expect(first.show.autoProg).toEqual(settings);
    expect(first.show.executors![0]).toMatchObject({ named: true, auto: true, live: "dimmer", priority: 0 });
    const again = placeAutoPage(first.show, { ...settings, theme: "froid" }, false, false);
    expect(again.result).toMatchObject({ first: 1, last: 10 });
    expect(again.show.scenes).toHaveLength(again.result!.scenes);
    // A hand-made executor in the old block: the new page goes after it.
    const blocked = { ...first.show, executors: [...first.show.executors!.filter((e) => e.id !== 5), handMade(5, [1])] };
    const moved = placeAutoPage(blocked, settings, false, false);
    expect(moved.result).toMatchObject({ first: 6, last: 15 });
    expect(ids(moved.show)).toEqual([5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15]);
    expect(moved.show.execCount).toBe(15);
  });

  it("goes after hand-made executors and keeps their scenes out of reach", () => {
    const s = show([par(1, 0.2), par(2, 0.8)], {
      scenes: [{ id: 4, name: "Main", fade: 0, values: {}, effects: [] }],
      executors: [handMade(2, [4, 500]), { id: 7, name: "", cues: [] }],
    });
    const placed = placeAutoPage(s, settings, false, false);
    expect(placed.result!.first).toBe(3);
    expect(ids(placed.show)).toContain(2);
    expect(Math.min(...placed.show.scenes!.filter((x) => x.auto).map((x) => x.id))).toBe(501);
    // The empty executor 7 falls in the block and is replaced.
    expect(placed.show.executors!.find((e) => e.id === 7)!.auto).toBe(true);
    const fresh = placeAutoPage(placed.show, settings, false, true);
    expect(fresh.result!.first).toBe(1);
    expect(fresh.show.executors!.every((e) => e.auto === true)).toBe(true);
    expect(fresh.show.scenes!.filter((x) => !x.auto).map((x) => x.id)).toEqual([4]);
  });

  it("keeps zone pages and the whole-show page apart", () => {
    const zones = [{ id: 1, name: "Bar", color: "#FF5A00", x: 0.2, y: 0.5, fixtures: [1, 3] }];
    const s = show([par(1, 0.2), par(2, 0.8), beam(3, 0.3), beam(4, 0.7)], { zones });
    const whole = placeAutoPage(s, settings, false, false);
    expect(whole.show.executors!.slice(0, 3).map((e) => e.name)).toEqual(["Intensité · Bar", "Intensité · Beam 350W", "Intensité · RGBWA + UV"]);
    expect(whole.show.scenes!.find((x) => x.name === "Vers les zones")!.values).toEqual({ "3.aim": 1001, "4.aim": 1 });
    const bar = placeAutoPage(whole.show, { ...settings, zone: 1 }, false, false);
    const made = bar.show.executors!.filter((e) => e.zone === 1);
    expect(bar.result).toMatchObject({ first: whole.result!.last + 1, zone: { id: 1 } });
    expect(made.every((e) => e.name.endsWith(" · Bar") && e.auto === true)).toBe(true);
    expect(bar.show.scenes!.filter((x) => x.zone === 1).every((x) => x.name.endsWith(" · Bar"))).toBe(true);
    expect(bar.show.autoProg).toMatchObject({ zone: 1 });
    const barPositions = bar.show.executors!.find((e) => e.name === "Positions · Bar")!;
    expect(bar.show.scenes!.find((x) => x.id === barPositions.cues[0])!.name).toBe("Vers Bar · Bar");
    // Regenerating the whole page leaves the zone page alone, and the zone page only replaces itself.
    const whole2 = placeAutoPage(bar.show, settings, false, false);
    expect(whole2.show.executors!.filter((e) => e.zone === 1)).toEqual(made);
    expect(whole2.result!.first).toBe(1);
    const bar2 = placeAutoPage(whole2.show, { ...settings, zone: 1 }, false, false);
    expect(bar2.show.executors!.filter((e) => e.zone === 1).map((e) => e.id)).toEqual(made.map((e) => e.id));
    expect(bar2.show.executors!.filter((e) => e.zone === undefined)).toEqual(whole2.show.executors!.filter((e) => e.zone === undefined));
    // A zone that no longer exists makes a whole-show page.
    expect(placeAutoPage(s, { ...settings, zone: 9 }, false, false).show.autoProg).not.toHaveProperty("zone");
  });

  it("refuses a page past executor 255 and empties the previous page when nothing is taken", () => {
    const s = show([par(1, 0.2), par(2, 0.8)], { executors: [handMade(250, [1])], execCount: 255 });
    const placed = placeAutoPage(s, settings, false, false);
    expect(placed.result).toBeNull();
    expect(placed.show).toBe(s);
    const page = placeAutoPage(rig(), settings, false, false).show;
    const none = { ...page, fixtures: page.fixtures.map((f) => ({ ...f, autoUse: [] })) };
    const empty = placeAutoPage(none, settings, false, false);
    expect(empty.result).toMatchObject({ count: 0, scenes: 0 });
    expect(empty.show.executors).toEqual([]);
    expect(empty.show.scenes).toEqual([]);
  });
});

describe("dialog texts", () => {
  const zones = [{ id: 1, name: "Bar", color: "#FF5A00", x: 0.2, y: 0.5, fixtures: [1, 3] }];
  const bar = zones[0]!;

  it("asks the question that fits the run and names the button", () => {
    const page = placeAutoPage(show([par(1, 0.2), beam(3, 0.3)], { zones }), defaultAutoSettings, false, false).show;
    const mine = { ...page, executors: [...page.executors!, { id: 40, name: "Main", cues: [1] }] };
    expect(generateQuestion(rig(), null, true)).toBeNull();
    expect(generateQuestion(mine, null, true)).toMatchObject({ ok: "Repartir de zéro", danger: true });
    expect(generateQuestion(mine, null, false)).toEqual({
      text: `Remplacer la page générée la dernière fois (${page.executors!.length} exécuteurs) ? Tes autres exécuteurs et les pages des zones ne bougent pas.`,
      ok: "Regénérer",
      danger: false,
    });
    expect(generateQuestion(mine, bar, false)).toBeNull();
    expect([generateLabel(page, null, false), generateLabel(page, null, true), generateLabel(page, bar, false)]).toEqual(["Regénérer", "Générer", "Générer"]);
    const zonePage = placeAutoPage(page, { ...defaultAutoSettings, zone: 1 }, false, false).show;
    expect(generateQuestion(zonePage, bar, false)!.text).toMatch(/^Remplacer la page de la zone Bar générée la dernière fois \(\d+ exécuteurs\) \? La page générale/);
  });

  it("sums up the rig and the page", () => {
    const s = show([par(1, 0.2, ["intensity"]), par(2, 0.3, ["color"]), par(5, 0.4, ["color", "beam"]), par(6, 0.5, ["intensity", "beam"]), par(7, 0.6, [])]);
    expect(rigSummary(s)).toBe("Tous pris en entier, sauf : 1 en ambiance, 1 en couleur seule, 2 personnalisés, 1 hors page auto.");
    expect(materialList(s, null)).toBe("4 × RGBWA + UV");
    expect(pageLayout(bar, true).map((e) => e.name)).not.toContain("Matrice LED · Bar");
    expect(pageLayout(null, true)[0]).toEqual({ name: "Intensité", hint: "un fader par zone" });
    expect(resultToast({ first: 3, last: 9, count: 7, scenes: 1, families: [], zone: bar })).toBe(
      "Page de la zone Bar prête : 7 exécuteurs (n° 3 à 9). En Live, chacun est une carte cliquable.",
    );
  });
});

describe("showStore.autoProgram", () => {
  it("uses tube looks only with virtual tubes and active tubes, and leaves the show alone past 255", () => {
    const toasts: string[] = [];
    connectShowStore({ toast: (text) => toasts.push(text) });
    try {
      const run = (tubes: number, active: boolean) => {
        resetShowStore();
        setCurrentTubeCount(tubes);
        showStore.setState({ show: rig() });
        showStore.getState().autoProgram(defaultAutoSettings, false, active);
        return (showStore.getState().show.executors ?? []).map((e) => e.name);
      };
      expect(run(4, true)).toContain("Matrice LED");
      expect(run(4, false)).not.toContain("Matrice LED");
      expect(run(0, true)).not.toContain("Matrice LED");
      resetShowStore();
      const full = show([par(1, 0.2)], { executors: [{ id: 250, name: "Main", cues: [1] }], execCount: 255 });
      showStore.setState({ show: full });
      expect(showStore.getState().autoProgram(defaultAutoSettings)).toBeNull();
      expect(showStore.getState().show).toBe(full);
      expect(toasts).toEqual(["La page ne tient pas au-delà de l'exécuteur 255 : vide des exécuteurs ou repars de zéro."]);
    } finally {
      resetShowStore();
      connectShowStore({ toast: () => {} });
    }
  });
});
