// Turning a target colour into a fixture's attribute values: wheel, subtractive CMY or LED emitters.
import type { FixtureProfile, WheelControl, WheelSlot } from "../profiles/types";
import { colourWheel, controlFor, controlGroups, findProfile, inRange, profileDefault, to8, valueText } from "../profiles/registry";
import { programmerValue } from "./fixtures";
import { clamp01, cssColour, hexToRgb, isFiniteNumber, isObject, list, putOwn } from "./safe";
import type { ExpandedFixture } from "./types";

export const emitterAttrs = ["red", "green", "blue", "white", "amber", "uv"] as const;
export type Emitter = (typeof emitterAttrs)[number];
export const colourAttrs: readonly string[] = ["color", "rainbow", ...emitterAttrs];

function hasFader(profile: FixtureProfile | undefined, attr: string): boolean {
  return controlFor(profile, attr)?.type === "fader";
}

export function mixedEmitters(profile: FixtureProfile | undefined): Emitter[] {
  return emitterAttrs.filter((e) => hasFader(profile, e));
}

const kEmitterWord = /^(.*?)(red|green|blue|white|amber|uv)(.*)$/i;

const secondaryCache = new WeakMap<FixtureProfile, Map<Emitter, string>[]>();

// Faders named prefix + emitter + suffix (bgRed, red2), grouped by prefix and suffix; RGB groups only.
// Cached per profile object: the views ask for every fixture at every redraw.
export function secondaryColourGroups(profile: FixtureProfile | undefined): Map<Emitter, string>[] {
  if (!profile) return [];
  let hit = secondaryCache.get(profile);
  if (!hit) secondaryCache.set(profile, (hit = findSecondaryGroups(profile)));
  return hit;
}

function findSecondaryGroups(profile: FixtureProfile): Map<Emitter, string>[] {
  const groups = new Map<string, Map<Emitter, string>>();
  for (const group of controlGroups(profile)) {
    for (const control of list(group.controls)) {
      if (!isObject(control) || control.type !== "fader" || typeof control.attr !== "string") continue;
      const attr = control.attr;
      const m = kEmitterWord.exec(attr);
      if (!m || (m[1] === "" && m[3] === "")) continue;
      const key = `${m[1]!.toLowerCase()}\u0000${m[3]!.toLowerCase()}`;
      const emitter = m[2]!.toLowerCase() as Emitter;
      let entry = groups.get(key);
      if (!entry) groups.set(key, (entry = new Map()));
      if (!entry.has(emitter)) entry.set(emitter, attr);
    }
  }
  return [...groups.values()].filter((g) => g.has("red") && g.has("green") && g.has("blue"));
}

export function mixesColour(profile: FixtureProfile | undefined): boolean {
  return (
    (hasFader(profile, "red") && hasFader(profile, "green") && hasFader(profile, "blue")) ||
    secondaryColourGroups(profile).length > 0
  );
}

export function mixEmitters(emitters: readonly Emitter[], r: number, g: number, b: number): Partial<Record<Emitter, number>> {
  const has = (e: Emitter) => emitters.includes(e);
  const lv: Record<Emitter, number> = { red: r, green: g, blue: b, white: 0, amber: 0, uv: 0 };
  if (has("white")) {
    const w = Math.min(r, g, b);
    lv.white = w;
    lv.red -= w;
    lv.green -= w;
    lv.blue -= w;
  }
  if (has("amber")) {
    const a = lv.red > lv.blue ? Math.min(lv.red, 2 * lv.green) : 0;
    lv.amber = a;
    lv.red -= a;
    lv.green = Math.max(0, lv.green - 0.5 * a);
  }
  if (has("uv")) lv.uv = lv.blue > 0.3 * lv.red ? 0.7 * Math.min(lv.red, lv.blue) : 0;
  let s = 0;
  for (const e of emitters) s = Math.max(s, lv[e]);
  const out: Partial<Record<Emitter, number>> = {};
  for (const e of emitters) out[e] = s <= 0.002 ? 0 : Math.min(1, Math.max(0, lv[e] / s));
  return out;
}

