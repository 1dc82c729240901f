// The venue plan: items, supports, head heights, snapping, carrying, resizing and new placements.
import type { Face, FixtureMount, FixtureRecord, Hang, ItemKind, PlanItem, TrussShape, VenuePlan } from "../show/types";
import { clamp, clamp01, degToRad, isFiniteNumber, isObject, list, num, own } from "../show/safe";

export interface Point {
  x: number;
  y: number;
}

export const itemKindLabels: Record<ItemKind, string> = {
  stage: "Scène",
  truss: "Structure",
  totem: "Totem",
  booth: "Régie DJ",
  floor: "Piste de danse",
};

export const trussShapeLabels: Record<TrussShape, string> = {
  line: "Longueur",
  grid: "Grille",
  circle: "Rond",
  t: "T",
};

export function defaultItemSize(kind: ItemKind, shape: TrussShape = "line"): { w: number; d: number; h: number } {
  switch (kind) {
    case "stage":
      return { w: 6, d: 4, h: 0.8 };
    case "totem":
      return { w: 0.5, d: 0.5, h: 2.5 };
    case "booth":
      return { w: 2, d: 0.8, h: 1.1 };
    case "floor":
      return { w: 8, d: 6, h: 0 };
    case "truss":
      if (shape === "grid") return { w: 6, d: 4, h: 3.5 };
      if (shape === "circle") return { w: 3, d: 3, h: 3.5 };
      if (shape === "t") return { w: 4, d: 2, h: 3.5 };
      return { w: 4, d: 0.3, h: 3.5 };
  }
}

export function freshDefaultPlan(): VenuePlan {
  return {
    w: 15,
    d: 9,
    items: [
      { id: 1, kind: "floor", name: "Piste de danse", x: 7.5, y: 6.5, w: 8, d: 4.5, h: 0, rot: 0 },
      { id: 2, kind: "stage", name: "Scène", x: 7.5, y: 2, w: 10, d: 3, h: 0.8, rot: 0 },
      { id: 3, kind: "booth", name: "Régie DJ", x: 7.5, y: 3, w: 2, d: 0.8, h: 1.9, rot: 0 },
      { id: 4, kind: "truss", shape: "line", name: "Structure 1", x: 7.5, y: 2.5, w: 10, d: 0.3, h: 3.5, rot: 0 },
    ],
  };
}

function deepFreeze<T>(value: T): T {
  if (typeof value === "object" && value !== null) {
    Object.values(value).forEach(deepFreeze);
    Object.freeze(value);
  }
  return value;
}

// Shared by every show without a plan; frozen so nothing can edit it in place.
export const defaultPlan: VenuePlan = deepFreeze(freshDefaultPlan());

function isPlanLike(value: unknown): value is VenuePlan {
  return (
    isObject(value) &&
    isFiniteNumber(value.w) &&
    value.w > 0 &&
    isFiniteNumber(value.d) &&
    value.d > 0 &&
    Array.isArray(value.items)
  );
}

export function planOf(show: unknown): VenuePlan {
  const plan = own(show, "plan");
  return isPlanLike(plan) ? plan : defaultPlan;
}

export function itemsOf(plan: VenuePlan): PlanItem[] {
  return list(plan.items).filter(isObject) as unknown as PlanItem[];
}

export function findItem(plan: VenuePlan, id: unknown): PlanItem | undefined {
  return itemsOf(plan).find((item) => item.id === id);
}

function shapeOf(item: PlanItem): TrussShape {
  const shape = item.shape;
  return shape === "grid" || shape === "circle" || shape === "t" ? shape : "line";
}

const W = (item: PlanItem) => num(item.w, 0);
const D = (item: PlanItem) => num(item.d, 0);
const H = (item: PlanItem) => num(item.h, 0);

export function newItemName(plan: VenuePlan, kind: ItemKind): string {
  const label = itemKindLabels[kind];
  const names = new Set(itemsOf(plan).map((item) => item.name));
  if ((kind === "stage" || kind === "booth" || kind === "floor") && !names.has(label)) return label;
  let n = 1;
  while (names.has(`${label} ${n}`)) n += 1;
  return `${label} ${n}`;
}

export function snapToStep(v: number, step = 0.25): number {
  return Math.round(v / step) * step;
}

function rotate(p: Point, deg: number): Point {
  const a = degToRad(deg);
  const c = Math.cos(a);
  const s = Math.sin(a);
  return { x: p.x * c - p.y * s, y: p.x * s + p.y * c };
}

