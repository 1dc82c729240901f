// The built-in profiles' schema, their lookup, and the text of a value.
import { describe, expect, it } from "vitest";
import { builtInProfiles } from "../src/profiles/builtIn";
import {
  controlFor,
  findProfile,
  isBuiltInProfile,
  modeChannelCount,
  registerProfiles,
  to16,
  to8,
  valueText,
} from "../src/profiles/registry";
import { fixtureKinds, programmerTabs, type FixtureProfile } from "../src/profiles/types";
import { aimModel } from "../src/aim/aim";
import { freshDefaultPlan } from "../src/plan/geometry";
import { demoBar } from "./support/samples";

const kKeyOrder = ["id", "short", "maker", "model", "kind", "source", "note", "lib", "modes", "defaultMode", "defaults", "intensity", "panDeg", "tiltDeg", "controls", "columns", "beam3d", "size"];
const byte = (v: unknown) => Number.isInteger(v) && (v as number) >= 0 && (v as number) <= 255;
const word = (v: unknown) => Number.isInteger(v) && (v as number) >= 0 && (v as number) <= 65535;

function schemaProblems(p: FixtureProfile): string[] {
  const problems: string[] = [];
  const check = (ok: boolean, what: string) => ok || problems.push(what);
  const keys = Object.keys(p);
  check(keys.every((k) => kKeyOrder.includes(k)), "unknown key");
  check(keys.join() === kKeyOrder.filter((k) => keys.includes(k)).join(), "keys out of order");
  check(/^[a-z0-9]+(-[a-z0-9]+)*$/.test(p.id), "id form");
  check(fixtureKinds.some((k) => k.kind === p.kind), "kind");
  for (const k of ["maker", "model", "source", "defaultMode"] as const) check(typeof p[k] === "string" && p[k] !== "", k);
  const modeIds = p.modes.map((m) => m.id);
  check(new Set(modeIds).size === modeIds.length && modeIds.includes(p.defaultMode), "mode ids");
  const attrs = new Set(p.modes.flatMap((m) => m.channels.map((c) => c.attr)));
  for (const m of p.modes) {
    check(typeof m.name === "string" && m.channels.length > 0, `mode ${m.id}`);
    for (const c of m.channels) {
      check(typeof c.attr === "string" && (c.fine === undefined || c.fine === true), `channel ${c.attr}`);
      if (c.fine) check(m.channels.some((o) => o.attr === c.attr && !o.fine), `fine ${c.attr} without coarse`);
    }
  }
  for (const [attr, v] of Object.entries(p.defaults)) check(word(v) && attrs.has(attr), `default ${attr}`);
  check(p.intensity.every((a) => attrs.has(a)), "intensity");
  for (const group of p.controls) {
    check(programmerTabs.some((t) => t.tab === group.tab), `tab ${group.tab}`);
    for (const c of group.controls) {
      check(typeof c.label === "string" && c.label !== "" && attrs.has(c.attr), `control ${c.attr}`);
      const ranges = c.type === "modes" ? c.modes : c.type === "fader" ? c.presets ?? [] : c.type === "wheel" ? c.spins ?? [] : [];
      check(ranges.every((r) => typeof r.label === "string" && byte(r.from) && byte(r.to)), `ranges ${c.attr}`);
      if (c.type === "fader") check(c.display === undefined || ["percent", "degrees", "raw"].includes(c.display), `display ${c.attr}`);
      if (c.type === "wheel") {
        check(c.slots.length > 0, `slots ${c.attr}`);
        for (const s of c.slots) {
          check(byte(s.value) && (s.hex === undefined || /^#[0-9A-F]{6}$/.test(s.hex)), `slot ${s.label}`);
          check(s.shake === undefined || (s.shake.length === 2 && s.shake.every(byte)), `shake ${s.label}`);
        }
      }
      if (c.type === "action") check(word(c.value) && c.ms > 0 && (c.tone === undefined || ["gold", "danger"].includes(c.tone)), `action ${c.label}`);
    }
  }
  check(p.columns.every((c) => typeof c.label === "string" && (attrs.has(c.attr) || c.attr === "color")), "columns");
  return problems;
}

describe("built-in profiles", () => {
  it("are the five hand-made profiles, in order, each valid", () => {
    expect(builtInProfiles.map((p) => p.id)).toEqual([
      "shehds-beam-350-17r",
      "mini740-pixel-bee",
      "shehds-spot-30w-rgb",
      "projecteur-rgbwa-uv-10",
      "starway-nanokolor",
    ]);
    for (const p of builtInProfiles) expect(schemaProblems(p), p.id).toEqual([]);
  });

  it("hold the values as given: 8-bit ranges, 16-bit defaults and actions", () => {
    const beam = findProfile("shehds-beam-350-17r")!;
    expect(beam.defaults).toEqual({ pan: 32768, tilt: 32768, strobe: 65280, color: 512, gobo: 512, focus: 32768 });
    expect(modeChannelCount(beam, "16")).toBe(16);
    const wheel = controlFor(beam, "color");
    expect(wheel).toMatchObject({ type: "wheel", half: 5 });
    expect(wheel?.type === "wheel" && wheel.slots.map((s) => s.value)).toEqual([2, 12, 22, 32, 42, 52, 62, 72, 82, 92, 102, 112, 122, 132, 142]);
    const gobo = controlFor(beam, "gobo");
    expect(gobo?.type === "wheel" && gobo.slots.at(-1)).toEqual({ label: "Gobo 13", value: 67, shake: [251, 255] });
    const lamp = beam.controls.find((g) => g.tab === "lamp")!.controls;
    expect(lamp.map((c) => (c.type === "action" ? [c.label, c.value, c.ms] : null))).toEqual([
      ["Allumer la lampe", 51712, 7000],
      ["Éteindre la lampe", 26112, 7000],
      ["Recaler pan/tilt", 54272, 7000],
      ["Recaler les effets", 58368, 7000],
      ["Reset complet", 63488, 7000],
    ]);
    const nano = findProfile("starway-nanokolor")!;
    expect(nano.modes.map((m) => [m.id, m.channels.length])).toEqual([["9", 9], ["6", 6], ["5", 5], ["4", 4]]);
    const fn = controlFor(nano, "fn");
    expect(fn?.type === "modes" && fn.modes.slice(9)).toEqual([
      { label: "Auto 9", from: 121, to: 130 },
      { label: "Auto 10", from: 131, to: 255 },
    ]);
    expect(findProfile("mini740-pixel-bee")!.beam3d).toEqual({ deg: 30, zoom: [50, 5], multipoint: true });
  });
});

describe("lookup", () => {
  it("never lets a show profile shadow a built-in one, and registers parts by their own ids", () => {
    const fake = { ...demoBar, id: "starway-nanokolor", model: "Imposteur" };
    registerProfiles([fake, demoBar, "junk", { id: 5, modes: [] }, { id: "no-modes" }]);
    expect(findProfile("starway-nanokolor")!.model).toBe("NanoKolor");
    expect(findProfile("demo-bar")).toBe(demoBar);
    expect(findProfile("lib-demo-bar~8~seg2")?.modes[0]!.channels[5]!.attr).toBe("red");
    expect(isBuiltInProfile("lib-demo-bar~8~seg2")).toBe(false);
    expect(isBuiltInProfile("shehds-beam-350-17r")).toBe(true);
    expect(findProfile("no-modes")).toBeUndefined();
    expect(findProfile("__proto__")).toBeUndefined();
    expect(findProfile("constructor")).toBeUndefined();
  });

  it("answers 0 channels for an unknown mode and uses 540/270 without ranges", () => {
    expect(modeChannelCount(findProfile("starway-nanokolor"), "12")).toBe(0);
    const noRanges = { ...findProfile("mini740-pixel-bee")!, id: "bee-sans-courses" };
    delete noRanges.panDeg;
    delete noRanges.tiltDeg;
    registerProfiles([noRanges]);
    const model = aimModel({ profile: "bee-sans-courses", mode: "23", x: 0.5, y: 0.5 }, undefined, freshDefaultPlan());
    expect(model).toMatchObject({ panDeg: 540, tiltDeg: 270 });
  });
});

describe("value texts", () => {
  const beam = findProfile("shehds-beam-350-17r")!;
  const bee = findProfile("mini740-pixel-bee")!;

  it.each([
    [beam, "strobe", 65280, "Ouvert"],
    [beam, "strobe", 65535, "Ouvert"],
    [beam, "color", to16(17), "Rouge / Vert"],
    [beam, "color", to16(147), "Vert clair / Blanc"],
    [beam, "color", to16(12), "Rouge"],
    [beam, "color", to16(160), "Rotation ↻"],
    [beam, "gobo", to16(193), "Gobo 1 ~"],
    [beam, "gobo", to16(100), "Rotation ↻"],
    [beam, "gobo", to16(4), "Ouvert"],
    [beam, "gobo", to16(5), "Gobo 1"],
    [beam, "pan", 32768, "270°"],
    [beam, "pan", 65535, "540°"],
    [beam, "dimmer", 32768, "50 %"],
    [beam, "control", 51712, "202"],
    [bee, "zoomRot", to16(84), "Angle"],
    [bee, "colorTemp", to16(40), "40"],
    [findProfile("starway-nanokolor")!, "fn", to16(150), "Auto 10"],
  ] as const)("%#: %s %s %i reads %s", (profile, attr, value, text) => {
    expect(valueText(profile, attr, value)).toBe(text);
  });

  it("converts between the scales", () => {
    expect([to16(255), to8(65280), to8(65535), to8(255)]).toEqual([65280, 255, 255, 0]);
  });
});
