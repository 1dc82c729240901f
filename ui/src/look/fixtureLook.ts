// The visual state of a fixture at one instant, read from attribute values; shared by the sky and 3D views.
import type { BeamLook, FixtureProfile, ProfileControl, ProfileMode, ValueRange, WheelControl } from "../profiles/types";
import { channelAttr, channelsOf, controlGroups, findMode, profileDefault, to8 } from "../profiles/registry";
import { rgbHex, wheelPosition, wheelSlots } from "../show/colour";
import { clamp01, isFiniteNumber, isObject, list, own } from "../show/safe";
import type { ExpandedFixture } from "../show/types";

export interface Facet {
  count: number;
  spread: number;
  rot: number;
  center: boolean;
}

export interface FixtureLook {
  level: number;
  deg: number;
  soft: 0 | 1;
  blur: 0 | 1 | 2;
  gobo: number;
  goboRot: number;
  fan: Facet[];
  hue: number | null;
  colors?: string[];
  fog: number;
  panel: number;
  dir?: [number, number];
}

export type Values = Record<string, number>;
type Fixture = Pick<ExpandedFixture, "id" | "mode"> & { parent?: number };

const kTwoPi = 2 * Math.PI;

export function frac(x: number): number {
  return x - Math.floor(x);
}

// ---- per-profile caches: controls by attribute, channel sets by mode, lower-case labels ----

interface ProfileInfo {
  controls: Map<string, ProfileControl>;
  modes: Map<unknown, Set<string>>;
  intensity: string[];
}

const infoCache = new WeakMap<FixtureProfile, ProfileInfo>();

function infoOf(profile: FixtureProfile): ProfileInfo {
  let info = infoCache.get(profile);
  if (info) return info;
  const controls = new Map<string, ProfileControl>();
  for (const group of controlGroups(profile)) {
    for (const control of list(group.controls)) {
      if (!isObject(control) || control.type === "action" || typeof control.attr !== "string") continue;
      if (!controls.has(control.attr)) controls.set(control.attr, control as unknown as ProfileControl);
    }
  }
  const intensity = list(profile.intensity).filter((a): a is string => typeof a === "string");
  info = { controls, modes: new Map(), intensity };
  infoCache.set(profile, info);
  return info;
}

function attrsOf(profile: FixtureProfile, modeId: unknown): Set<string> {
  const info = infoOf(profile);
  let attrs = info.modes.get(modeId);
  if (!attrs) {
    const mode: ProfileMode | undefined = findMode(profile, modeId);
    attrs = new Set(channelsOf(mode).map(channelAttr));
    info.modes.set(modeId, attrs);
  }
  return attrs;
}

function control(profile: FixtureProfile, attr: string): ProfileControl | undefined {
  return infoOf(profile).controls.get(attr);
}

const lowerCache = new Map<string, string>();

function lower(label: unknown): string {
  if (typeof label !== "string") return "";
  let l = lowerCache.get(label);
  if (l === undefined) {
    l = label.toLowerCase();
    if (lowerCache.size > 4096) lowerCache.clear();
    lowerCache.set(label, l);
  }
  return l;
}

function has(profile: FixtureProfile, fixture: Fixture, attr: string): boolean {
  return attrsOf(profile, fixture.mode).has(attr);
}

function value(profile: FixtureProfile, values: Values, fixture: Fixture, attr: string): number {
  const v = own(values, `${fixture.id}.${attr}`);
  if (typeof v === "number") return v;
  return profileDefault(profile, attr) ?? 0;
}

function dmx(profile: FixtureProfile, values: Values, fixture: Fixture, attr: string): number {
  return to8(value(profile, values, fixture, attr));
}

function on(profile: FixtureProfile, values: Values, fixture: Fixture, attr: string): boolean {
  return has(profile, fixture, attr) && dmx(profile, values, fixture, attr) >= 128;
}

// ---- ranges ----

function holds(range: ValueRange, v: number): boolean {
  return isFiniteNumber(range.from) && isFiniteNumber(range.to) && v >= Math.min(range.from, range.to) && v <= Math.max(range.from, range.to);
}

function rangesOf(value: unknown): ValueRange[] {
  return list(value).filter((r) => isObject(r) && isFiniteNumber(r.from) && isFiniteNumber(r.to)) as unknown as ValueRange[];
}

