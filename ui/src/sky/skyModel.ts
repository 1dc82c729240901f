// The sky view's drawing and selection rules, DOM-free: what each fixture, bar, point and zone draws.
import { aimModel, type AimModel } from "../aim/aim";
import { calibrationOf } from "../aim/compileAim";
import { barLength, computeFixtureLook } from "../look/fixtureLook";
import { isEffectKind, skyBeam, skyEffect, skyHeight, type SkyBeam, type SkyEffect } from "../look/skyBeam";
import { planOf } from "../plan/geometry";
import { faceAngles, faceOf } from "../plan/mounting";
import { pointsOf, zoneColour, zonesOf } from "../plan/points";
import { findProfile } from "../profiles/registry";
import { expandFixtures, fixturesOf, modeOf } from "../show/fixtures";
import { ownerId } from "../show/ids";
import { clamp, isFiniteNumber, list, num } from "../show/safe";
import type { ExpandedFixture, PlanPoint, VenuePlan } from "../show/types";

export type Preview = ReadonlyMap<number, { x: number; y: number }>;

export interface SkyZoneRef {
  name: string;
  colour: string;
}

export interface SkyFixture {
  id: number;
  x: number;
  y: number;
  name: string;
  kind: string;
  part: boolean;
  selected: boolean;
  zone?: SkyZoneRef;
}

export interface SkyBar {
  id: number;
  parts: number[];
  x: number;
  y: number;
  length: number;
  angle: number;
  name: string;
  selected: boolean;
  zone?: SkyZoneRef;
}

export interface SkyZoneCentre {
  id: number;
  name: string;
  colour: string;
  x: number;
  y: number;
}

export interface SkyScene {
  width: 1000;
  height: number;
  plan: VenuePlan;
  beams: SkyBeam[];
  effects: SkyEffect[];
  bars: SkyBar[];
  points: (PlanPoint & { sx: number; sy: number })[];
  zones: SkyZoneCentre[];
  fixtures: SkyFixture[];
}

// A name from a document as text: a number spelled out, anything else the fallback.
function nameText(value: unknown, fallback: string): string {
  return typeof value === "string" ? value : isFiniteNumber(value) ? String(value) : fallback;
}

// 0 in blackout, else the grand master.
export function masterLevel(master: number, blackout: boolean): number {
  return blackout ? 0 : clamp(num(master, 1), 0, 1);
}

const modelCache = new WeakMap<object, { plan: VenuePlan; calibration: unknown; model: AimModel | undefined }>();

function modelOf(show: unknown, fixture: ExpandedFixture, plan: VenuePlan, moved: boolean): AimModel | undefined {
  const calibration = calibrationOf(show, fixture.id);
  if (moved) return aimModel(fixture, calibration, plan);
  const hit = modelCache.get(fixture);
  if (hit && hit.plan === plan && hit.calibration === calibration) return hit.model;
  const model = aimModel(fixture, calibration, plan);
  modelCache.set(fixture, { plan, calibration, model });
  return model;
}

// Zone of each top-level fixture id.
function zoneMap(show: unknown): Map<number, SkyZoneRef> {
  const out = new Map<number, SkyZoneRef>();
  zonesOf(show).forEach((zone, index) => {
    const ref = { name: nameText(zone.name, ""), colour: zoneColour(zone, index) };
    for (const id of list(zone.fixtures)) if (typeof id === "number" && !out.has(id)) out.set(id, ref);
  });
  return out;
}

// The expanded list with the drag preview's positions.
export function placedFixtures(show: unknown, preview?: Preview): ExpandedFixture[] {
  const fixtures = expandFixtures(show);
  if (!preview || preview.size === 0) return fixtures;
  return fixtures.map((f) => {
    const p = preview.get(f.id);
    return p ? { ...f, x: p.x, y: p.y } : f;
  });
}

export function skyScene(
  show: unknown,
  values: Record<string, number>,
  selected: readonly number[],
  master: number,
  t: number,
  preview?: Preview,
): SkyScene {
  const plan = planOf(show);
  const A = skyHeight(plan);
  const sel = new Set(selected);
  const zones = zoneMap(show);
  const original = expandFixtures(show);
  const fixtures = placedFixtures(show, preview);
  const beams: SkyBeam[] = [];
  const effects: SkyEffect[] = [];
  const drawn: SkyFixture[] = [];
  const partsOf = new Map<number, ExpandedFixture[]>();
  fixtures.forEach((f, i) => {
    const profile = findProfile(f.profile);
    const kind = profile ? String(profile.kind) : "other";
    if (profile) {
      if (isEffectKind(kind)) {
        const look = computeFixtureLook(profile, f, values, t);
        const effect = skyEffect(f, values, master, t, plan, look);
        if (effect) effects.push(effect);
      } else {
        const beam = skyBeam(f, values, master, modelOf(show, f, plan, f !== original[i]), plan);
        if (beam) beams.push(beam);
      }
    }
    const part = f.parent !== undefined;
    if (part) {
      const list = partsOf.get(f.parent!) ?? [];
      list.push(f);
      partsOf.set(f.parent!, list);
    }
    drawn.push({
      id: f.id,
      x: 1000 * num(f.x, 0),
      y: A * num(f.y, 0),
      name: nameText(f.name, `#${f.id}`),
      kind,
      part,
      selected: sel.has(f.id),
      ...(zones.has(ownerId(f.id)) ? { zone: zones.get(ownerId(f.id))! } : {}),
    });
  });
  const bars: SkyBar[] = [];
  for (const owner of fixturesOf(show)) {
    const parts = partsOf.get(owner.id);
    if (!parts || parts.length === 0) continue;
    const first = parts[0]!;
    const start = original.find((f) => f.id === first.id);
    const dx = start ? num(first.x, 0) - num(start.x, 0) : 0;
    const dy = start ? num(first.y, 0) - num(start.y, 0) : 0;
    const profile = modeOf(owner)?.profile;
    const zone = zones.get(owner.id);
    bars.push({
      id: owner.id,
      parts: parts.map((p) => p.id),
      x: 1000 * (num(owner.x, 0) + dx),
      y: A * (num(owner.y, 0) + dy),
      length: Math.max(30, (barLength(profile, parts.length) * 1000) / plan.w + 18),
      angle: -faceAngles[faceOf(owner)],
      name: nameText(owner.name, `#${owner.id}`),
      selected: parts.every((p) => sel.has(p.id)),
      ...(zone ? { zone } : {}),
    });
  }
  return {
    width: 1000,
    height: A,
    plan,
    beams,
    effects,
    bars,
    points: pointsOf(show).map((p) => ({ ...p, name: nameText(p.name, ""), sx: 1000 * num(p.x, 0), sy: A * num(p.y, 0) })),
    zones: zonesOf(show).map((z, index) => ({
      id: z.id,
      name: nameText(z.name, ""),
      colour: zoneColour(z, index),
      x: 1000 * num(z.x, 0),
      y: A * num(z.y, 0),
    })),
    fixtures: drawn,
  };
}

