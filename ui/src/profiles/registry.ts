// Profile lookup (built-in first, then show and library profiles), 8/16-bit conversions, value texts.
import { builtInProfiles } from "./builtIn";
import type {
  ControlGroup,
  FixtureProfile,
  ProfileChannel,
  ProfileControl,
  ProfileMode,
  ProfilePart,
  ValueRange,
  WheelControl,
} from "./types";
import { isObject, list, own } from "../show/safe";

function isProfileLike(value: unknown): value is FixtureProfile {
  return isObject(value) && typeof value.id === "string" && Array.isArray(value.modes);
}

const builtIn = new Map<string, FixtureProfile>();
const registered = new Map<string, FixtureProfile>();
let version = 0;

function partsOfProfile(profile: FixtureProfile): FixtureProfile[] {
  const out: FixtureProfile[] = [];
  for (const mode of list(profile.modes)) {
    for (const part of list(own(mode, "parts"))) {
      const sub = own(part, "profile");
      if (isProfileLike(sub)) out.push(sub);
    }
  }
  return out;
}

for (const profile of builtInProfiles) builtIn.set(profile.id, profile);
for (const profile of builtInProfiles) {
  for (const sub of partsOfProfile(profile)) builtIn.set(sub.id, sub);
}

export function findProfile(id: unknown): FixtureProfile | undefined {
  if (typeof id !== "string") return undefined;
  return builtIn.get(id) ?? registered.get(id);
}

export function isBuiltInProfile(id: unknown): boolean {
  return typeof id === "string" && builtIn.has(id);
}

// Changes whenever a registration may change what a lookup answers (caches compare it).
export function registryVersion(): number {
  return version;
}

// Show and library profiles; a built-in id is never shadowed and nothing is ever removed.
export function registerProfiles(entries: unknown): void {
  for (const entry of list(entries)) {
    if (!isProfileLike(entry) || builtIn.has(entry.id)) continue;
    if (registered.get(entry.id) !== entry) version += 1;
    registered.set(entry.id, entry);
    for (const sub of partsOfProfile(entry)) {
      if (!builtIn.has(sub.id)) registered.set(sub.id, sub);
    }
  }
}

export function to16(v: number): number {
  return v * 256;
}

export function to8(v: number): number {
  const whole = Math.trunc(v);
  return (whole < 0 ? 0 : whole > 65535 ? 65535 : whole) >> 8;
}

// Readers that tolerate damaged show or library profiles.
export function modesOf(profile: FixtureProfile | undefined): ProfileMode[] {
  return list(profile?.modes).filter(isObject) as unknown as ProfileMode[];
}

export function findMode(profile: FixtureProfile | undefined, modeId: unknown): ProfileMode | undefined {
  return modesOf(profile).find((m) => m.id === modeId);
}

export function channelsOf(mode: ProfileMode | undefined): ProfileChannel[] {
  return list(mode?.channels) as ProfileChannel[];
}

export function channelAttr(channel: unknown): string {
  const attr = own(channel, "attr");
  return typeof attr === "string" ? attr : "";
}

export function partsOf(mode: ProfileMode | undefined): ProfilePart[] {
  return list(mode?.parts).filter((p) => isObject(p) && isProfileLike(own(p, "profile"))) as ProfilePart[];
}

export function modeHasAttr(mode: ProfileMode | undefined, attr: string): boolean {
  return channelsOf(mode).some((c) => channelAttr(c) === attr);
}

export function modeChannelCount(profile: FixtureProfile | undefined, modeId: unknown): number {
  const mode = findMode(profile, modeId);
  return mode ? channelsOf(mode).length : 0;
}

export function profileDefault(profile: FixtureProfile | undefined, attr: string): number | undefined {
  const v = own(profile?.defaults, attr);
  return typeof v === "number" && Number.isFinite(v) ? v : undefined;
}

export function controlGroups(profile: FixtureProfile | undefined): ControlGroup[] {
  return list(profile?.controls).filter(isObject) as unknown as ControlGroup[];
}

const controlCache = new WeakMap<FixtureProfile, Map<unknown, ProfileControl>>();

// The first non-action control of each attribute, indexed once per profile object (views ask per redraw).
export function controlFor(profile: FixtureProfile | undefined, attr: string): ProfileControl | undefined {
  if (!isObject(profile)) return undefined;
  let index = controlCache.get(profile);
  if (!index) {
    index = new Map();
    for (const group of controlGroups(profile)) {
      for (const control of list(group.controls)) {
        if (!isObject(control) || control.type === "action") continue;
        if (!index.has(control.attr)) index.set(control.attr, control as unknown as ProfileControl);
      }
    }
    controlCache.set(profile, index);
  }
  return index.get(attr);
}

export function colourWheel(profile: FixtureProfile | undefined): WheelControl | undefined {
  const control = controlFor(profile, "color");
  return control?.type === "wheel" ? control : undefined;
}

export function inRange(range: unknown, v: number): boolean {
  const from = own(range, "from");
  const to = own(range, "to");
  if (typeof from !== "number" || typeof to !== "number") return false;
  return v >= Math.min(from, to) && v <= Math.max(from, to);
}

function rangeLabel(ranges: unknown, v: number): string | undefined {
  const hit = list(ranges).find((range) => inRange(range, v)) as ValueRange | undefined;
  return hit ? String(hit.label) : undefined;
}

function wheelText(wheel: WheelControl, o: number): string {
  const slots = list(wheel.slots).filter(isObject) as unknown as WheelControl["slots"];
  const exact = slots.find((s) => s.value === o);
  if (exact) return exact.label;
  const half = wheel.half;
  if (typeof half === "number" && half !== 0) {
    const i = slots.findIndex((s) => s.value + half === o);
    if (i >= 0) return `${slots[i]!.label} / ${slots[(i + 1) % slots.length]!.label}`;
  }
  const shaking = slots.find((s) => Array.isArray(s.shake) && inRange({ from: s.shake[0], to: s.shake[1] }, o));
  if (shaking) return `${shaking.label} ~`;
  const spin = rangeLabel(wheel.spins, o);
  if (spin !== undefined) return spin;
  let best: (typeof slots)[number] | undefined;
  for (const s of slots) {
    if (typeof s.value !== "number") continue;
    if (!best || Math.abs(s.value - o) < Math.abs(best.value - o)) best = s;
  }
  return best ? best.label : "";
}

export function valueText(profile: FixtureProfile | undefined, attr: string, value: number): string {
  const control = controlFor(profile, attr);
  if (!control) return String(to8(value));
  switch (control.type) {
    case "fader": {
      const presets = list(control.presets);
      if (presets.length > 0) {
        const s = to8(value);
        const label = rangeLabel(presets, s);
        return label !== undefined ? `${label} (${s})` : String(s);
      }
      if (control.display === "degrees") {
        const degrees = typeof control.degrees === "number" ? control.degrees : 360;
        return `${Math.round((value / 65535) * degrees)}°`;
      }
      if (control.display === "raw") return String(to8(value));
      return `${Math.round((value / 65535) * 100)} %`;
    }
    case "wheel":
      return wheelText(control, to8(value));
    case "modes": {
      const o = to8(value);
      return rangeLabel(control.modes, o) ?? String(o);
    }
    default:
      return "";
  }
}
