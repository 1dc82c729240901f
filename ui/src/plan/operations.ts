// Document edits on the plan, fixture placement, aim points and zones; each returns a new document.
import type { FixtureMount, FixtureRecord, ItemKind, PlanItem, PlanPoint, ShowDocument, TrussShape, VenuePlan, Zone } from "../show/types";
import { expandFixtures, fixturesOf } from "../show/fixtures";
import { ownerId } from "../show/ids";
import { clamp, clamp01, isFiniteNumber, isHexColour, isObject, list, num, own, putOwn } from "../show/safe";
import { defaultItemSize, findItem, itemsOf, planOf, snapToStep, type Point } from "./geometry";
import { newItemName } from "./labels";
import { carryPosition, cleanMount, fixturePoint, fixturesOn, mountOf, placeFixtureAt, withMount } from "./mounting";
import { newZoneColour, newZoneName, pointsOf, zonesOf } from "./points";
import type { Placement } from "./wizard";

export interface SavedPlan {
  name: string;
  saved: string;
  plan: VenuePlan;
  fixtures: { name: string; x: number; y: number; mount?: FixtureMount }[];
  points: PlanPoint[];
  zones: (Omit<Zone, "fixtures"> & { fixtures: string[] })[];
}

function copyPlan(plan: VenuePlan): VenuePlan {
  return { ...plan, items: itemsOf(plan).map((item) => ({ ...item })) };
}

function withPlan(show: ShowDocument, plan: VenuePlan): ShowDocument {
  return { ...show, plan };
}

function mapFixtures(show: ShowDocument, fn: (f: FixtureRecord) => FixtureRecord): ShowDocument {
  return { ...show, fixtures: list(show.fixtures).map((f) => (isObject(f) ? fn(f as FixtureRecord) : f)) as FixtureRecord[] };
}

function nextId(records: readonly { id?: unknown }[]): number {
  let max = 0;
  for (const r of records) if (isFiniteNumber(r.id) && r.id > max) max = r.id;
  return Math.floor(max) + 1;
}

export function setRoom(show: ShowDocument, width: number, depth: number): ShowDocument {
  const plan = planOf(show);
  const w = clamp(num(width, plan.w), 3, 200);
  const d = clamp(num(depth, plan.d), 3, 200);
  const fx = plan.w / w;
  const fy = plan.d / d;
  const scale = <T extends { x: unknown; y: unknown }>(r: T): T => ({
    ...r,
    x: clamp01(num(r.x, 0) * fx),
    y: clamp01(num(r.y, 0) * fy),
  });
  const next = mapFixtures({ ...show, plan: { ...copyPlan(plan), w, d } }, scale);
  next.points = pointsOf(show).map(scale);
  if (Array.isArray(show.zones)) next.zones = zonesOf(show).map(scale);
  if (isObject(show.calibration)) {
    const calibration: Record<string, unknown> = {};
    for (const [id, c] of Object.entries(show.calibration)) {
      if (!isObject(c)) {
        putOwn(calibration, id, c);
        continue;
      }
      const scaled = { ...c };
      if (isFiniteNumber(c.calX)) scaled.calX = c.calX * fx;
      if (isFiniteNumber(c.calY)) scaled.calY = c.calY * fy;
      putOwn(calibration, id, scaled);
    }
    next.calibration = calibration as ShowDocument["calibration"];
  }
  return next;
}

export function addItem(show: ShowDocument, kind: ItemKind, shape?: TrussShape, position?: Point): { show: ShowDocument; id: number } {
  const plan = planOf(show);
  const id = nextId(itemsOf(plan));
  const trussShape = kind === "truss" ? shape ?? "line" : undefined;
  const size = defaultItemSize(kind, trussShape);
  const at = position ?? { x: plan.w / 2, y: plan.d / 2 };
  const item: PlanItem = {
    id,
    kind,
    ...(trussShape ? { shape: trussShape } : {}),
    name: newItemName(plan, kind),
    x: snapToStep(at.x, 0.5),
    y: snapToStep(at.y, 0.5),
    w: size.w,
    d: size.d,
    h: size.h,
    rot: 0,
  };
  return { show: withPlan(show, { ...copyPlan(plan), items: [...itemsOf(plan), item] }), id };
}

