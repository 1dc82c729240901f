// The programmer's pure pieces: groups, tabs, encoders, part chips and the master encoders.
import { describe, expect, it } from "vitest";
import { findProfile, registerProfiles } from "../profiles/registry";
import type { FixtureProfile, ProfileControl, WheelSlot } from "../profiles/types";
import { expandFixtures } from "../show/fixtures";
import { executorsFull } from "../show/operations";
import type { ExpandedFixture, ShowDocument } from "../show/types";
import { goboPatterns, goboPicture, openGobo } from "./gobo";
import { masterControls, speedText } from "./masters";
import { autoGroups, groupName } from "./palettes";
import { partChips } from "./parts";
import { encodersFor, tabList, tabSummary } from "./tabs";

function fixture(id: number, x: number, profile = "projecteur-rgbwa-uv-10"): ExpandedFixture {
  return { id, name: `F${id}`, profile, mode: "m", universe: 1, address: id, x, y: 0 };
}

describe("automatic groups", () => {
  it("groups by model, sides and alternate places by x", () => {
    const six = [0.7, 0.1, 0.6, 0.3, 0.8, 0.2].map((x, i) => fixture(i + 1, x, i < 4 ? "projecteur-rgbwa-uv-10" : "shehds-beam-350-17r"));
    // In x order: 2 (0.1), 6 (0.2), 4 (0.3), 3 (0.6), 1 (0.7), 5 (0.8).
    expect(autoGroups(six)).toEqual([
      { name: "Tous RGBWA + UV", ids: [1, 2, 3, 4] },
      { name: "Tous Beam 350W", ids: [5, 6] },
      { name: "Gauche", ids: [2, 4, 6] },
      { name: "Droite", ids: [1, 3, 5] },
      { name: "Pairs", ids: [6, 3, 5] },
      { name: "Impairs", ids: [2, 4, 1] },
    ]);
    expect(autoGroups([fixture(1, 0.2)]).map((g) => g.name)).toEqual(["Tous", "Gauche", "Impairs"]);
    expect(autoGroups([])).toEqual([]);
  });

  it("knows when no executor is left to build into", () => {
    const executors = Array.from({ length: 255 }, (_, i) => ({ id: i + 1, name: "", cues: [1] }));
    const show: ShowDocument = { version: 1, name: "Plein", fixtures: [], execCount: 255, executors };
    expect(executorsFull(show)).toBe(true);
    expect(executorsFull({ ...show, executors: executors.slice(1) })).toBe(false);
    expect(executorsFull({ ...show, execCount: 10 })).toBe(false);
  });

  it("names the group of an executor after the clicked group, an equal group, or the count", () => {
    const groups = [
      { name: "Tous", ids: [1, 2, 3] },
      { name: "Gauche", ids: [1, 2] },
      { name: "Pairs", ids: [2, 1] },
    ];
    expect(groupName(groups, [2, 1], "Pairs")).toBe("pairs");
    expect(groupName(groups, [2, 1], "Tous")).toBe("gauche");
    expect(groupName(groups, [3], null)).toBe("1 appareil");
    expect(groupName(groups, [1, 3], "Tous")).toBe("2 appareils");
  });
});

const slots = (n: number): WheelSlot[] => Array.from({ length: n }, (_, i) => ({ label: `C${i}`, value: i * 10, hex: "#FF0000" }));

function wheelProfile(id: string, n: number, extra: ProfileControl[] = []): FixtureProfile {
  const controls: ProfileControl[] = [
    { type: "wheel", attr: "color", label: "Roue", slots: slots(n), spins: [{ label: "Rotation", from: 200, to: 250 }] },
    ...extra,
  ];
  return {
    id,
    maker: "Essai",
    model: id,
    kind: "spot",
    source: "essai",
    modes: [{ id: "m", name: "m", channels: [{ attr: "color" }, { attr: "dimmer" }] }],
    defaultMode: "m",
    defaults: {},
    intensity: ["dimmer"],
    controls: [
      { tab: "color", controls },
      { tab: "intensity", controls: [{ type: "fader", attr: "dimmer", label: "Gradateur" }] },
    ],
    columns: [],
  };
}

registerProfiles([wheelProfile("t-w15", 15), wheelProfile("t-w1", 1)]);

describe("encoders", () => {
  it("steps a 15-slot wheel, gives a one-slot wheel 0, adds the spin speed and the dimmer", () => {
    const p15 = findProfile("t-w15");
    const f = fixture(1, 0, "t-w15");
    const [wheel, dimmer] = encodersFor(p15, f, { "1.color": 140 * 256 }, "color");
    expect(wheel).toMatchObject({ label: "ROUE", steps: 15, value: 1, text: "C14" });
    expect(wheel!.toValue(0.5)).toBe(70 * 256);
    expect(dimmer).toMatchObject({ label: "GRADATEUR", attr: "dimmer" });

    const spinning = encodersFor(p15, f, { "1.color": 225 * 256, "1.dimmer": 65535 }, "color");
    expect(spinning.map((e) => [e.label, e.text])).toEqual([
      ["ROUE", "Rotation"],
      ["VITESSE", "50 %"],
      ["GRADATEUR", "100 %"],
    ]);
    expect(spinning[0]!.value).toBe(0);
    expect(spinning[1]!.toValue(1)).toBe(250 * 256);

    const one = encodersFor(findProfile("t-w1"), fixture(2, 0, "t-w1"), {}, "color")[0]!;
    expect(one).toMatchObject({ steps: 1, value: 0 });
    expect(one.toValue(1)).toBe(0);
    // No dimmer encoder on the intensity tab itself: the dimmer fader is already there.
    expect(encodersFor(p15, f, {}, "intensity").map((e) => e.label)).toEqual(["GRADATEUR"]);
  });

  it("speaks the masters in positions and texts", () => {
    const [speed, size, phase, fade] = masterControls;
    const m = { speed: 1, size: 1, phase: 90, fade: 2.5 };
    expect(masterControls.map((c) => c.position(m))).toEqual([0.5, 0.5, 0.25, 0.25]);
    expect(masterControls.map((c) => c.text(m))).toEqual(["×1", "100 %", "90°", "2,5 s"]);
    expect([speed!.value(0), speed!.value(1), size!.value(1), phase!.value(0.5), fade!.value(0.333)]).toEqual([0.25, 4, 2, 180, 3.3]);
    expect([speedText(0.25), speedText(1.5), speedText(2)]).toEqual(["×0,25", "×1,5", "×2"]);
    expect(speed!.position({ ...m, speed: 0 })).toBe(0);
  });
});