// ---- selection ----

// A press on a fixture: additive toggles; a plain press on an unselected fixture selects it alone, on a
// selected one keeps the selection (so a group can be dragged).
export function pressFixture(selected: readonly number[], id: number, additive: boolean): number[] {
  if (additive) return selected.includes(id) ? selected.filter((s) => s !== id) : [...selected, id];
  return selected.includes(id) ? [...selected] : [id];
}

// A press on a bar: its parts are added (additive) or become the selection, kept as it is when they are all
// selected already so that the bar moves with the rest of a group.
export function pressBar(selected: readonly number[], parts: readonly number[], additive: boolean): number[] {
  if (additive) return [...selected, ...parts.filter((p) => !selected.includes(p))];
  if (parts.every((p) => selected.includes(p))) return [...selected];
  return [...parts];
}

// The fixtures of the expanded list inside a band (sky units), a part bringing all its owner's parts.
export function bandSelection(
  fixtures: readonly SkyFixture[],
  expanded: readonly ExpandedFixture[],
  band: { x0: number; y0: number; x1: number; y1: number },
  selected: readonly number[],
  additive: boolean,
): number[] {
  const [xa, xb] = [Math.min(band.x0, band.x1), Math.max(band.x0, band.x1)];
  const [ya, yb] = [Math.min(band.y0, band.y1), Math.max(band.y0, band.y1)];
  const inside = new Set<number>();
  const owners = new Set<number>();
  for (const f of fixtures) {
    if (f.x < xa || f.x > xb || f.y < ya || f.y > yb) continue;
    inside.add(f.id);
    if (f.part) owners.add(ownerId(f.id));
  }
  for (const f of expanded) if (f.parent !== undefined && owners.has(f.parent)) inside.add(f.id);
  const picked = expanded.map((f) => f.id).filter((id) => inside.has(id));
  if (!additive) return picked;
  return [...selected, ...picked.filter((id) => !selected.includes(id))];
}

// The ids a context menu works on: the clicked ones, or the whole selection when they are all in it.
export function contextIds(clicked: readonly number[], selected: readonly number[]): number[] {
  return clicked.every((id) => selected.includes(id)) && clicked.length > 0 ? [...selected] : [...clicked];
}

// The fixture records the context menu names: owners of parts, each once.
export function menuFixtureIds(ids: readonly number[]): number[] {
  return [...new Set(ids.map(ownerId))];
}

// "Pairs": the 2nd, 4th … of the list; "Impairs": the 1st, 3rd …
export function evenFixtures(expanded: readonly { id: number }[]): number[] {
  return expanded.filter((_, i) => i % 2 === 1).map((f) => f.id);
}

export function oddFixtures(expanded: readonly { id: number }[]): number[] {
  return expanded.filter((_, i) => i % 2 === 0).map((f) => f.id);
}

export function countText(n: number, m: number): string {
  const head = `${n} appareil${n > 1 ? "s" : ""}`;
  return m > 0 ? `${head} · ${m} sélectionné${m > 1 ? "s" : ""}` : head;
}

// ---- dragging ----

export const kDragThreshold = 5;

export function pastThreshold(from: { x: number; y: number }, to: { x: number; y: number }): boolean {
  return Math.hypot(to.x - from.x, to.y - from.y) >= kDragThreshold;
}

// Every recorded fixture moved by the pointer's displacement (sky units) in fractions, kept inside the room.
export function dragPreview(
  starts: ReadonlyMap<number, { x: number; y: number }>,
  dx: number,
  dy: number,
  height: number,
): Map<number, { x: number; y: number }> {
  const out = new Map<number, { x: number; y: number }>();
  for (const [id, s] of starts) {
    out.set(id, { x: clamp(s.x + dx / 1000, 0.02, 0.98), y: clamp(s.y + dy / height, 0.02, 0.98) });
  }
  return out;
}
