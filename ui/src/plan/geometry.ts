// The venue plan's shape: the default plan, items and their sizes, local coordinates, truss bars and paths.
import type { ItemKind, PlanItem, TrussShape, VenuePlan } from "../show/types";
import { clamp, degToRad, isFiniteNumber, isObject, list, num, own } from "../show/safe";

export interface Point {
  x: number;
  y: number;
}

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


export function shapeOf(item: PlanItem): TrussShape {
  const shape = item.shape;
  return shape === "grid" || shape === "circle" || shape === "t" ? shape : "line";
}

export const itemWidth = (item: PlanItem) => num(item.w, 0);
export const itemDepth = (item: PlanItem) => num(item.d, 0);
export const itemHeight = (item: PlanItem) => num(item.h, 0);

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
  const a = itemWidth(item) / 2;
  const b = itemDepth(item) / 2;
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
    const r = itemWidth(truss) / 2;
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
  return Math.hypot(Math.max(0, Math.abs(q.x) - itemWidth(item) / 2), Math.max(0, Math.abs(q.y) - itemDepth(item) / 2));
}

export function pointAlong(item: PlanItem, t: number): Point {
  const w = itemWidth(item);
  const d = itemDepth(item);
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