export function rangeFraction(range: ValueRange, v: number): number {
  if (range.from === range.to) return 0;
  const f = (v - range.from) / (range.to - range.from);
  return f < 0 ? 0 : f > 1 ? 1 : f;
}

// The first proper range holding v, else the first (single-value) one holding it.
function rangeHolding(ranges: readonly ValueRange[], v: number): ValueRange | undefined {
  return ranges.find((r) => r.from !== r.to && holds(r, v)) ?? ranges.find((r) => holds(r, v));
}

export function controlRangeAt(profile: FixtureProfile | undefined, attr: string, v: number): ValueRange | undefined {
  const c = profile && control(profile, attr);
  if (!c) return undefined;
  if (c.type === "modes") {
    const ranges = rangesOf(c.modes);
    const hit = rangeHolding(ranges, v);
    if (hit) return hit;
    let best: ValueRange | undefined;
    for (const r of ranges) {
      if (r.from !== r.to) continue;
      if (!best || Math.abs(r.from - v) < Math.abs(best.from - v)) best = r;
    }
    return best;
  }
  if (c.type === "fader") return rangesOf(c.presets).find((r) => holds(r, v));
  if (c.type === "wheel") {
    const slots = wheelSlots(c);
    let slot = wheelPosition(c, v).slot;
    if (!slot) {
      for (const s of slots) if (!slot || Math.abs(s.value - v) < Math.abs(slot.value - v)) slot = s;
    }
    return slot ? { label: typeof slot.label === "string" ? slot.label : "", from: slot.value, to: slot.value } : undefined;
  }
  return undefined;
}

// ---- labels ----

export const colourWordTable: ReadonlyArray<{ words: readonly string[]; hex: string }> = [
  { words: ["rouge", "red"], hex: "#FF1A1A" },
  { words: ["vert", "green"], hex: "#19FF4A" },
  { words: ["bleu", "blue"], hex: "#2A4BFF" },
  { words: ["jaune", "yellow"], hex: "#FFE600" },
  { words: ["cyan"], hex: "#00E5FF" },
  { words: ["magenta", "violet", "purple", "pink", "rose"], hex: "#FF2AD0" },
  { words: ["blanc", "white"], hex: "#FFFFFF" },
  { words: ["orange", "ambre", "amber"], hex: "#FF8A00" },
  { words: ["uv"], hex: "#7A2BFF" },
];

const colourWordCache = new Map<string, string[]>();

// "Rouge + Vert" → two colours; pieces naming no colour are dropped.
export function colourWords(label: string): string[] {
  const hit = colourWordCache.get(label);
  if (hit) return hit;
  const out: string[] = [];
  for (const piece of lower(label).split(/\+|\/|&|,|-| et /)) {
    const row = colourWordTable.find((r) => r.words.some((w) => piece.includes(w)));
    if (row) out.push(row.hex);
  }
  if (colourWordCache.size > 4096) colourWordCache.clear();
  colourWordCache.set(label, out);
  return out;
}

const kOffWords = ["sans", "éteint", "noir", "fermé", "blackout", "black", "off", "none", "aucun", "close", "closed", "laser éteint", "arrêt"];
const kWordChar = /[\p{L}\p{N}_]/u;
const offCache = new Map<string, boolean>();

export function offLabel(label: string): boolean {
  const hit = offCache.get(label);
  if (hit !== undefined) return hit;
  const l = lower(label);
  const result = kOffWords.some((w) => l.startsWith(w) && (l.length === w.length || !kWordChar.test(l.charAt(w.length))));
  if (offCache.size > 4096) offCache.clear();
  offCache.set(label, result);
  return result;
}

// ---- intensity, shutter, flashes, speeds ----

const kNoPanDefaultKinds = new Set(["laser", "effect", "strobe", "blinder", "fog"]);

export function fixtureIntensity(profile: FixtureProfile | undefined, fixture: Fixture, values: Values): number {
  if (!profile) return 0;
  const attrs = infoOf(profile).intensity.filter((a) => has(profile, fixture, a));
  if (attrs.length === 0) {
    const part = fixture.parent !== undefined;
    return part && has(profile, fixture, "pan") && !kNoPanDefaultKinds.has(String(profile.kind)) ? 0 : 1;
  }
  const dimmers = attrs.filter((a) => a.startsWith("dimmer"));
  let best = 0;
  for (const a of dimmers.length > 0 ? dimmers : attrs) best = Math.max(best, value(profile, values, fixture, a));
  return best / 65535;
}