export function updateItem(show: ShowDocument, id: number, patch: Partial<PlanItem>, carried?: readonly number[]): ShowDocument {
  const plan = planOf(show);
  const old = findItem(plan, id);
  if (!old) return show;
  const updated: PlanItem = { ...old, ...patch, id: old.id };
  const moving = new Set(carried ?? fixturesOn(plan, fixturesOf(show), id).map((f) => f.id));
  const nextPlan = { ...copyPlan(plan), items: itemsOf(plan).map((item) => (item.id === id ? updated : item)) };
  const next = mapFixtures(show, (f) => {
    if (!moving.has(f.id)) return f;
    const q = carryPosition(old, updated, fixturePoint(plan, f));
    return { ...f, x: clamp01(q.x / plan.w), y: clamp01(q.y / plan.d) };
  });
  return withPlan(next, nextPlan);
}

export function removeItem(show: ShowDocument, id: number): ShowDocument {
  const plan = planOf(show);
  if (!findItem(plan, id)) return show;
  const next = mapFixtures(show, (f) => {
    if (own(mountOf(f), "on") !== id) return f;
    const mount = { ...mountOf(f) };
    delete mount.on;
    return withMount(f, mount);
  });
  return withPlan(next, { ...copyPlan(plan), items: itemsOf(plan).filter((item) => item.id !== id) });
}

export function duplicateItem(show: ShowDocument, id: number, mirror: boolean): { show: ShowDocument; id: number } {
  const plan = planOf(show);
  const item = findItem(plan, id);
  if (!item) return { show, id: 0 };
  const copyId = nextId(itemsOf(plan));
  let x = num(item.x, 0) + 1;
  let rot = num(item.rot, 0);
  if (mirror) {
    const mirrored = plan.w - num(item.x, 0);
    x = Math.abs(mirrored - num(item.x, 0)) <= 0.3 ? num(item.x, 0) + 1 : mirrored;
    rot = rot === 0 ? 0 : -rot;
  }
  const copy: PlanItem = { ...item, id: copyId, name: newItemName(plan, item.kind), x: Math.min(x, plan.w), rot };
  return { show: withPlan(show, { ...copyPlan(plan), items: [...itemsOf(plan), copy] }), id: copyId };
}

export function placeFixture(show: ShowDocument, fixtureId: number, p: Point, free: boolean): ShowDocument {
  const plan = planOf(show);
  if (!fixturesOf(show).some((f) => f.id === fixtureId)) return show;
  return mapFixtures(show, (f) => (f.id === fixtureId ? placeFixtureAt(plan, f, p, free) : f));
}

// Parts move their owner by their own displacement, unless the owner has a new place already.
export function moveFixtures(show: ShowDocument, moves: Record<string, { x: number; y: number }>): ShowDocument {
  const plan = planOf(show);
  const owners = new Map(fixturesOf(show).map((f) => [f.id, f]));
  const expanded = new Map(expandFixtures(show).map((f) => [f.id, f]));
  const target = new Map<number, Point>();
  const ids = Object.keys(moves)
    .map(Number)
    .filter((id) => Number.isFinite(id))
    .sort((a, b) => a - b);
  for (const id of ids) {
    const to = own(moves, String(id)) as { x?: unknown; y?: unknown } | undefined;
    if (!to || !isFiniteNumber(to.x) || !isFiniteNumber(to.y)) continue;
    const owner = ownerId(id);
    if (owner === id) {
      if (owners.has(id)) target.set(id, { x: to.x, y: to.y });
      continue;
    }
    const part = expanded.get(id);
    const base = owners.get(owner);
    if (target.has(owner) || !part || !base) continue;
    target.set(owner, {
      x: num(base.x, 0) + (to.x - num(part.x, 0)),
      y: num(base.y, 0) + (to.y - num(part.y, 0)),
    });
  }
  if (target.size === 0) return show;
  return mapFixtures(show, (f) => {
    const to = target.get(f.id);
    return to ? placeFixtureAt(plan, f, { x: to.x * plan.w, y: to.y * plan.d }, false) : f;
  });
}