describe("tabs", () => {
  const beam = findProfile("shehds-beam-350-17r");
  const par = findProfile("projecteur-rgbwa-uv-10");
  it.each([
    ["a profile with a lamp tab", beam, true, false, ["intensity", "color", "gobo", "beam", "position", "effects", "lamp"]],
    ["the same with tubes", beam, true, true, ["intensity", "color", "gobo", "beam", "position", "effects", "lamp", "matrix"]],
    ["a profile without lamp", par, true, true, ["intensity", "color", "effects", "matrix"]],
    ["tubes alone", undefined, false, true, ["matrix"]],
    ["nothing", undefined, false, false, []],
  ])("orders %s", (_, profile, hasFixture, hasTubes, expected) => {
    expect(tabList(profile, hasFixture, hasTubes)).toEqual(expected);
  });

  it("sums up a tab of the first fixture", () => {
    const f = { ...fixture(1, 0, "shehds-beam-350-17r"), mode: "16" };
    const values = { "1.dimmer": 65535, "1.prism1": 200 * 256, "1.frost": 200 * 256, "1.strobe": 50 * 256 };
    expect(tabSummary(beam, f, values, "intensity")).toBe("100 % · strobe");
    expect(tabSummary(beam, f, values, "beam")).toBe("Prisme 1 · frost · focus 50 %");
    expect(tabSummary(beam, f, values, "position")).toBe("270° / 135°");
    expect(tabSummary(beam, f, { "1.color": 12 * 256 }, "color")).toBe("Rouge");
  });
});

function multiPartShow(parts: number): ShowDocument {
  const names = [...Array.from({ length: parts - 2 }, (_, i) => `Pixel ${i + 1}`), "Centre", "Anneau"];
  const sub: FixtureProfile = { ...wheelProfile(`t-part-${parts}`, 2), id: `t-part-${parts}` };
  const owner: FixtureProfile = {
    ...sub,
    id: `t-multi-${parts}`,
    modes: [{ id: "m", name: "m", channels: [], parts: names.map((name, i) => ({ id: `p${i}`, name, at: [i, 0], profile: sub })) }],
  };
  registerProfiles([owner]);
  return { version: 1, name: "Essai", fixtures: [{ id: 1, name: "Lyre", profile: owner.id, mode: "m", universe: 1, address: 1, x: 0.5, y: 0.5 }] };
}

describe("part chips", () => {
  it("lists single parts up to 14 parts, name groups only beyond", () => {
    const show14 = multiPartShow(14);
    const parts14 = expandFixtures(show14);
    const chips14 = partChips(show14, parts14, [parts14[0]!.id]);
    expect(chips14.map((c) => c.label)).toEqual([
      "Tout l'appareil",
      "Pixel (12)",
      ...Array.from({ length: 12 }, (_, i) => `Pixel ${i + 1}`),
      "Centre",
      "Anneau",
    ]);
    expect(chips14.filter((c) => c.on).map((c) => c.label)).toEqual(["Pixel 1"]);

    const show15 = multiPartShow(15);
    const parts15 = expandFixtures(show15);
    const chips15 = partChips(show15, parts15, parts15.map((f) => f.id));
    expect(chips15.map((c) => [c.label, c.title, c.on])).toEqual([
      ["Tout l'appareil", "Toutes les parties", true],
      ["Pixel (13)", "Toutes les parties « Pixel »", false],
      ["Centre (1)", "Toutes les parties « Centre »", false],
      ["Anneau (1)", "Toutes les parties « Anneau »", false],
    ]);
    expect(partChips(show15, parts15, [1])).toEqual([]);
  });
});

describe("gobo pictures", () => {
  it("draws the open slot as a disc and the others from thirteen patterns in turn", () => {
    const slot = (label: string) => ({ label, value: 0 });
    expect(goboPatterns).toHaveLength(13);
    expect(new Set(goboPatterns).size).toBe(13);
    expect(goboPicture(slot("Gobo 1"), 0)).toBe(openGobo);
    expect(goboPicture(undefined, 3)).toBe(openGobo);
    expect(goboPicture(slot("Gobo OUVERT"), 5)).toBe(openGobo);
    expect(goboPicture(slot("Gobo 1"), 1)).toBe(goboPatterns[0]);
    expect(goboPicture(slot("Gobo 14"), 14)).toBe(goboPatterns[0]);
    expect(goboPicture(slot("Gobo 13"), 13)).toBe(goboPatterns[12]);
  });
});