export function hash01(n: number): number {
  const m = 4294967296;
  let h = ((Math.trunc(n) % m) + m) % m;
  h = (h ^ 0x9e3779b9) >>> 0;
  h = Math.imul(h ^ (h >>> 16), 0x85ebca6b) >>> 0;
  h = Math.imul(h ^ (h >>> 13), 0xc2b2ae35) >>> 0;
  h = (h ^ (h >>> 16)) >>> 0;
  return h / m;
}

function strobeRanges(profile: FixtureProfile): ValueRange[] | undefined {
  const c = control(profile, "strobe");
  return c?.type === "modes" ? rangesOf(c.modes) : undefined;
}

// The range of a "modes" strobe control holding a value.
export function strobeRangeAt(profile: FixtureProfile | undefined, v: number): ValueRange | undefined {
  const ranges = profile && strobeRanges(profile);
  return ranges ? rangeHolding(ranges, v) : undefined;
}

// Whether a strobe value leaves the shutter open, closed, or flashing: the same label rules for the shutter
// factor and the sky's beam triangles.
export function shutterState(profile: FixtureProfile | undefined, v: number): "open" | "closed" | "flash" {
  const ranges = profile && strobeRanges(profile);
  if (!ranges) return "open";
  const range = rangeHolding(ranges, v);
  if (!range) return v <= 3 && ranges.some((r) => lower(r.label).includes("ferm")) ? "closed" : "open";
  const l = lower(range.label);
  if (l.includes("ouvert") || l.includes("sans") || l.includes("open")) return "open";
  if (l.includes("ferm")) return "closed";
  return "flash";
}

export function shutterFactor(profile: FixtureProfile | undefined, v: number, t: number, id: number): number {
  const ranges = profile && strobeRanges(profile);
  if (!ranges) return 1;
  const state = shutterState(profile, v);
  if (state !== "flash") return state === "open" ? 1 : 0;
  const range = rangeHolding(ranges, v)!;
  const l = lower(range.label);
  const u = rangeFraction(range, v);
  if (l.includes("impuls")) return Math.exp(-6 * frac(t * (1 + 14 * u)));
  if (l.includes("aléatoire") || l.includes("aleatoire") || l.includes("random")) {
    const m = l.includes("lent") ? 2 : l.includes("moyen") ? 5 : l.includes("rapide") ? 10 : 2 + 8 * u;
    const p = Math.floor(t * m);
    return hash01(p * 7919 + id * 104729) < 0.45 ? Math.exp(-7 * frac(t * m)) : 0;
  }
  return frac(t * (1 + 19 * u)) < 0.22 ? 1 : 0;
}

export function flashFactor(profile: FixtureProfile | undefined, fixture: Fixture, values: Values, t: number): number {
  if (!profile) return 1;
  let f = 1;
  if (has(profile, fixture, "strobe")) f *= shutterFactor(profile, dmx(profile, values, fixture, "strobe"), t, fixture.id);
  if (has(profile, fixture, "strobeRate")) {
    const i = value(profile, values, fixture, "strobeRate") / 65535;
    const u = has(profile, fixture, "strobeDur") ? 0.04 + (0.4 * value(profile, values, fixture, "strobeDur")) / 65535 : 0.18;
    const rate = 0.5 + 24 * i;
    f *= frac(t * rate) < Math.max(0.05, Math.min(0.9, u * (rate / 6 + 0.5))) ? 1 : 0;
  }
  return f;
}

export function controlSpeed(
  profile: FixtureProfile | undefined,
  attr: string,
  fixture: Fixture,
  values: Values,
  d = 0.6,
): number {
  const c = profile && control(profile, attr);
  if (!profile || !c) return d;
  const v = dmx(profile, values, fixture, attr);
  if (c.type === "fader" && rangesOf(c.presets).length === 0) return v < 3 ? 0 : 0.3 + (4 * v) / 255;
  const range = controlRangeAt(profile, attr, v);
  if (!range) return d;
  const l = lower(range.label);
  if (l.includes("arrêt") || l.includes("arret") || l.includes("stop") || l.includes("sans") || l.includes("off")) return 0;
  const f = 0.4 + 3.5 * rangeFraction(range, v);
  return l.includes("↺") || l.includes("anti") || l.includes("gauche") || l.includes("left") ? -f : f;
}