// Attribute → 16-bit value making the colour, or undefined when the fixture cannot make colours.
export function colourValues(profile: FixtureProfile | undefined, colour: string): Record<string, number> | undefined {
  const rgb = hexToRgb(colour);
  if (!rgb || !profile) return undefined;
  const [r, g, b] = [rgb[0] / 255, rgb[1] / 255, rgb[2] / 255];
  const wheel = colourWheel(profile);
  if (wheel) {
    let best: number | undefined;
    let bestDist = Infinity;
    for (const slot of list(wheel.slots)) {
      const slotRgb = hexToRgb((slot as { hex?: unknown }).hex);
      const value = (slot as { value?: unknown }).value;
      if (!slotRgb || typeof value !== "number") continue;
      const dist = (slotRgb[0] / 255 - r) ** 2 + (slotRgb[1] / 255 - g) ** 2 + (slotRgb[2] / 255 - b) ** 2;
      if (dist < bestDist) {
        bestDist = dist;
        best = value;
      }
    }
    if (best === undefined) return undefined;
    const out: Record<string, number> = { color: best * 256 };
    // A colour tile stops a running rainbow: back to its rest value, or off.
    const rainbow = profileDefault(profile, "rainbow");
    if (rainbow !== undefined) out.rainbow = rainbow;
    else if (controlFor(profile, "rainbow")) out.rainbow = 0;
    return out;
  }
  if (!mixesColour(profile)) {
    if (!(hasFader(profile, "cyan") && hasFader(profile, "magenta") && hasFader(profile, "yellow"))) return undefined;
    const m = Math.max(r, g, b, 0.001);
    return {
      cyan: Math.round((1 - r / m) * 65535),
      magenta: Math.round((1 - g / m) * 65535),
      yellow: Math.round((1 - b / m) * 65535),
    };
  }
  const out: Record<string, number> = {};
  const emitters = mixedEmitters(profile);
  if (emitters.length >= 3) {
    const levels = mixEmitters(emitters, r, g, b);
    for (const e of emitters) out[e] = Math.round((levels[e] ?? 0) * 65535);
  }
  for (const group of secondaryColourGroups(profile)) {
    const present = emitterAttrs.filter((e) => group.has(e));
    const levels = mixEmitters(present, r, g, b);
    for (const e of present) putOwn(out, group.get(e)!, Math.round((levels[e] ?? 0) * 65535));
  }
  return out;
}

export const colourNames: ReadonlyArray<{ name: string; hex: string }> = [
  { name: "Blanc", hex: "#FFFFFF" },
  { name: "Rouge", hex: "#FF0000" },
  { name: "Orange", hex: "#FF6A00" },
  { name: "Ambre", hex: "#FFAA00" },
  { name: "Jaune", hex: "#FFE000" },
  { name: "Vert", hex: "#00FF20" },
  { name: "Cyan", hex: "#00E5FF" },
  { name: "Bleu", hex: "#0028FF" },
  { name: "Violet", hex: "#8A00FF" },
  { name: "Magenta", hex: "#FF00B4" },
  { name: "Rose", hex: "#FF6FA8" },
];

export const rainbowGradient = "linear-gradient(135deg, #ff1a1a, #ffd400, #19d14a, #00d2ff, #1f3bff, #ff2aa0)";

function byteHex(v: number): string {
  const b = Math.round(Math.min(255, Math.max(0, v)));
  return b.toString(16).toUpperCase().padStart(2, "0");
}

/** `#RRGGBB` of three channels on 0..255, each rounded and held in range. */
export function rgbHex(r: number, g: number, b: number): string {
  return `#${byteHex(r)}${byteHex(g)}${byteHex(b)}`;
}

// The colour a set of emitter levels (0..1) makes, brought to full brightness.
export function emitterHex(levels: Partial<Record<Emitter, number>>): string {
  const lv = (e: Emitter) => {
    const v = levels[e];
    return isFiniteNumber(v) ? v : 0;
  };
  const R = lv("red") + lv("white") + lv("amber") + 0.45 * lv("uv");
  const G = lv("green") + lv("white") + 0.55 * lv("amber");
  const B = lv("blue") + lv("white") + lv("uv");
  const s = Math.max(R, G, B);
  if (!(s > 0.002)) return "#000000";
  return rgbHex((R / s) * 255, (G / s) * 255, (B / s) * 255);
}

function distance(a: readonly number[], b: readonly number[]): number {
  let d = 0;
  for (let i = 0; i < 3; i += 1) d += ((a[i]! - b[i]!) / 255) ** 2;
  return d;
}

const namedRgb = colourNames.map((entry) => ({ name: entry.name, rgb: hexToRgb(entry.hex)! }));

