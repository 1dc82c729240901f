// The building blocks of generated scenes: settings factors, value sets, range and strobe values, effects, looks.
import { hexToBytes } from "../matrix/vocabulary";
import type { FixtureProfile, ValueRange } from "../profiles/types";
import { controlFor, findProfile, profileDefault } from "../profiles/registry";
import { colourValues } from "../show/colour";
import { modeOf } from "../show/fixtures";
import { isFiniteNumber, isObject, list } from "../show/safe";
import type { EffectRecord, ExpandedFixture, FollowEntry, MatrixLookDoc } from "../show/types";

export type Values = Record<string, number>;

export const autoEvents: readonly { id: string; label: string; calm: boolean }[] = [
  { id: "dj", label: "Soirée DJ", calm: false },
  { id: "concert", label: "Concert", calm: false },
  { id: "mariage", label: "Mariage", calm: true },
  { id: "eglise", label: "Église", calm: true },
];

export const autoEnergies: readonly { id: 1 | 2 | 3; label: string }[] = [
  { id: 1, label: "Douce" },
  { id: 2, label: "Moyenne" },
  { id: 3, label: "Forte" },
];

export function isCalm(event: unknown): boolean {
  return autoEvents.find((e) => e.id === event)?.calm === true;
}

function energyOf(energy: unknown): 1 | 2 | 3 {
  return energy === 1 || energy === 3 ? energy : 2;
}

export interface Factors {
  beat: number;
  size: number;
  strobes: boolean;
  calm: boolean;
  energy: 1 | 2 | 3;
}

export function autoFactors(event: unknown, energy: unknown): Factors {
  const e = energyOf(energy);
  const calm = isCalm(event);
  return {
    beat: { 1: 2, 2: 1, 3: 0.5 }[e] * (calm ? 1.5 : 1),
    size: { 1: 0.7, 2: 1, 3: 1.25 }[e] * (calm ? 0.7 : 1),
    strobes: !calm || e === 3,
    calm,
    energy: e,
  };
}

export function profileOf(fixture: ExpandedFixture): FixtureProfile | undefined {
  return findProfile(fixture.profile);
}

// Generation asks the same fixtures about their attributes many times over.
const attrCache = new WeakMap<object, Set<string>>();

export function hasAttr(fixture: ExpandedFixture, attr: string): boolean {
  let attrs = attrCache.get(fixture);
  if (!attrs) {
    const mode = modeOf(fixture)?.mode;
    attrs = new Set(list(mode?.channels).flatMap((ch) => (isObject(ch) && typeof ch.attr === "string" ? [ch.attr] : [])));
    attrCache.set(fixture, attrs);
  }
  return attrs.has(attr);
}

// Only attributes of the fixture's mode are written ("aim" needs pan and tilt), rounded into 16 bits.
export function put(values: Values, fixture: ExpandedFixture, attr: string, value: number | undefined): void {
  if (value === undefined || !Number.isFinite(value)) return;
  const ok = attr === "aim" ? hasAttr(fixture, "pan") && hasAttr(fixture, "tilt") : hasAttr(fixture, attr);
  if (!ok) return;
  // "{id}.{attr}" never names a prototype key, so a plain write is safe and much quicker.
  values[`${fixture.id}.${attr}`] = Math.min(65535, Math.max(0, Math.round(value)));
}

export function merge(...sets: Values[]): Values {
  const out: Values = {};
  for (const set of sets) Object.assign(out, set);
  return out;
}

export function fullValues(fixtures: readonly ExpandedFixture[], level: number): Values {
  const out: Values = {};
  for (const f of fixtures) {
    const profile = profileOf(f);
    put(out, f, "dimmer", level * 65535);
    put(out, f, "strobe", profileDefault(profile, "strobe"));
    put(out, f, "shutter", profileDefault(profile, "shutter"));
  }
  return out;
}

export type ColourChoice = string | ((fixture: ExpandedFixture, index: number) => string);

export function colourSet(fixtures: readonly ExpandedFixture[], colour: ColourChoice): Values {
  const out: Values = {};
  fixtures.forEach((f, i) => {
    const hex = typeof colour === "function" ? colour(f, i) : colour;
    const made = colourValues(profileOf(f), hex);
    if (made) for (const [attr, value] of Object.entries(made)) put(out, f, attr, value);
  });
  return out;
}

export interface BeamLookSpec {
  gobo?: number;
  prism1?: boolean;
  prism2?: boolean;
  rot?: boolean;
  frost?: boolean;
  zoom?: number;
  multi?: "fixe" | "tourne";
}

const kOpenSlot = /ouvert|open/i;