export function toItemLocal(item: PlanItem, p: Point): Point {
  return rotate({ x: p.x - num(item.x, 0), y: p.y - num(item.y, 0) }, -num(item.rot, 0));
}

export function toPlanCoords(item: PlanItem, q: Point): Point {
  const r = rotate(q, num(item.rot, 0));
  return { x: num(item.x, 0) + r.x, y: num(item.y, 0) + r.y };
}

export type Bar = [Point, Point];

export function trussSegments(item: PlanItem): Bar[] {
  const a = W(item) / 2;
  const b = D(item) / 2;
  switch (shapeOf(item)) {
    case "circle":
      return [];
    case "t":
      return [
        [{ x: -a, y: -b }, { x: a, y: -b }],
        [{ x: 0, y: -b }, { x: 0, y: b }],
      ];
    case "grid":
      return [
        [{ x: -a, y: -b }, { x: a, y: -b }],
        [{ x: a, y: -b }, { x: a, y: b }],
        [{ x: a, y: b }, { x: -a, y: b }],
        [{ x: -a, y: b }, { x: -a, y: -b }],
      ];
    default:
      return [[{ x: -a, y: 0 }, { x: a, y: 0 }]];
  }
}

export function nearestTrussPoint(truss: PlanItem, local: Point, free: boolean): Point & { dist: number } {
  const { x: u, y: v } = local;
  if (shapeOf(truss) === "circle") {
    const r = W(truss) / 2;
    let angle = Math.atan2(v, u);
    if (!free) angle = degToRad(Math.round((angle * 180) / Math.PI / 15) * 15);
    return { x: r * Math.cos(angle), y: r * Math.sin(angle), dist: Math.abs(Math.hypot(u, v) - r) };
  }
  let best = { x: 0, y: 0, dist: Infinity };
  for (const [p1, p2] of trussSegments(truss)) {
    let px: number;
    let py: number;
    if (p1.y === p2.y) {
      const lo = Math.min(p1.x, p2.x);
      const hi = Math.max(p1.x, p2.x);
      px = clamp(u, lo, hi);
      if (!free) px = clamp(snapToStep(px), lo, hi);
      py = p1.y;
    } else {
      const lo = Math.min(p1.y, p2.y);
      const hi = Math.max(p1.y, p2.y);
      py = clamp(v, lo, hi);
      if (!free) py = clamp(snapToStep(py), lo, hi);
      px = p1.x;
    }
    const dist = Math.hypot(u - px, v - py);
    if (dist < best.dist) best = { x: px, y: py, dist };
  }
  return best;
}

export function distanceToItem(item: PlanItem, p: Point): number {
  const q = toItemLocal(item, p);
  if (item.kind === "truss") return nearestTrussPoint(item, q, true).dist;
  return Math.hypot(Math.max(0, Math.abs(q.x) - W(item) / 2), Math.max(0, Math.abs(q.y) - D(item) / 2));
}

const kSupportOrder: ReadonlyArray<[ItemKind, number]> = [
  ["truss", 0.4],
  ["totem", 0.35],
  ["booth", 0],
  ["stage", 0],
];

export function findSupport(plan: VenuePlan, p: Point): PlanItem | undefined {
  const items = itemsOf(plan);
  for (const [kind, tolerance] of kSupportOrder) {
    const near = items
      .filter((item) => item.kind === kind)
      .map((item) => ({ item, dist: distanceToItem(item, p) }))
      .filter((e) => e.dist <= tolerance + 0.000001)
      .sort((a, b) => a.dist - b.dist);
    if (near.length > 0) return near[0].item;
  }
  return undefined;
}

export function mountOf(fixture: { mount?: unknown }): FixtureMount {
  return isObject(fixture.mount) ? (fixture.mount as FixtureMount) : {};
}

export function fixturePoint(plan: VenuePlan, fixture: { x?: unknown; y?: unknown }): Point {
  return { x: num(fixture.x, 0) * plan.w, y: num(fixture.y, 0) * plan.d };
}

type Placed = { x?: unknown; y?: unknown; mount?: unknown };

export function supportOf(plan: VenuePlan, fixture: Placed): PlanItem | undefined {
  const on = own(mountOf(fixture), "on");
  if (on === 0) return undefined;
  if (typeof on === "number") {
    const item = findItem(plan, on);
    if (item && item.kind !== "floor") return item;
  }
  return findSupport(plan, fixturePoint(plan, fixture));
}

