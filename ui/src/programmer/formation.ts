// The formation pad's maths: where each beam lands on the floor, the formation's middle and its
// offsets, and the pan and tilt that put every beam back in its place around a new middle.
import { aimDirection, aimSolve, type AimModel } from "../aim/aim";
import { degToRad } from "../show/safe";

export interface Spot {
  x: number;
  y: number;
}

// Beams near the horizon are counted at 80° so a spot never runs off to infinity.
export const kMaxFloorAlpha = 80;

export function floorPoint(model: AimModel, pan: number, tilt: number): Spot {
  const { theta, alpha } = aimDirection(model, pan, tilt);
  const d = model.h * Math.tan(degToRad(Math.min(alpha, kMaxFloorAlpha)));
  const t = degToRad(theta);
  return { x: model.x + d * Math.sin(t), y: model.y + d * Math.cos(t) };
}

export interface Anchor {
  middle: Spot;
  offsets: Spot[];
}

export function anchorOf(spots: readonly Spot[]): Anchor {
  const n = Math.max(1, spots.length);
  const middle = {
    x: spots.reduce((sum, s) => sum + s.x, 0) / n,
    y: spots.reduce((sum, s) => sum + s.y, 0) / n,
  };
  return { middle, offsets: spots.map((s) => ({ x: s.x - middle.x, y: s.y - middle.y })) };
}

// Pan and tilt of every head, in order, for the formation placed with its middle at `middle`.
export function formationValues(
  heads: readonly { id: number; model: AimModel }[],
  offsets: readonly Spot[],
  middle: Spot,
  spread: number,
): Record<string, Record<string, number>> {
  const k = spread / 100;
  const out: Record<string, Record<string, number>> = {};
  heads.forEach((head, i) => {
    const offset = offsets[i] ?? { x: 0, y: 0 };
    const { pan, tilt } = aimSolve(head.model, middle.x + offset.x * k, middle.y + offset.y * k);
    out[String(head.id)] = { pan, tilt };
  });
  return out;
}

// The room fitted into a w × h pad: 4 px margins, at least 1 px per metre, centred.
export function roomFit(padW: number, padH: number, roomW: number, roomD: number): { scale: number; ox: number; oy: number } {
  const scale = Math.max(1, Math.min((padW - 8) / roomW, (padH - 8) / roomD));
  return { scale, ox: (padW - roomW * scale) / 2, oy: (padH - roomD * scale) / 2 };
}