export function goboSlots(profile: FixtureProfile | undefined): { closed: { label: string; value: number }[]; open?: number } {
  const control = controlFor(profile, "gobo");
  if (control?.type !== "wheel") return { closed: [] };
  const slots = list(control.slots).filter((s) => isObject(s) && isFiniteNumber(s.value)) as { label: string; value: number }[];
  return {
    closed: slots.filter((s) => !kOpenSlot.test(String(s.label))),
    open: slots.find((s) => kOpenSlot.test(String(s.label)))?.value,
  };
}

const kHalf = 65535 / 2;

// Written for every fixture given; the caller keeps those allowed to use their beam.
export function beamSet(fixtures: readonly ExpandedFixture[], look: BeamLookSpec): Values {
  const out: Values = {};
  for (const f of fixtures) {
    const profile = profileOf(f);
    const { closed, open } = goboSlots(profile);
    const slot = look.gobo !== undefined && closed.length > 0 ? closed[look.gobo % closed.length]!.value : (open ?? 0);
    put(out, f, "gobo", slot * 256);
    put(out, f, "prism1", look.prism1 ? 200 * 256 : 0);
    put(out, f, "prism2", look.prism2 ? 200 * 256 : 0);
    put(out, f, "prismRot", look.rot ? 150 * 256 : 0);
    put(out, f, "frost", look.frost ? 200 * 256 : 0);
    put(out, f, "zoom", (look.zoom ?? 0.5) * 65535);
    put(out, f, "zoomRot", look.multi === "fixe" ? 84 * 256 : look.multi === "tourne" ? 205 * 256 : 0);
    const focus = profileDefault(profile, "focus") ?? kHalf;
    put(out, f, "focus", look.frost ? focus + (focus >= kHalf ? -0.35 : 0.35) * 65535 : focus);
  }
  return out;
}

// "sans", "off", "laser éteint"… as a whole word at the start of the label.
const kOffLabel = /^(sans|éteint|noir|fermé|arrêt|laser éteint|blackout|black|off|none|aucun|closed|close)(?![\p{L}\p{N}_])/iu;

export function isOffLabel(label: string): boolean {
  return kOffLabel.test(label);
}

/** The ranges of an attribute's control: mode ranges, fader presets, or wheel slots as single values. */
export function controlRanges(profile: FixtureProfile | undefined, attr: string): ValueRange[] | undefined {
  const control = controlFor(profile, attr);
  if (!control) return undefined;
  let raw: unknown[];
  if (control.type === "modes") raw = list(control.modes);
  else if (control.type === "fader") raw = list(control.presets);
  else if (control.type === "wheel") raw = list(control.slots).map((s) => (isObject(s) ? { label: s.label, from: s.value, to: s.value } : s));
  else return undefined;
  return raw.filter(
    (r) => isObject(r) && isFiniteNumber(r.from) && isFiniteNumber(r.to),
  ).map((r) => ({ label: String((r as ValueRange).label ?? ""), from: (r as ValueRange).from, to: (r as ValueRange).to }));
}

/** The 16-bit value of a non-off range picked by index (mod count) or by the first label matching. */
export function rangeValue(profile: FixtureProfile | undefined, attr: string, pick: number | RegExp): number | undefined {
  const ranges = (controlRanges(profile, attr) ?? []).filter((r) => !isOffLabel(r.label));
  if (ranges.length === 0) return undefined;
  const range = typeof pick === "number" ? ranges[((pick % ranges.length) + ranges.length) % ranges.length] : ranges.find((r) => pick.test(r.label));
  return range ? Math.round((range.from + range.to) / 2) * 256 : undefined;
}

export type StrobeKind = "slow" | "fast" | "pulse" | "random" | "other";

/** A byte on the fixture's strobe modes, or undefined without one. */
export function strobeValue(profile: FixtureProfile | undefined, kind: StrobeKind): number | undefined {
  const control = controlFor(profile, "strobe");
  if (control?.type !== "modes") return undefined;
  const ranges = controlRanges(profile, "strobe") ?? [];
  const at = (r: ValueRange, t: number) => Math.round(r.from + t * (r.to - r.from));
  if (kind === "random") {
    const random = ranges.filter((r) => r.from !== r.to && /al[ée]atoire/i.test(r.label));
    const r = random[Math.floor(random.length / 2)];
    return r ? at(r, 0.5) : undefined;
  }
  if (kind === "pulse") {
    const r = ranges.find((x) => /impuls/i.test(x.label));
    return r ? at(r, 0.6) : undefined;
  }
  const r = ranges.find((x) => /strobe/i.test(x.label)) ?? ranges.find((x) => x.from !== x.to);
  if (!r) return undefined;
  return at(r, kind === "fast" ? 0.85 : kind === "slow" ? 0.25 : 0.55);
}

