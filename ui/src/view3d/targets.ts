// What beams stop on: the room floor, dance floors, stages and booths as boxes turned about the vertical.
// Rays are tested against these few boxes directly, never against the scene.
import { itemDepth, itemHeight, itemsOf, itemWidth, toItemLocal } from "../plan/geometry";
import type { PlanItem, VenuePlan } from "../show/types";
import { degToRad, num } from "../show/safe";

export interface RayTarget {
  cx: number;
  cy: number;
  cz: number;
  /** half sizes along the item's own axes */
  hx: number;
  hy: number;
  hz: number;
  /** cos and sin of the item's plan angle */
  c: number;
  s: number;
}

export interface RayHit {
  distance: number;
  nx: number;
  ny: number;
  nz: number;
}

function box(cx: number, cy: number, cz: number, w: number, h: number, d: number, rotDeg: number): RayTarget {
  const a = degToRad(rotDeg);
  return { cx, cy, cz, hx: w / 2, hy: h / 2, hz: d / 2, c: Math.cos(a), s: Math.sin(a) };
}

/** The stage whose (turned) rectangle holds the point, if any: what a booth stands on. */
export function stageUnder(plan: VenuePlan, x: number, y: number): PlanItem | undefined {
  return itemsOf(plan).find((item) => {
    if (item.kind !== "stage") return false;
    const q = toItemLocal(item, { x, y });
    return Math.abs(q.x) <= itemWidth(item) / 2 && Math.abs(q.y) <= itemDepth(item) / 2;
  });
}

export function boothBase(plan: VenuePlan, booth: PlanItem): { base: number; height: number } {
  const stage = stageUnder(plan, num(booth.x, 0), num(booth.y, 0));
  const base = stage ? itemHeight(stage) : 0;
  return { base, height: Math.max(0.3, itemHeight(booth) - base) };
}

export function rayTargets(plan: VenuePlan): RayTarget[] {
  const out: RayTarget[] = [box(plan.w / 2, 0, plan.d / 2, plan.w, 0, plan.d, 0)];
  for (const item of itemsOf(plan)) {
    const x = num(item.x, 0);
    const z = num(item.y, 0);
    const rot = num(item.rot, 0);
    if (item.kind === "floor") out.push(box(x, 0.004, z, itemWidth(item), 0, itemDepth(item), rot));
    else if (item.kind === "stage") out.push(box(x, itemHeight(item) / 2, z, itemWidth(item), itemHeight(item), itemDepth(item), rot));
    else if (item.kind === "booth") {
      const { base, height } = boothBase(plan, item);
      out.push(box(x, base + height / 2, z, itemWidth(item), height, itemDepth(item), rot));
    }
  }
  return out;
}

// Slab state of one box, kept between calls so a cast allocates nothing.
const slab = { near: 0, far: 0, axis: -1, outside: false };

function clip(o: number, d: number, h: number, k: number): boolean {
  if (o < -h || o > h) slab.outside = true;
  if (Math.abs(d) < 1e-12) return o >= -h && o <= h;
  let t1 = (-h - o) / d;
  let t2 = (h - o) / d;
  if (t1 > t2) {
    const swap = t1;
    t1 = t2;
    t2 = swap;
  }
  if (t1 > slab.near) {
    slab.near = t1;
    slab.axis = k;
  }
  if (t2 < slab.far) slab.far = t2;
  return true;
}

/**
 * The nearest target the ray from (ox, oy, oz) along the unit (dx, dy, dz) enters within `reach`, with the
 * entered face's normal; false when none. A target holding the ray's start is passed through.
 */
export function castRay(
  targets: readonly RayTarget[],
  ox: number,
  oy: number,
  oz: number,
  dx: number,
  dy: number,
  dz: number,
  reach: number,
  hit: RayHit,
): boolean {
  let best = reach;
  let found = false;
  for (const t of targets) {
    // Into the item's frame: its plan angle turns local x towards +z.
    const px = ox - t.cx;
    const pz = oz - t.cz;
    const lx = px * t.c + pz * t.s;
    const lz = -px * t.s + pz * t.c;
    const ex = dx * t.c + dz * t.s;
    const ez = -dx * t.s + dz * t.c;
    slab.near = -Infinity;
    slab.far = Infinity;
    slab.axis = -1;
    slab.outside = false;
    if (!clip(lx, ex, t.hx, 0) || !clip(oy - t.cy, dy, t.hy, 1) || !clip(lz, ez, t.hz, 2)) continue;
    const { near, far, axis } = slab;
    if (axis < 0 || far < near || !slab.outside || near < 0 || near >= best) continue;
    best = near;
    found = true;
    const along = axis === 0 ? ex : axis === 1 ? dy : ez;
    const sign = along > 0 ? -1 : 1;
    const nx = axis === 0 ? sign : 0;
    const nz = axis === 2 ? sign : 0;
    hit.distance = near;
    hit.nx = nx * t.c - nz * t.s;
    hit.ny = axis === 1 ? sign : 0;
    hit.nz = nx * t.s + nz * t.c;
  }
  return found;
}
