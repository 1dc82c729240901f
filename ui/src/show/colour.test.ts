// Colour maths: palette colours on each kind of fixture, and a fixture's values back to a shown colour.
import { describe, expect, it } from "vitest";
import { findProfile, registerProfiles } from "../profiles/registry";
import type { FixtureProfile, ProfileControl } from "../profiles/types";
import { averageHex, colourValues, emitterHex, fixtureColour, nearestColourName, wheelPosition } from "./colour";
import type { ExpandedFixture } from "./types";

const fader = (attr: string): ProfileControl => ({ type: "fader", attr, label: attr });

function profile(id: string, controls: ProfileControl[], defaults: Record<string, number> = {}): FixtureProfile {
  return {
    id,
    maker: "Essai",
    model: id,
    kind: "par",
    source: "essai",
    modes: [{ id: "m", name: "m", channels: controls.map((c) => ({ attr: c.attr })) }],
    defaultMode: "m",
    defaults,
    intensity: [],
    controls: [{ tab: "color", controls }],
    columns: [],
  };
}

const rgb = profile("t-rgb", ["red", "green", "blue"].map(fader));
const rgbw = profile("t-rgbw", ["red", "green", "blue", "white"].map(fader));
const rgbwauv = findProfile("projecteur-rgbwa-uv-10")!;
const cmy = profile("t-cmy", ["cyan", "magenta", "yellow"].map(fader));
const bare = profile("t-bare", [fader("dimmer")]);
const wheel: ProfileControl = {
  type: "wheel",
  attr: "color",
  label: "Roue",
  half: 5,
  slots: [
    { label: "Blanc", value: 0, hex: "#FFFFFF" },
    { label: "Bleu", value: 10, hex: "#0000FF" },
    { label: "Cyan", value: 20, hex: "#00FFFF" },
    { label: "Effet", value: 30 },
  ],
};
const rainbow: ProfileControl = {
  type: "modes",
  attr: "rainbow",
  label: "Arc-en-ciel",
  modes: [
    { label: "Sans", from: 0, to: 0 },
    { label: "Avec", from: 200, to: 200 },
  ],
};
const wheelWithRest = profile("t-wheel-rest", [wheel, rainbow], { rainbow: 1234 });
const wheelNoRest = profile("t-wheel", [wheel, rainbow]);
registerProfiles([rgb, rgbw, cmy, bare, wheelWithRest, wheelNoRest]);

describe("colourValues", () => {
  it.each([
    ["Ambre on RGB", rgb, "#FF9000", { red: 65535, green: 37008, blue: 0 }],
    ["Ambre on RGBWA+UV", rgbwauv, "#FF9000", { red: 0, green: 4240, blue: 0, white: 0, amber: 65535, uv: 0 }],
    ["Orange on RGBWA+UV", rgbwauv, "#FF4A00", { red: 47380, green: 0, blue: 0, white: 0, amber: 65535, uv: 0 }],
    ["Orange on RGB", rgb, "#FF4A00", { red: 65535, green: 19018, blue: 0 }],
    ["Violet on RGBWA+UV", rgbwauv, "#8A00FF", { red: 35466, green: 0, blue: 65535, white: 0, amber: 0, uv: 24826 }],
    ["Blanc on RGBW", rgbw, "#FFFFFF", { red: 0, green: 0, blue: 0, white: 65535 }],
    ["Blanc on RGB", rgb, "#FFFFFF", { red: 65535, green: 65535, blue: 65535 }],
    ["Rouge on CMY", cmy, "#FF0000", { cyan: 0, magenta: 65535, yellow: 65535 }],
    ["Cyan on a wheel, rainbow back to rest", wheelWithRest, "#00E5FF", { color: 20 * 256, rainbow: 1234 }],
    ["Cyan on a wheel without a rest value: rainbow off", wheelNoRest, "#00E5FF", { color: 20 * 256, rainbow: 0 }],
  ])("%s", (_, p, hex, expected) => {
    expect(colourValues(p, hex)).toEqual(expected);
  });

  it("leaves a fixture without wheel, emitters or CMY alone", () => {
    expect(colourValues(bare, "#FF0000")).toBeUndefined();
    expect(colourValues(rgb, "red")).toBeUndefined();
  });
});

describe("shown colours", () => {
  it("brings emitters to full brightness and names what is near", () => {
    expect(emitterHex({})).toBe("#000000");
    expect(emitterHex({ white: 0.5 })).toBe("#FFFFFF");
    expect(emitterHex({ red: 1, amber: 1 })).toBe("#FF4600");
    expect(nearestColourName("#FFFFFF")).toBe("Blanc");
    expect(nearestColourName("#FF0010")).toBe("Rouge");
    expect(nearestColourName("#808080")).toBeUndefined();
    expect(averageHex("#FF0000", "#0000FF")).toBe("#800080");
  });

  it("locates a value on a wheel: slot, half position, shake, or nowhere", () => {
    const gobo = { ...wheel, half: undefined, slots: [{ label: "G", value: 7, shake: [100, 110] as [number, number] }] };
    expect(wheelPosition(wheel as never, 10)).toMatchObject({ index: 1, half: false, shake: false });
    expect(wheelPosition(wheel as never, 15)).toMatchObject({ index: 1, half: true });
    expect(wheelPosition(gobo as never, 105)).toMatchObject({ index: 0, shake: true });
    expect(wheelPosition(wheel as never, 99)).toEqual({ index: -1, half: false, shake: false });
  });

  const fixture = (p: string): ExpandedFixture => ({ id: 1, name: "F", profile: p, mode: "m", universe: 1, address: 1, x: 0, y: 0 });
  it.each([
    ["a black mix", "t-rgb", { "1.red": 0, "1.green": 0, "1.blue": 0 }, { hex: "#2A2A30", css: "#2A2A30", label: "Noir" }],
    ["a white-only mix", "t-rgbw", { "1.red": 0, "1.green": 0, "1.blue": 0, "1.white": 65535 }, { hex: "#FFFFFF", label: "Blanc" }],
    ["an unnamed mix", "t-rgb", { "1.red": 20000, "1.green": 65535, "1.blue": 40000 }, { hex: "#4EFF9C", label: "Mélange" }],
    ["CMY", "t-cmy", { "1.cyan": 30000, "1.magenta": 30000 }, { hex: "#8A8AFF", label: "Trichromie" }],
    ["no colour at all", "t-bare", {}, { hex: "#FFF3DC", css: "#FFF3DC", label: "" }],
    ["an unknown profile", "nope", {}, { hex: "#FFF3DC", label: "" }],
    ["a running rainbow", "t-wheel", { "1.rainbow": 200 * 256 }, { hex: "#FF2AA0", label: "Arc-en-ciel" }],
    ["a slot without colour", "t-wheel", { "1.color": 30 * 256 }, { hex: "#FFE2B0", css: "#FFE2B0", label: "Effet" }],
    [
      "a half position",
      "t-wheel",
      { "1.color": 15 * 256 },
      { hex: "#0080FF", css: "linear-gradient(90deg, #0000FF 0 50%, #00FFFF 50% 100%)", label: "Bleu / Cyan" },
    ],
    ["a coloured slot", "t-wheel", { "1.color": 10 * 256 }, { hex: "#0000FF", css: "#0000FF", label: "Bleu" }],
  ])("fixtureColour of %s", (_, p, values, expected) => {
    expect(fixtureColour(fixture(p), values)).toMatchObject(expected);
  });
});