const kStrobeRate: Record<StrobeKind, number> = { slow: 0.2, fast: 0.9, pulse: 0.6, random: 0.6, other: 0.6 };

export function strobeSet(fixtures: readonly ExpandedFixture[], kind: StrobeKind): Values {
  const out = fullValues(fixtures, 1);
  for (const f of fixtures) {
    const profile = profileOf(f);
    const byte = strobeValue(profile, kind);
    if (byte !== undefined) put(out, f, "strobe", byte * 256);
    if (controlFor(profile, "strobeRate")?.type === "fader") put(out, f, "strobeRate", kStrobeRate[kind] * 65535);
  }
  return out;
}

export function fogSet(fixtures: readonly ExpandedFixture[], level: number): Values {
  const out: Values = {};
  for (const f of fixtures) {
    const profile = profileOf(f);
    for (const attr of ["fog", "fogFan"]) {
      const control = controlFor(profile, attr);
      if (!control) continue;
      if (control.type === "fader") {
        put(out, f, attr, level * 65535);
        continue;
      }
      const ranges = controlRanges(profile, attr) ?? [];
      const on = ranges.filter((r) => !isOffLabel(r.label));
      if (level <= 0) {
        const off = ranges.find((r) => isOffLabel(r.label));
        if (off) put(out, f, attr, off.from * 256);
      } else if (on.length > 0) {
        const r = on[Math.min(on.length - 1, Math.round(level * (on.length - 1)))]!;
        put(out, f, attr, Math.round(r.from + (r.to - r.from) * level) * 256);
      }
    }
  }
  return out;
}

export function laserSet(fixtures: readonly ExpandedFixture[], k: number): Values {
  const out: Values = {};
  for (const f of fixtures) {
    const profile = profileOf(f);
    if (controlFor(profile, "dimmer")) put(out, f, "dimmer", 65535);
    put(out, f, "strobe", rangeValue(profile, "strobe", /ouvert/i));
    let mode = rangeValue(profile, "laserMode", /dmx|manuel|manual/i);
    if (mode === undefined && k % 2 === 1) {
      mode = rangeValue(profile, "laserMode", k % 4 === 1 ? /↻|clockwise|horaire/i : /↺|anti|inverse/i);
    }
    put(out, f, "laserMode", mode);
    put(out, f, "laserPattern", rangeValue(profile, "laserPattern", k));
    put(out, f, "laserColor", rangeValue(profile, "laserColor", k));
    if (controlFor(profile, "laserSize")?.type === "fader") put(out, f, "laserSize", (0.4 + 0.15 * (k % 4)) * 65535);
  }
  return out;
}

// Every attribute of the mode back to its profile default.
export function restSet(fixtures: readonly ExpandedFixture[]): Values {
  const out: Values = {};
  for (const f of fixtures) {
    const profile = profileOf(f);
    for (const ch of list(modeOf(f)?.mode.channels)) {
      if (!isObject(ch) || typeof ch.attr !== "string" || ch.fine === true) continue;
      put(out, f, ch.attr, profileDefault(profile, ch.attr) ?? 0);
    }
  }
  return out;
}

export function effectRecord(kind: string, fixtures: readonly ExpandedFixture[], beats: number, size: number, factors: Factors): EffectRecord {
  return {
    kind,
    fixtures: fixtures.map((f) => f.id),
    beats: Math.max(0.5, beats * factors.beat),
    size: Math.min(1, size * factors.size),
  };
}

export interface LookOptions {
  colors?: [string, string];
  motion?: string;
  size?: number;
  dir?: string;
  level?: number;
  free?: boolean;
}

export interface LookContext {
  factors: Factors;
  leads: [string, string, string];
  follow: [number, number] | null;
}

export function lookRecord(pattern: string, beats: number, options: LookOptions, ctx: LookContext): MatrixLookDoc {
  const [a, b] = options.colors ?? [ctx.leads[0], ctx.leads[1]];
  const look: MatrixLookDoc = {
    pattern,
    colors: [hexToBytes(a), hexToBytes(b)] as [number, number, number][],
    motion: options.motion ?? "still",
    beats: Math.max(0.25, beats * ctx.factors.beat),
    size: options.size ?? 0.5,
    dir: options.dir ?? "right",
    level: options.level ?? 1,
  };
  if (!options.free && ctx.follow) look.follow = [ctx.follow[0], ctx.follow[1]] as [FollowEntry, FollowEntry];
  return look;
}