export function prismRotation(profile: FixtureProfile, fixture: Fixture, values: Values, t: number): number {
  const c = control(profile, "prismRot");
  if (c?.type !== "modes") return 0;
  const v = dmx(profile, values, fixture, "prismRot");
  const ranges = rangesOf(c.modes);
  const range =
    ranges.find((r) => r.from !== r.to && holds(r, v) && lower(r.label).includes("rotation")) ?? ranges.find((r) => holds(r, v));
  if (!range) return 0;
  const l = lower(range.label);
  const f = rangeFraction(range, v);
  if (l.includes("angle")) return f * kTwoPi;
  if (l.includes("rotation")) return (l.includes("↺") ? -1 : 1) * t * (0.3 + 2.2 * f) * kTwoPi * 0.25;
  return 0;
}

export function fogOutput(profile: FixtureProfile | undefined, fixture: Fixture, values: Values): number {
  if (!profile || profile.kind !== "fog") return 0;
  const c = control(profile, "fog");
  if (!c || !has(profile, fixture, "fog")) return 0;
  const o = value(profile, values, fixture, "fog") / 65535;
  if (c.type === "fader" && rangesOf(c.presets).length === 0) return o;
  const v = dmx(profile, values, fixture, "fog");
  const range = controlRangeAt(profile, "fog", v);
  if (!range) return o;
  const l = lower(range.label);
  if (offLabel(range.label) || l.includes("no fog") || l.includes("sans fum")) return 0;
  if (range.from === range.to) return 1;
  return 0.25 + 0.75 * rangeFraction(range, v);
}

// ---- the looks ----

function beamOf(profile: FixtureProfile): BeamLook {
  return isObject(profile.beam3d) ? profile.beam3d : { deg: 20 };
}

export const offLook: Readonly<FixtureLook> = Object.freeze({
  level: 0,
  deg: 20,
  soft: 0,
  blur: 0,
  gobo: 0,
  goboRot: 0,
  fan: [],
  hue: null,
  fog: 0,
  panel: 0,
}) as FixtureLook;


function laserLook(profile: FixtureProfile, fixture: Fixture, values: Values, t: number): FixtureLook {
  let u = fixtureIntensity(profile, fixture, values) * flashFactor(profile, fixture, values, t);
  let colours: string[] = [];
  if (has(profile, fixture, "laserColor")) {
    const v = dmx(profile, values, fixture, "laserColor");
    const range = controlRangeAt(profile, "laserColor", v);
    if (range) {
      if (offLabel(range.label)) u = 0;
      colours = colourWords(range.label);
      if (colours.length === 0) colours = [colourWordTable[(v >> 5) % 8]!.hex];
    }
  } else if (["red", "green", "blue"].some((a) => has(profile, fixture, a))) {
    const c = (a: string) => (has(profile, fixture, a) ? value(profile, values, fixture, a) / 65535 : 0);
    const [r, g, b] = [c("red"), c("green"), c("blue")];
    const M = Math.max(r, g, b);
    if (M <= 0.01) u = 0;
    else colours = [rgbHex((r / M) * 255, (g / M) * 255, (b / M) * 255)];
  }
  if (has(profile, fixture, "laserMode")) {
    const range = controlRangeAt(profile, "laserMode", dmx(profile, values, fixture, "laserMode"));
    if (range && offLabel(range.label)) u = 0;
  }
  if (colours.length === 0) colours = ["#FF1A1A", "#19FF4A"];
  const m = has(profile, fixture, "laserPattern") ? dmx(profile, values, fixture, "laserPattern") : 40;
  const n = 6 + ((7 * m + 3) % 11);
  let b = has(profile, fixture, "laserSize") ? 3 + (34 * value(profile, values, fixture, "laserSize")) / 65535 : 14;
  if (has(profile, fixture, "laserWave")) {
    b *= 0.75 + 0.25 * Math.sin(t * (1 + (6 * value(profile, values, fixture, "laserWave")) / 65535));
  }
  let y = (m / 255) * Math.PI;
  for (const a of ["laserRot", "laserRotX", "laserRotY"]) {
    if (has(profile, fixture, a)) y += t * controlSpeed(profile, a, fixture, values, 0);
  }
  if (!has(profile, fixture, "laserRot")) y += 0.25 * t;
  const dir: [number, number] = [
    has(profile, fixture, "laserX") ? (value(profile, values, fixture, "laserX") / 65535 - 0.5) * 60 : 0,
    has(profile, fixture, "laserY") ? (value(profile, values, fixture, "laserY") / 65535 - 0.5) * 40 : 0,
  ];
  return {
    level: clamp01(u),
    deg: 0.35,
    soft: 0,
    blur: 0,
    gobo: 0,
    goboRot: 0,
    fan: [{ count: n, spread: b, rot: y, center: false }],
    hue: null,
    colors: Array.from({ length: n }, (_, i) => colours[i % colours.length]!),
    fog: 0,
    panel: 0,
    dir,
  };
}

