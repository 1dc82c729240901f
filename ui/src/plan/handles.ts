// Resizing a plan item by its handles: where they stand, the new size they give and their cursors.
import type { PlanItem } from "../show/types";
import { itemDepth, itemWidth, shapeOf, snapToStep, toPlanCoords, type Point } from "./geometry";

export type Handle = "n" | "ne" | "e" | "se" | "s" | "sw" | "w" | "nw";

export function resizeHandles(item: PlanItem): { name: Handle; x: number; y: number }[] {
  const a = itemWidth(item) / 2;
  const b = itemDepth(item) / 2;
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
  const w0 = itemWidth(start);
  const d0 = itemDepth(start);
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
