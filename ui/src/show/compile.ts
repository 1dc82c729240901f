// Compilation of the show document into the tables the core plays: patch, executors with their cues.
import type { FixtureProfile, WheelControl } from "../profiles/types";
import { channelAttr, channelsOf, colourWheel, controlFor, inRange, profileDefault } from "../profiles/registry";
import { compileAim, type AimSetupOut } from "../aim/compileAim";
import type { ShowDocument } from "./types";
import { effectInfo } from "./effects";
import { expandFixtures, modeOf } from "./fixtures";
import { tubeFixtureId } from "./ids";
import { compileLook, type MatrixLookOut } from "./look";
import { f32, hexToRgb, isFiniteNumber, isObject, isU32, level16, list, own } from "./safe";
import { currentTubeCount } from "./tubes";

export type Rgb = [number, number, number];

export interface ChannelOut {
  attr: string;
  fine: boolean;
  default: number;
  intensity: boolean;
  fade: boolean;
}

export interface FixtureOut {
  colors?: Rgb[];
  id: number;
  universe: number;
  address: number;
  channels: ChannelOut[];
}

export interface CueValueOut {
  fixture: number;
  attr: string;
  value: number;
}

export interface EffectSpecOut {
  kind: string;
  fixtures: number[];
  beats: number;
  size: number;
  colors: number[];
}

export interface CueOut {
  fade: number;
  values: CueValueOut[];
  effects: EffectSpecOut[];
  matrix: MatrixLookOut | null;
}

export interface ExecutorOut {
  id: number;
  priority: number;
  cues: CueOut[];
}

export interface ShowTables {
  fixtures: FixtureOut[];
  executors: ExecutorOut[];
  aim: AimSetupOut;
}

const kTubeChannels: readonly [string, number][] = [
  ["dimmer", 65535],
  ["red", 0],
  ["green", 0],
  ["blue", 0],
  ["mix", 0],
];

function tubeFixture(index: number): FixtureOut {
  return {
    id: tubeFixtureId(index),
    universe: 0,
    address: 0,
    channels: kTubeChannels.map(([attr, def]) => ({ attr, fine: false, default: def, intensity: false, fade: true })),
  };
}

// The core refuses a patched fixture outside universe 1..64 or past address 512: it is left out
// rather than letting one bad address stop the whole show from reaching the core and "show.json".
export function patchFits(universe: unknown, address: unknown): boolean {
  if (!isU32(universe) || !isU32(address)) return false;
  return address === 0 || (universe >= 1 && universe <= 64 && address <= 512);
}

function fades(profile: FixtureProfile, attr: string): boolean {
  const control = controlFor(profile, attr);
  return control?.type === "fader" && control.snap !== true && attr !== "ptSpeed";
}

function compileChannels(profile: FixtureProfile, channels: readonly unknown[]): ChannelOut[] {
  const intensity = list(profile.intensity);
  return channels.map((channel) => {
    const attr = channelAttr(channel);
    const def = profileDefault(profile, attr);
    return {
      attr,
      fine: own(channel, "fine") === true,
      default: def === undefined ? 0 : level16(def),
      intensity: intensity.includes(attr),
      fade: fades(profile, attr),
    };
  });
}

const colourTables = new WeakMap<object, Rgb[] | null>();

function slotColours(wheel: WheelControl): { value: number; rgb: Rgb | null }[] {
  return list(wheel.slots)
    .filter((s) => isObject(s) && isFiniteNumber(s.value))
    .map((s) => ({ value: (s as { value: number }).value, rgb: hexToRgb((s as { hex?: unknown }).hex) }));
}

// One [r, g, b] per DMX value of the colour wheel, for the LED tubes' colour following.
export function colourTable(profile: FixtureProfile | undefined): Rgb[] | null {
  if (!profile) return null;
  const cached = colourTables.get(profile);
  if (cached !== undefined) return cached;
  const wheel = colourWheel(profile);
  const slots = wheel ? slotColours(wheel) : [];
  const coloured = slots.filter((s) => s.rgb !== null);
  let table: Rgb[] | null = null;
  if (wheel && coloured.length > 0) {
    const half = isFiniteNumber(wheel.half) ? wheel.half : undefined;
    const spins = list(wheel.spins);
    table = [];
    for (let v = 0; v < 256; v += 1) {
      if (spins.some((spin) => inRange(spin, v))) {
        table.push([255, 255, 255]);
        continue;
      }
      const at = half === undefined ? -1 : slots.findIndex((s) => s.value + half === v && s.rgb !== null);
      if (at >= 0) {
        const a = slots[at]!.rgb!;
        const b = slots[(at + 1) % slots.length]!.rgb ?? a;
        table.push([Math.round((a[0] + b[0]) / 2), Math.round((a[1] + b[1]) / 2), Math.round((a[2] + b[2]) / 2)]);
        continue;
      }
      let best = coloured[0]!;
      for (const s of coloured) if (Math.abs(s.value - v) < Math.abs(best.value - v)) best = s;
      table.push([...best.rgb!] as Rgb);
    }
  }
  colourTables.set(profile, table);
  return table;
}