export function hangOf(plan: VenuePlan, fixture: Placed): Hang {
  const hang = own(mountOf(fixture), "hang");
  if (hang === "up" || hang === "down") return hang;
  return supportOf(plan, fixture)?.kind === "truss" ? "down" : "up";
}

export const faceAngles: Record<Face, number> = { front: 0, right: 90, back: 180, left: -90 };

export function faceOf(fixture: Placed): Face {
  const face = own(mountOf(fixture), "face");
  return face === "front" || face === "right" || face === "back" || face === "left" ? face : "front";
}

export function headHeight(plan: VenuePlan, fixture: Placed): number {
  const z = own(mountOf(fixture), "z");
  if (isFiniteNumber(z)) return z;
  const support = supportOf(plan, fixture);
  if (!support) return 0.35;
  const h = H(support);
  const down = hangOf(plan, fixture) === "down";
  if (support.kind === "truss") return Math.max(0.3, down ? h - 0.45 : h + 0.45);
  if (support.kind === "totem") return Math.max(0.3, down ? h - 0.35 : h + 0.35);
  return h + 0.35;
}

// A mount without undefined keys; undefined when nothing is left.
export function cleanMount(mount: FixtureMount | undefined): FixtureMount | undefined {
  if (!mount) return undefined;
  const out: FixtureMount = {};
  if (mount.on !== undefined) out.on = mount.on;
  if (mount.hang !== undefined) out.hang = mount.hang;
  if (mount.face !== undefined) out.face = mount.face;
  if (mount.z !== undefined) out.z = mount.z;
  return Object.keys(out).length > 0 ? out : undefined;
}

// A fixture record with its mount replaced, the key removed when the mount is empty.
export function withMount<T extends { mount?: FixtureMount }>(fixture: T, mount: FixtureMount | undefined): T {
  const cleaned = cleanMount(mount);
  const { mount: _old, ...rest } = fixture;
  void _old;
  return (cleaned ? { ...rest, mount: cleaned } : rest) as T;
}

export function snapFixturePosition(plan: VenuePlan, p: Point, free: boolean): Point {
  const support = findSupport(plan, p);
  let q: Point;
  if (support?.kind === "truss") {
    q = toPlanCoords(support, nearestTrussPoint(support, toItemLocal(support, p), free));
  } else if (support?.kind === "totem") {
    q = { x: num(support.x, 0), y: num(support.y, 0) };
  } else {
    q = free ? p : { x: snapToStep(p.x), y: snapToStep(p.y) };
  }
  return { x: clamp(q.x, 0, plan.w), y: clamp(q.y, 0, plan.d) };
}

export function placeFixtureAt<T extends FixtureRecord>(plan: VenuePlan, fixture: T, p: Point, free: boolean): T {
  const before = supportOf(plan, fixture)?.id ?? 0;
  const q = snapFixturePosition(plan, p, free);
  const moved = { ...fixture, x: clamp01(q.x / plan.w), y: clamp01(q.y / plan.d) };
  const mount: FixtureMount = { ...mountOf(fixture) };
  delete mount.on;
  const after = findSupport(plan, q)?.id ?? 0;
  if (after !== before && mount.hang !== undefined) delete mount.hang;
  return withMount(moved, mount);
}

export function moveOntoSupport(item: PlanItem, p: Point): Point {
  if (item.kind === "truss") return toPlanCoords(item, nearestTrussPoint(item, toItemLocal(item, p), false));
  if (item.kind === "totem") return { x: num(item.x, 0), y: num(item.y, 0) };
  if (item.kind === "stage" || item.kind === "booth") {
    const q = toItemLocal(item, p);
    const a = Math.max(0, W(item) / 2 - 0.3);
    const b = Math.max(0, D(item) / 2 - 0.3);
    return toPlanCoords(item, { x: clamp(q.x, -a, a), y: clamp(q.y, -b, b) });
  }
  return p;
}

export function carryPosition(oldItem: PlanItem, newItem: PlanItem, p: Point): Point {
  const q = toItemLocal(oldItem, p);
  const fx = W(oldItem) === 0 ? 1 : W(newItem) / W(oldItem);
  let fy = 1;
  if (oldItem.kind === "truss" && shapeOf(oldItem) === "circle") fy = fx;
  else if (D(oldItem) > 0 && oldItem.kind !== "totem" && !(oldItem.kind === "truss" && shapeOf(oldItem) === "line"))
    fy = D(newItem) / D(oldItem);
  return toPlanCoords(newItem, { x: q.x * fx, y: q.y * fy });
}