export function nearestColourName(colour: string): string | undefined {
  const rgb = hexToRgb(colour);
  if (!rgb) return undefined;
  let best: string | undefined;
  let bestDist = 0.12;
  for (const entry of namedRgb) {
    const d = distance(rgb, entry.rgb);
    if (d < bestDist) {
      bestDist = d;
      best = entry.name;
    }
  }
  return best;
}

export function averageHex(a: string, b: string): string {
  const x = hexToRgb(a) ?? [0, 0, 0];
  const y = hexToRgb(b) ?? x;
  return rgbHex((x[0] + y[0]) / 2, (x[1] + y[1]) / 2, (x[2] + y[2]) / 2);
}

// The slots of a wheel a reader can use: objects with a numeric value.
export function wheelSlots(wheel: WheelControl | undefined): WheelSlot[] {
  return list(wheel?.slots).filter((s) => isObject(s) && isFiniteNumber(s.value)) as unknown as WheelSlot[];
}

export interface WheelPosition {
  slot?: WheelSlot;
  index: number;
  half: boolean;
  shake: boolean;
}

// Where an 8-bit value sits on a wheel: on a slot, half-way to the next one, or in a slot's shake range.
export function wheelPosition(wheel: WheelControl | undefined, value: number): WheelPosition {
  const slots = wheelSlots(wheel);
  let index = slots.findIndex((s) => s.value === value);
  if (index >= 0) return { slot: slots[index], index, half: false, shake: false };
  const half = wheel?.half;
  if (isFiniteNumber(half) && half !== 0) {
    index = slots.findIndex((s) => s.value + half === value);
    if (index >= 0) return { slot: slots[index], index, half: true, shake: false };
  }
  index = slots.findIndex((s) => Array.isArray(s.shake) && inRange({ from: s.shake[0], to: s.shake[1] }, value));
  if (index >= 0) return { slot: slots[index], index, half: false, shake: true };
  return { index: -1, half: false, shake: false };
}

export interface FixtureColour {
  hex: string;
  css: string;
  label: string;
}

function plain(hex: string, label: string): FixtureColour {
  return { hex, css: hex, label };
}

// The colour a fixture shows with the programmer's values (profile defaults where unset).
export function fixtureColour(fixture: ExpandedFixture, values: Record<string, number>): FixtureColour {
  const profile = findProfile(fixture.profile);
  const value = (attr: string) => programmerValue(values, fixture, attr);
  const wheel = colourWheel(profile);
  if (profile && !wheel) {
    if (mixesColour(profile)) {
      const levels: Partial<Record<Emitter, number>> = {};
      for (const e of mixedEmitters(profile)) levels[e] = clamp01(value(e) / 65535);
      const hex = emitterHex(levels);
      if (hex === "#000000") return plain("#2A2A30", "Noir");
      return plain(hex, nearestColourName(hex) ?? "Mélange");
    }
    if (hasFader(profile, "cyan") && hasFader(profile, "magenta") && hasFader(profile, "yellow")) {
      const part = (attr: string) => (1 - clamp01(value(attr) / 65535)) * 255;
      const hex = rgbHex(part("cyan"), part("magenta"), part("yellow"));
      return plain(hex, nearestColourName(hex) ?? "Trichromie");
    }
  }
  if (!profile || !wheel) return plain("#FFF3DC", "");
  if (controlFor(profile, "rainbow") && to8(value("rainbow")) >= 128) {
    return { hex: "#FF2AA0", css: rainbowGradient, label: "Arc-en-ciel" };
  }
  const colour = value("color");
  const position = wheelPosition(wheel, to8(colour));
  const slot = position.slot;
  if (!slot || !hexToRgb(slot.hex)) return plain("#FFE2B0", valueText(profile, "color", colour));
  const hex = cssColour(slot.hex, "#FFE2B0");
  const label = typeof slot.label === "string" ? slot.label : "";
  if (position.half) {
    const slots = wheelSlots(wheel);
    const next = slots[(position.index + 1) % slots.length]!;
    const nextHex = cssColour(next.hex, hex);
    const nextLabel = typeof next.label === "string" ? next.label : "";
    return {
      hex: averageHex(hex, nextHex),
      css: `linear-gradient(90deg, ${hex} 0 50%, ${nextHex} 50% 100%)`,
      label: `${label} / ${nextLabel}`,
    };
  }
  return plain(hex, label);
}

// Zone colours as drawn: only "#RRGGBB" from a document reaches SVG (built on `cssColour`).
export { zoneColour } from "../plan/points";