function rayLook(profile: FixtureProfile, beam: BeamLook, fixture: Fixture, values: Values, t: number): FixtureLook {
  let s = fixtureIntensity(profile, fixture, values) * flashFactor(profile, fixture, values, t);
  let colours: string[] | undefined;
  if (control(profile, "color") && has(profile, fixture, "color")) {
    const range = controlRangeAt(profile, "color", dmx(profile, values, fixture, "color"));
    if (range) {
      if (offLabel(range.label)) s = 0;
      const words = colourWords(range.label);
      if (words.length >= 2) colours = words;
    }
  }
  const r = isFiniteNumber(beam.rays) ? beam.rays : 8;
  const speedAttr = ["fxRot", "spin", "colorRot"].find((a) => has(profile, fixture, a));
  const p = speedAttr ? t * controlSpeed(profile, speedAttr, fixture, values) : 0.6 * t;
  const fan: Facet[] = [{ count: r, spread: 26, rot: p, center: false }];
  if (r > 6) fan.push({ count: Math.ceil(r / 2), spread: 12, rot: -0.7 * p, center: false });
  const look: FixtureLook = { level: clamp01(s), deg: 3.5, soft: 0, blur: 1, gobo: 0, goboRot: 0, fan, hue: null, fog: 0, panel: 0 };
  if (colours) {
    const total = fan.reduce((n, f) => n + f.count, 0);
    look.colors = Array.from({ length: total }, (_, i) => colours[i % colours.length]!);
  }
  return look;
}

function goboOf(
  profile: FixtureProfile,
  fixture: Fixture,
  values: Values,
  t: number,
): { gobo: number; goboRot: number } {
  const c = control(profile, "gobo");
  if (c?.type !== "wheel" || !has(profile, fixture, "gobo")) return { gobo: 0, goboRot: 0 };
  const wheel: WheelControl = c;
  const v = dmx(profile, values, fixture, "gobo");
  const slots = wheelSlots(wheel);
  const position = wheelPosition(wheel, v);
  let gobo = 0;
  let goboRot = 0;
  if (position.slot) {
    gobo = position.index;
    const shake = position.slot.shake;
    if (position.shake && Array.isArray(shake)) {
      const w = 2 + (8 * (v - shake[0])) / Math.max(1, shake[1] - shake[0]);
      goboRot = Math.sin(kTwoPi * t * w) * 0.35;
    }
  } else {
    const spin = rangesOf(wheel.spins).find((r) => r.from !== r.to && holds(r, v));
    const F = slots.length;
    if (spin && F > 0) {
      const s = (lower(spin.label).includes("↺") ? -1 : 1) * (0.3 + 2.5 * rangeFraction(spin, v));
      gobo = Math.floor((((t * s) % F) + F) % F);
    }
  }
  if (gobo > 0 && lower(slots[gobo]?.label).includes("ouvert")) gobo = 0;
  return { gobo, goboRot };
}