export function compileFixtures(show: ShowDocument, tubeCount = currentTubeCount()): FixtureOut[] {
  const out: FixtureOut[] = [];
  for (let i = 0; i < tubeCount; i += 1) out.push(tubeFixture(i));
  for (const fixture of expandFixtures(show)) {
    const found = modeOf(fixture);
    if (!found || !isU32(fixture.id) || !patchFits(fixture.universe, fixture.address)) continue;
    const colors = colourTable(found.profile);
    const record: FixtureOut = {
      id: fixture.id,
      universe: fixture.universe,
      address: fixture.address,
      channels: compileChannels(found.profile, channelsOf(found.mode)),
    };
    out.push(colors ? { colors, ...record } : record);
  }
  return out;
}

// Fixture ids cues may name: the expanded fixtures and the LED tubes.
export function validFixtureIds(show: ShowDocument, tubeCount = currentTubeCount()): Set<number> {
  const ids = new Set<number>();
  for (const f of expandFixtures(show)) if (isU32(f.id)) ids.add(f.id);
  for (let i = 0; i < tubeCount; i += 1) ids.add(tubeFixtureId(i));
  return ids;
}

function compileValues(values: unknown, valid: Set<number>): CueValueOut[] {
  if (!isObject(values)) return [];
  const out: CueValueOut[] = [];
  for (const key of Object.keys(values)) {
    const dot = key.indexOf(".");
    if (dot <= 0) continue;
    const fixture = Number(key.slice(0, dot));
    const value = values[key];
    if (!valid.has(fixture) || !isFiniteNumber(value)) continue;
    out.push({ fixture, attr: key.slice(dot + 1), value: level16(value) });
  }
  return out;
}

export function compileEffect(effect: unknown, valid: Set<number>): EffectSpecOut | null {
  if (!isObject(effect) || typeof effect.kind !== "string") return null;
  const info = effectInfo(effect.kind);
  if (!info) return null;
  const fixtures = list(effect.fixtures).filter((id): id is number => typeof id === "number" && valid.has(id));
  if (fixtures.length === 0) return null;
  return {
    kind: info.kind,
    fixtures,
    beats: f32(effect.beats, info.beats),
    size: f32(effect.size, info.size),
    colors: list(effect.colors).filter(isFiniteNumber).map(level16),
  };
}

export function compileEffects(effects: unknown, valid: Set<number>): EffectSpecOut[] {
  return list(effects)
    .map((e) => compileEffect(e, valid))
    .filter((e): e is EffectSpecOut => e !== null);
}

function priorityOf(value: unknown): number {
  if (!isFiniteNumber(value)) return 0;
  return Math.round(Math.min(2147483647, Math.max(-2147483648, value)));
}

export function compileExecutors(show: ShowDocument, tubeCount = currentTubeCount()): ExecutorOut[] {
  const valid = validFixtureIds(show, tubeCount);
  const scenes = new Map<unknown, Record<string, unknown>>();
  for (const scene of list(show.scenes)) {
    if (isObject(scene) && !scenes.has(scene.id)) scenes.set(scene.id, scene);
  }
  const out: ExecutorOut[] = [];
  for (const exec of list(show.executors)) {
    if (!isObject(exec)) continue;
    const id = exec.id;
    if (!Number.isInteger(id) || (id as number) < 1 || (id as number) > 255) continue;
    const cues: CueOut[] = [];
    for (const cue of list(exec.cues)) {
      const scene = typeof cue === "number" ? scenes.get(cue) : undefined;
      if (!scene) continue;
      cues.push({
        fade: f32(scene.fade, 0),
        values: compileValues(scene.values, valid),
        effects: compileEffects(scene.effects, valid),
        matrix: compileLook(scene.matrix, show),
      });
    }
    out.push({ id: id as number, priority: priorityOf(exec.priority), cues });
  }
  return out;
}

export function compileShow(show: ShowDocument, tubeCount = currentTubeCount()): ShowTables {
  return {
    fixtures: compileFixtures(show, tubeCount),
    executors: compileExecutors(show, tubeCount),
    aim: compileAim(show),
  };
}
