// Paths of the plan drawing, in SVG units (100 per metre): truss zigzags and the order items are drawn in.
import type { ItemKind, PlanItem } from "../show/types";
import type { Point } from "./geometry";

export const unitsPerMetre = 100;
const kWebOffset = 12;

function fmt(v: number): string {
  const r = Math.round(v * 10) / 10;
  return String(r === 0 ? 0 : r);
}

/** The web of a straight bar from a to b (units): vertices alternate either side of the bar. */
export function zigzagPath(a: Point, b: Point): string {
  const length = Math.hypot(b.x - a.x, b.y - a.y);
  if (!(length >= 1)) return "";
  const k = Math.max(1, Math.round(length / 30));
  const ux = (b.x - a.x) / length;
  const uy = (b.y - a.y) / length;
  const parts: string[] = [];
  for (let j = 0; j <= k; j += 1) {
    const along = (j / k) * length;
    const side = j % 2 === 1 ? kWebOffset : -kWebOffset;
    const x = a.x + ux * along - uy * side;
    const y = a.y + uy * along + ux * side;
    parts.push(`${j === 0 ? "M" : "L"}${fmt(x)} ${fmt(y)}`);
  }
  return parts.join(" ");
}

/** The web of a circle truss of radius r (units), centred on the origin. */
export function zigzagRingPath(r: number): string {
  const steps = Math.max(8, Math.round((2 * Math.PI * r) / 30));
  const parts: string[] = [];
  for (let j = 0; j < steps; j += 1) {
    const angle = (j / steps) * 2 * Math.PI;
    const radius = j % 2 === 0 ? r - kWebOffset : r + kWebOffset;
    parts.push(`${j === 0 ? "M" : "L"}${fmt(radius * Math.cos(angle))} ${fmt(radius * Math.sin(angle))}`);
  }
  return `${parts.join(" ")} Z`;
}

const kDrawOrder: Record<ItemKind, number> = { floor: 0, stage: 1, booth: 2, totem: 3, truss: 4 };

/** Floors first and trusses last, so trusses lie on top; creation order within a kind. Unknown kinds are left out. */
export function drawingOrder(items: readonly PlanItem[]): PlanItem[] {
  return items
    .map((item, index) => ({ item, index, rank: Object.hasOwn(kDrawOrder, item.kind) ? kDrawOrder[item.kind] : -1 }))
    .filter((entry) => entry.rank >= 0)
    .sort((p, q) => p.rank - q.rank || p.index - q.index)
    .map((entry) => entry.item);
}
