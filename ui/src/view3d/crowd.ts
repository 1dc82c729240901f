// Where the crowd stands: a jittered grid on every dance floor, and one DJ behind each booth.
import { itemDepth, itemHeight, itemsOf, itemWidth, toPlanCoords } from "../plan/geometry";
import type { PlanItem, VenuePlan } from "../show/types";
import { degToRad, num } from "../show/safe";

export const kMaxCrowd = 90;
const kPitch = 1.05;

export function noise01(n: number): number {
  const s = Math.sin(127.1 * n + 311.7) * 43758.5453;
  return s - Math.floor(s);
}

export interface Figure {
  /** metres: x = the plan's x, z = the plan's y, y = the ground under the figure */
  x: number;
  y: number;
  z: number;
  scale: number;
  /** radians about the vertical */
  turn: number;
}

// Three.js turns an item by minus its plan angle about the vertical.
function itemTurn(item: PlanItem): number {
  return -degToRad(num(item.rot, 0));
}

/** The stage whose unrotated rectangle holds the point, if any. */
export function stageHolding(plan: VenuePlan, x: number, y: number): PlanItem | undefined {
  return itemsOf(plan).find(
    (item) =>
      item.kind === "stage" &&
      Math.abs(x - num(item.x, 0)) <= itemWidth(item) / 2 &&
      Math.abs(y - num(item.y, 0)) <= itemDepth(item) / 2,
  );
}

export function crowdPlaces(plan: VenuePlan): Figure[] {
  const out: Figure[] = [];
  let n = 0;
  let placed = 0;
  for (const floor of itemsOf(plan)) {
    if (floor.kind !== "floor") continue;
    const w = itemWidth(floor);
    const d = itemDepth(floor);
    const x0 = -w / 2 + 0.45;
    const y0 = -d / 2 + 0.45;
    // The grid runs x outer, y inner; counting by index keeps the last row from drifting.
    for (let i = 0; x0 + i * kPitch <= w / 2 - 0.3 + 1e-9; i += 1) {
      for (let j = 0; y0 + j * kPitch <= d / 2 - 0.3 + 1e-9; j += 1, n += 1) {
        if (noise01(n) < 0.3 || placed >= kMaxCrowd) continue;
        const p = toPlanCoords(floor, {
          x: x0 + i * kPitch + (noise01(n + 9) - 0.5) * 0.4,
          y: y0 + j * kPitch + (noise01(n + 17) - 0.5) * 0.4,
        });
        out.push({ x: p.x, y: 0, z: p.y, scale: 0.92 + 0.16 * noise01(n + 3), turn: itemTurn(floor) + 0.6 * noise01(n + 5) - 0.3 });
        placed += 1;
      }
    }
  }
  for (const booth of itemsOf(plan)) {
    if (booth.kind !== "booth") continue;
    const p = toPlanCoords(booth, { x: 0, y: -itemDepth(booth) / 2 - 0.35 });
    const stage = stageHolding(plan, num(booth.x, 0), num(booth.y, 0));
    out.push({ x: p.x, y: stage ? itemHeight(stage) : 0, z: p.y, scale: 1, turn: itemTurn(booth) });
  }
  return out;
}
