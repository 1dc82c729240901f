// Fixtures on the plan: the support under each, its hang, face and head height, snapping and new placements.
import type { Face, FixtureMount, FixtureRecord, Hang, ItemKind, PlanItem, VenuePlan } from "../show/types";
import { clamp, clamp01, isFiniteNumber, isObject, num, own } from "../show/safe";
import {
  distanceToItem,
  findItem,
  itemDepth,
  itemHeight,
  itemsOf,
  itemWidth,
  nearestTrussPoint,
  pointAlong,
  shapeOf,
  snapToStep,
  toItemLocal,
  toPlanCoords,
  type Point,
} from "./geometry";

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
    if (near.length > 0) return near[0]!.item;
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
  const h = itemHeight(support);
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
    const a = Math.max(0, itemWidth(item) / 2 - 0.3);
    const b = Math.max(0, itemDepth(item) / 2 - 0.3);
    return toPlanCoords(item, { x: clamp(q.x, -a, a), y: clamp(q.y, -b, b) });
  }
  return p;
}

export function carryPosition(oldItem: PlanItem, newItem: PlanItem, p: Point): Point {
  const q = toItemLocal(oldItem, p);
  const fx = itemWidth(oldItem) === 0 ? 1 : itemWidth(newItem) / itemWidth(oldItem);
  let fy = 1;
  if (oldItem.kind === "truss" && shapeOf(oldItem) === "circle") fy = fx;
  else if (itemDepth(oldItem) > 0 && oldItem.kind !== "totem" && !(oldItem.kind === "truss" && shapeOf(oldItem) === "line"))
    fy = itemDepth(newItem) / itemDepth(oldItem);
  return toPlanCoords(newItem, { x: q.x * fx, y: q.y * fy });
}

export function fixturesOn<T extends Placed>(plan: VenuePlan, fixtures: readonly T[], itemId: number): T[] {
  return fixtures.filter((f) => supportOf(plan, f)?.id === itemId);
}

export function placeNewFixtures(plan: VenuePlan, fixtures: readonly Placed[], n: number): Point[] {
  const items = itemsOf(plan);
  const metres: Point[] = [];
  const trusses = items.filter((item) => item.kind === "truss");
  if (trusses.length > 0) {
    let truss = trusses[0]!;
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
          const lo = marks[k - 1]!;
          const hi = marks[k]!;
          if (hi - lo > gap) {
            gap = hi - lo;
            at = (hi + lo) / 2;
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
    const y = stage ? num(stage.y, 0) + itemDepth(stage) / 2 + 0.5 : 0.3 * plan.d;
    const left = stage ? num(stage.x, 0) - itemWidth(stage) / 2 : 0.18 * plan.w;
    const width = stage ? itemWidth(stage) : 0.64 * plan.w;
    for (let i = 0; i < rest; i += 1) metres.push({ x: left + ((i + 0.5) * width) / rest, y });
  }
  return metres.slice(0, n).map((p) => ({ x: clamp01(p.x / plan.w), y: clamp01(p.y / plan.d) }));
}
