// The camera's start view: facing the first stage from in front of the first dance floor.
import { itemHeight, itemsOf, itemDepth, toPlanCoords } from "../plan/geometry";
import { pointsOf } from "../plan/points";
import type { VenuePlan } from "../show/types";
import { num } from "../show/safe";
import type { Vec3 } from "./beams";

export interface StartView {
  target: Vec3;
  position: Vec3;
}

export function startView(plan: VenuePlan, show: unknown): StartView {
  const items = itemsOf(plan);
  const stage = items.find((item) => item.kind === "stage");
  const target = stage
    ? { x: num(stage.x, 0), y: itemHeight(stage) + 0.9, z: num(stage.y, 0) }
    : { x: plan.w / 2, y: 1.5, z: 0.5 };
  const floor = items.find((item) => item.kind === "floor");
  if (floor) {
    const p = toPlanCoords(floor, { x: 0, y: itemDepth(floor) / 2 + 4 });
    return { target, position: { x: p.x, y: 4.2, z: p.y } };
  }
  const point = pointsOf(show)[0]!;
  const px = num(point.x, 0.5) * plan.w;
  const pz = num(point.y, 0.5) * plan.d;
  let dx = px - target.x;
  let dz = pz - target.z;
  const length = Math.hypot(dx, dz);
  if (length < 1e-6) {
    dx = 0;
    dz = 1;
  } else {
    dx /= length;
    dz /= length;
  }
  return { target, position: { x: px + 3.5 * dx, y: 2.8, z: pz + 3.5 * dz } };
}