export function setMount(show: ShowDocument, fixtureId: number, patch: Partial<FixtureMount>): ShowDocument {
  const owner = ownerId(fixtureId);
  if (!fixturesOf(show).some((f) => f.id === owner)) return show;
  return mapFixtures(show, (f) => (f.id === owner ? withMount(f, { ...mountOf(f), ...patch }) : f));
}

export function applyPlan(
  show: ShowDocument,
  plan: VenuePlan,
  placements?: Record<string, Placement>,
  centre?: Point,
): ShowDocument {
  const next = mapFixtures(withPlan(show, plan), (f) => {
    const placement = own(placements, String(f.id)) as Placement | undefined;
    if (!isObject(placement)) return f;
    return withMount({ ...f, x: clamp01(num(placement.x, 0)), y: clamp01(num(placement.y, 0)) }, cleanMount(placement.mount));
  });
  next.points = pointsOf(show).map((p) => (p.id === 1 && centre ? { ...p, x: clamp01(centre.x), y: clamp01(centre.y) } : { ...p }));
  return next;
}

export function recallPlan(show: ShowDocument, saved: SavedPlan): ShowDocument {
  const savedFixtures = list(saved.fixtures).filter(isObject) as SavedPlan["fixtures"];
  let next = mapFixtures(show, (f) => {
    const match = savedFixtures.find((s) => s.name === f.name);
    if (!match) return f;
    return withMount({ ...f, x: clamp01(num(match.x, 0)), y: clamp01(num(match.y, 0)) }, isObject(match.mount) ? match.mount : undefined);
  });
  const savedPoints = list(saved.points).filter(isObject) as unknown as PlanPoint[];
  const current = pointsOf(show);
  const points = current.map((p) => savedPoints.find((s) => s.id === p.id) ?? p);
  for (const s of savedPoints) if (!current.some((p) => p.id === s.id)) points.push(s);
  next = { ...next, points: points.map((p) => ({ ...p })), plan: JSON.parse(JSON.stringify(saved.plan)) as VenuePlan };
  if (Array.isArray(saved.zones)) {
    const byName = new Map<string, number>();
    for (const f of fixturesOf(next)) byName.set(f.name, f.id);
    const zones: Zone[] = (saved.zones.filter(isObject) as SavedPlan["zones"]).map((z) => ({
      id: z.id,
      name: z.name,
      color: z.color,
      x: z.x,
      y: z.y,
      fixtures: [...new Set(list(z.fixtures).flatMap((name) => (byName.has(name as string) ? [byName.get(name as string)!] : [])))],
    }));
    if (zones.length > 0) next.zones = zones;
    else delete next.zones;
  }
  return next;
}

function mapPoints(show: ShowDocument, id: number, fn: (p: PlanPoint) => PlanPoint): ShowDocument {
  const points = pointsOf(show);
  if (!points.some((p) => p.id === id)) return show;
  return { ...show, points: points.map((p) => (p.id === id ? fn(p) : p)) };
}

export function movePoint(show: ShowDocument, id: number, x: number, y: number): ShowDocument {
  return mapPoints(show, id, (p) => ({ ...p, x: clamp01(num(x, p.x)), y: clamp01(num(y, p.y)) }));
}