export type Handle = "n" | "ne" | "e" | "se" | "s" | "sw" | "w" | "nw";

export function resizeHandles(item: PlanItem): { name: Handle; x: number; y: number }[] {
  const a = W(item) / 2;
  const b = D(item) / 2;
  if (item.kind === "totem") return [];
  if (item.kind === "truss") {
    const shape = shapeOf(item);
    if (shape === "line")
      return [
        { name: "w", x: -a, y: 0 },
        { name: "e", x: a, y: 0 },
      ];
    if (shape === "circle")
      return [
        { name: "n", x: 0, y: -a },
        { name: "e", x: a, y: 0 },
        { name: "s", x: 0, y: a },
        { name: "w", x: -a, y: 0 },
      ];
    if (shape === "t")
      return [
        { name: "w", x: -a, y: -b },
        { name: "e", x: a, y: -b },
        { name: "s", x: 0, y: b },
      ];
  }
  return [
    { name: "nw", x: -a, y: -b },
    { name: "n", x: 0, y: -b },
    { name: "ne", x: a, y: -b },
    { name: "e", x: a, y: 0 },
    { name: "se", x: a, y: b },
    { name: "s", x: 0, y: b },
    { name: "sw", x: -a, y: b },
    { name: "w", x: -a, y: 0 },
  ];
}

export function resizeItem(start: PlanItem, handle: Handle, local: Point, fine: boolean, keepRatio: boolean): PlanItem {
  const step = fine ? 0.01 : 0.5;
  const round = (v: number) => snapToStep(v, step);
  const { x: u, y: v } = local;
  const w0 = W(start);
  const d0 = D(start);
  const shape = shapeOf(start);
  if (start.kind === "truss" && shape === "circle") {
    const diameter = Math.max(1, round(2 * Math.hypot(u, v)));
    return { ...start, w: diameter, d: diameter };
  }
  if (start.kind === "truss" && shape === "t") {
    if (handle === "e" || handle === "w") return { ...start, w: Math.max(1, round(2 * Math.abs(u))) };
    if (handle === "s") {
      const d = Math.max(0.5, round(v + d0 / 2));
      const c = toPlanCoords(start, { x: 0, y: -d0 / 2 + d / 2 });
      return { ...start, x: c.x, y: c.y, d };
    }
    return start;
  }
  const lineTruss = start.kind === "truss" && shape === "line";
  const min = start.kind === "booth" || start.kind === "truss" ? 0.5 : 1;
  let left = -w0 / 2;
  let right = w0 / 2;
  let top = -d0 / 2;
  let bottom = d0 / 2;
  if (handle.includes("e")) right = left + Math.max(min, round(u - left));
  if (handle.includes("w")) left = right - Math.max(min, round(right - u));
  if (!lineTruss) {
    if (handle.includes("s")) bottom = top + Math.max(min, round(v - top));
    if (handle.includes("n")) top = bottom - Math.max(min, round(bottom - v));
  }
  if (keepRatio && handle.length === 2 && d0 > 0 && !lineTruss) {
    const ratio = w0 / d0;
    let width = right - left;
    let depth = bottom - top;
    if (width / ratio > depth) depth = width / ratio;
    else width = depth * ratio;
    if (handle.includes("e")) right = left + width;
    else left = right - width;
    if (handle.includes("s")) bottom = top + depth;
    else top = bottom - depth;
  }
  const c = toPlanCoords(start, { x: (left + right) / 2, y: (top + bottom) / 2 });
  return { ...start, x: c.x, y: c.y, w: right - left, d: lineTruss ? d0 : bottom - top };
}

const kHandleAngles: Record<Handle, number> = { e: 0, se: 45, s: 90, sw: 135, w: 180, nw: 225, n: 270, ne: 315 };

export function resizeCursor(handle: Handle, rot: number): string {
  const a = (((kHandleAngles[handle] + rot) % 180) + 180) % 180;
  if (a < 22.5 || a >= 157.5) return "ew-resize";
  if (a < 67.5) return "nwse-resize";
  if (a < 112.5) return "ns-resize";
  return "nesw-resize";
}

export function fixturesOn<T extends Placed>(plan: VenuePlan, fixtures: readonly T[], itemId: number): T[] {
  return fixtures.filter((f) => supportOf(plan, f)?.id === itemId);
}