export function computeFixtureLook(profile: FixtureProfile | undefined, fixture: Fixture, values: Values, t: number): FixtureLook {
  if (!profile) return { ...offLook, fan: [] };
  const beam = beamOf(profile);
  if (profile.kind === "laser") return laserLook(profile, fixture, values, t);
  if (profile.kind === "effect" && beam.rays !== undefined) return rayLook(profile, beam, fixture, values, t);
  const fog = fogOutput(profile, fixture, values);
  const flashy = profile.kind === "strobe" || profile.kind === "blinder";
  let p = fixtureIntensity(profile, fixture, values);
  if (profile.kind === "fog" && infoOf(profile).intensity.length === 0) p = 0;
  if (flashy) p *= flashFactor(profile, fixture, values, t);
  else if (has(profile, fixture, "strobe")) p *= shutterFactor(profile, dmx(profile, values, fixture, "strobe"), t, fixture.id);
  let deg = isFiniteNumber(beam.deg) ? beam.deg : 20;
  const zoom = beam.zoom;
  if (Array.isArray(zoom) && isFiniteNumber(zoom[0]) && isFiniteNumber(zoom[1]) && has(profile, fixture, "zoom")) {
    deg = zoom[0] + ((zoom[1] - zoom[0]) * value(profile, values, fixture, "zoom")) / 65535;
  }
  const frost = on(profile, values, fixture, "frost");
  if (frost) deg += isFiniteNumber(beam.frostDeg) ? beam.frostDeg : 10;
  let blur: 0 | 1 | 2 = 0;
  if (has(profile, fixture, "focus")) {
    const c = Math.abs(value(profile, values, fixture, "focus") / 65535 - 0.5) * 2;
    blur = c > 0.66 ? 2 : c > 0.33 ? 1 : 0;
  }
  if (frost) blur = 2;
  const { gobo, goboRot } = goboOf(profile, fixture, values, t);
  const fan: Facet[] = [];
  const B = has(profile, fixture, "prismRot") ? prismRotation(profile, fixture, values, t) : 0;
  if (isObject(beam.prisms)) {
    for (const [attr, count] of Object.entries(beam.prisms)) {
      if (!isFiniteNumber(count) || !on(profile, values, fixture, attr)) continue;
      const k = fan.length;
      fan.push({ count, spread: 4 + 3 * k, rot: B + 0.4 * k, center: count < 6 });
    }
  }
  const lenses = list(beam.lenses).length;
  if (lenses >= 2 && fan.length === 0) {
    fan.push({ count: Math.min(24, lenses - 1), spread: Math.max(1.2, 0.18 * deg), rot: 0, center: true });
  }
  if (beam.multipoint === true && has(profile, fixture, "zoomRot")) {
    const c = dmx(profile, values, fixture, "zoomRot");
    if (c > 0) {
      let G = 18;
      let F = 0;
      if (c <= 127) G = 4 + (40 * c) / 127;
      else if (c <= 190) F = -t * (0.2 + (1.5 * (c - 128)) / 62);
      else if (c >= 193) F = t * (0.2 + (1.5 * (c - 193)) / 62);
      fan.push({ count: 6, spread: G, rot: F, center: true });
    }
  }
  const level = clamp01(p);
  return {
    level,
    deg: Math.max(0.5, deg),
    soft: frost || flashy ? 1 : 0,
    blur: flashy ? 2 : blur,
    gobo,
    goboRot,
    fan,
    hue: on(profile, values, fixture, "rainbow") ? frac(0.18 * t) : null,
    fog,
    panel: flashy ? level : 0,
  };
}

// The span of a multi-part fixture's bar in metres: the profile's width, else from the number of parts.
export function barLength(profile: FixtureProfile | undefined, parts: number): number {
  const size0 = list(profile?.size)[0];
  return isFiniteNumber(size0) && size0 > 0.1 ? size0 : Math.min(1.6, 0.25 + 0.2 * parts);
}

// Whether a fixture's mode carries an attribute (cached per profile).
export function lookHasAttr(profile: FixtureProfile | undefined, fixture: Fixture, attr: string): boolean {
  return profile !== undefined && has(profile, fixture, attr);
}

export function lookDmx(profile: FixtureProfile | undefined, fixture: Fixture, values: Values, attr: string): number {
  return profile ? dmx(profile, values, fixture, attr) : 0;
}

export function lookValue(profile: FixtureProfile | undefined, fixture: Fixture, values: Values, attr: string): number {
  return profile ? value(profile, values, fixture, attr) : 0;
}