// Ids a scene or the programmer still aims at (zone centres from 1000 aside), so that a deleted
// point's id is never given to a new point placed elsewhere.
function largestAimedPoint(show: ShowDocument, programmer: Record<string, number>): number {
  let max = 0;
  const scan = (values: unknown) => {
    if (!isObject(values)) return;
    for (const [key, value] of Object.entries(values)) {
      if (!key.endsWith(".aim") || !isFiniteNumber(value)) continue;
      const id = Math.round(value);
      if (id < 1000 && id > max) max = id;
    }
  };
  for (const scene of list(show.scenes)) if (isObject(scene)) scan(scene.values);
  scan(programmer);
  return max;
}

export function addPoint(
  show: ShowDocument,
  name: string,
  programmer: Record<string, number> = {},
): { show: ShowDocument; id: number } {
  const points = pointsOf(show);
  const id = Math.max(nextId(points), largestAimedPoint(show, programmer) + 1);
  const first = points[0]!;
  const point = { id, name, x: Math.min(0.95, num(first.x, 0.5) + 0.12), y: num(first.y, 0.72) };
  return { show: { ...show, points: [...points, point] }, id };
}

export function renamePoint(show: ShowDocument, id: number, name: string): ShowDocument {
  return mapPoints(show, id, (p) => ({ ...p, name }));
}

export function deletePoint(show: ShowDocument, id: number): ShowDocument {
  const points = pointsOf(show);
  if (id === 1 || !points.some((p) => p.id === id)) return show;
  return { ...show, points: points.filter((p) => p.id !== id) };
}

export function addZone(show: ShowDocument, position?: Point): { show: ShowDocument; id: number } {
  const zones = zonesOf(show);
  const id = nextId(zones);
  const count = zones.length;
  const zone: Zone = {
    id,
    name: newZoneName(zones),
    color: newZoneColour(zones),
    x: clamp01(position ? position.x : 0.5 + 0.08 * (count % 4) - 0.12),
    y: clamp01(position ? position.y : 0.62),
    fixtures: [],
  };
  return { show: { ...show, zones: [...zones, zone] }, id };
}

function mapZone(show: ShowDocument, id: number, fn: (z: Zone) => Zone): ShowDocument {
  const zones = zonesOf(show);
  if (!zones.some((z) => z.id === id)) return show;
  return { ...show, zones: zones.map((z) => (z.id === id ? fn(z) : z)) };
}

// Only the zone's own keys are merged, and a colour only when it is "#RRGGBB" (it reaches CSS).
export function updateZone(show: ShowDocument, id: number, patch: Partial<Zone>): ShowDocument {
  return mapZone(show, id, (z) => {
    const next = { ...z };
    if (typeof patch.name === "string") next.name = patch.name;
    if (isHexColour(patch.color)) next.color = patch.color;
    if (isFiniteNumber(patch.x)) next.x = clamp01(patch.x);
    if (isFiniteNumber(patch.y)) next.y = clamp01(patch.y);
    if (Array.isArray(patch.fixtures)) next.fixtures = patch.fixtures.filter(Number.isInteger);
    return next;
  });
}

export function removeZone(show: ShowDocument, id: number): ShowDocument {
  const zones = zonesOf(show);
  if (!zones.some((z) => z.id === id)) return show;
  const rest = zones.filter((z) => z.id !== id);
  const next: ShowDocument = { ...show, zones: rest };
  if (rest.length === 0) delete next.zones;
  return next;
}

export function moveZone(show: ShowDocument, id: number, x: number, y: number): ShowDocument {
  return mapZone(show, id, (z) => ({ ...z, x: clamp01(num(x, z.x)), y: clamp01(num(y, z.y)) }));
}

export function setZoneOf(show: ShowDocument, ids: readonly number[], zoneId: number | null): ShowDocument {
  if (!Array.isArray(show.zones)) return show;
  const owners = [...new Set(ids.map(ownerId))];
  const zones = zonesOf(show).map((z) => {
    const kept = list(z.fixtures).filter((f) => !owners.includes(f as number)) as number[];
    return { ...z, fixtures: z.id === zoneId ? [...kept, ...owners] : kept };
  });
  return { ...show, zones };
}