export function pointAlong(item: PlanItem, t: number): Point {
  const w = W(item);
  const d = D(item);
  const a = w / 2;
  const b = d / 2;
  let q: Point;
  const shape = shapeOf(item);
  if (item.kind === "truss" && shape === "circle") {
    const angle = degToRad(-90 + t * 360);
    q = { x: Math.cos(angle) * a, y: Math.sin(angle) * a };
  } else if (item.kind === "truss" && shape === "grid") {
    const s = t * 2 * (w + d);
    if (s <= w) q = { x: -a + s, y: -b };
    else if (s <= w + d) q = { x: a, y: -b + (s - w) };
    else if (s <= 2 * w + d) q = { x: a - (s - w - d), y: b };
    else q = { x: -a, y: b - (s - 2 * w - d) };
  } else if (item.kind === "truss" && shape === "t") {
    q = { x: -a + t * w, y: -b };
  } else {
    q = { x: -a + t * w, y: 0 };
  }
  return toPlanCoords(item, q);
}

export function placeNewFixtures(plan: VenuePlan, fixtures: readonly Placed[], n: number): Point[] {
  const items = itemsOf(plan);
  const metres: Point[] = [];
  const trusses = items.filter((item) => item.kind === "truss");
  if (trusses.length > 0) {
    let truss = trusses[0];
    let fewest = fixturesOn(plan, fixtures, truss.id).length;
    for (const t of trusses.slice(1)) {
      const count = fixturesOn(plan, fixtures, t.id).length;
      if (count < fewest) {
        truss = t;
        fewest = count;
      }
    }
    const carried = fixturesOn(plan, fixtures, truss.id);
    if (carried.length === 0) {
      for (let i = 0; i < n; i += 1) metres.push(pointAlong(truss, (i + 0.5) / n));
    } else {
      const places = carried.map((f) => {
        const p = fixturePoint(plan, f);
        let best = 0;
        let bestDist = Infinity;
        for (let k = 0; k <= 100; k += 1) {
          const q = pointAlong(truss, k / 100);
          const dist = Math.hypot(q.x - p.x, q.y - p.y);
          if (dist < bestDist) {
            bestDist = dist;
            best = k / 100;
          }
        }
        return best;
      });
      for (let i = 0; i < n; i += 1) {
        const marks = [0, ...places, 1].sort((a, b) => a - b);
        let gap = 0;
        let at = 0.5;
        for (let k = 1; k < marks.length; k += 1) {
          if (marks[k] - marks[k - 1] > gap) {
            gap = marks[k] - marks[k - 1];
            at = (marks[k] + marks[k - 1]) / 2;
          }
        }
        const t = clamp(at, 0.03, 0.97);
        places.push(t);
        metres.push(pointAlong(truss, t));
      }
    }
  } else {
    for (const totem of items.filter((item) => item.kind === "totem")) {
      if (metres.length >= n) break;
      if (fixturesOn(plan, fixtures, totem.id).length === 0) metres.push({ x: num(totem.x, 0), y: num(totem.y, 0) });
    }
  }
  const rest = n - metres.length;
  if (rest > 0) {
    const stage = items.find((item) => item.kind === "stage");
    const y = stage ? num(stage.y, 0) + D(stage) / 2 + 0.5 : 0.3 * plan.d;
    const left = stage ? num(stage.x, 0) - W(stage) / 2 : 0.18 * plan.w;
    const width = stage ? W(stage) : 0.64 * plan.w;
    for (let i = 0; i < rest; i += 1) metres.push({ x: left + ((i + 0.5) * width) / rest, y });
  }
  return metres.slice(0, n).map((p) => ({ x: clamp01(p.x / plan.w), y: clamp01(p.y / plan.d) }));
}

export function formatMetres(m: number): string {
  return `${metresNumber(m)} m`;
}

function metresNumber(m: number): string {
  const rounded = Math.round(m * 100) / 100;
  return String(rounded === 0 ? 0 : rounded).replace(".", ",");
}

export function itemSizeText(item: PlanItem): string {
  const w = metresNumber(W(item));
  const d = metresNumber(D(item));
  const h = metresNumber(H(item));
  switch (item.kind) {
    case "truss": {
      const shape = shapeOf(item);
      const size = shape === "circle" ? `Ø ${w} m` : shape === "t" ? `${w} + ${d} m` : shape === "grid" ? `${w} × ${d} m` : `${w} m`;
      return `${size} · à ${h} m`;
    }
    case "totem":
      return `${h} m de haut`;
    case "floor":
      return `${w} × ${d} m`;
    default:
      return `${w} × ${d} m · ${h} m de haut`;
  }
}
