// Turning a target colour into a fixture's attribute values: wheel, subtractive CMY or LED emitters.
import type { FixtureProfile } from "../profiles/types";
import { colourWheel, controlFor, controlGroups, profileDefault } from "../profiles/registry";
import { hexToRgb, isObject, list, putOwn } from "./safe";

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

// Faders named prefix + emitter + suffix (bgRed, red2), grouped by prefix and suffix; RGB groups only.
export function secondaryColourGroups(profile: FixtureProfile | undefined): Map<Emitter, string>[] {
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
    const rainbow = profileDefault(profile, "rainbow");
    if (rainbow !== undefined) out.rainbow = rainbow;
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
