// Where the LED tubes stand in the room: matrix tubes upright at the back of the first stage, the
// others lying in front of it; one position per LED, in tube order and within a tube in data order.
import type { Tube } from "../core/types";
import { itemDepth, itemHeight, itemsOf, itemWidth, toPlanCoords, type Point } from "../plan/geometry";
import type { VenuePlan } from "../show/types";
import { degToRad, num } from "../show/safe";

export const kLedPitch = 0.01;

export interface TubePlace {
  /** centre of the sleeve, metres */
  x: number;
  y: number;
  z: number;
  length: number;
  upright: boolean;
  /** unit direction of the sleeve's length in the room */
  ax: number;
  ay: number;
  az: number;
}

export interface LedPlaces {
  /** x, y, z per LED */
  leds: Float32Array;
  tubes: TubePlace[];
}

export function ledPlaces(tubes: readonly Tube[], plan: VenuePlan): LedPlaces {
  const stage = itemsOf(plan).find((item) => item.kind === "stage");
  const span = stage ? 0.9 * itemWidth(stage) : Math.min(0.6 * plan.w, 10);
  const base = stage ? itemHeight(stage) + 0.15 : 0.3;
  const matrixDepth = stage ? -itemDepth(stage) / 2 + 0.35 : 0;
  const apartDepth = stage ? itemDepth(stage) / 2 + 0.25 : 1;
  const toRoom = (q: Point): Point => (stage ? toPlanCoords(stage, q) : { x: plan.w / 2 + q.x, y: 0.6 + q.y });
  const turn = stage ? degToRad(num(stage.rot, 0)) : 0;
  const along = { x: Math.cos(turn), z: Math.sin(turn) };
  let X = 1;
  let Y = 1;
  for (const tube of tubes) {
    if (tube.zone === "matrix") X = Math.max(X, tube.pos);
    else Y = Math.max(Y, tube.pos);
  }
  const total = tubes.reduce((n, tube) => n + Math.max(0, tube.led), 0);
  const leds = new Float32Array(total * 3);
  const places: TubePlace[] = [];
  let k = 0;
  for (const tube of tubes) {
    const count = Math.max(0, tube.led);
    const physical = (j: number) => (tube.dir === "down" ? count - 1 - j : j);
    if (tube.zone === "matrix") {
      const p = toRoom({ x: -span / 2 + ((tube.pos - 0.5) / X) * span, y: matrixDepth });
      for (let j = 0; j < count; j += 1, k += 1) {
        leds[k * 3] = p.x;
        leds[k * 3 + 1] = base + (physical(j) + 0.5) * kLedPitch;
        leds[k * 3 + 2] = p.y;
      }
      const length = count * kLedPitch;
      places.push({ x: p.x, y: base + length / 2, z: p.y, length, upright: true, ax: 0, ay: 1, az: 0 });
    } else {
      const section = span / Y;
      const start = -span / 2 + (tube.pos - 1) * section + 0.04 * section;
      const length = 0.92 * section;
      for (let j = 0; j < count; j += 1, k += 1) {
        const p = toRoom({ x: start + ((physical(j) + 0.5) / count) * length, y: apartDepth });
        leds[k * 3] = p.x;
        leds[k * 3 + 1] = 0.08;
        leds[k * 3 + 2] = p.y;
      }
      const c = toRoom({ x: start + length / 2, y: apartDepth });
      places.push({ x: c.x, y: 0.08, z: c.y, length, upright: false, ax: along.x, ay: 0, az: along.z });
    }
  }
  return { leds, tubes: places };
}

export const kDarkLed: readonly [number, number, number] = [0x26 / 255, 0x26 / 255, 0x2e / 255];

const kByteFraction = Float32Array.from({ length: 256 }, (_, i) => i / 255);

/**
 * Writes the preview's colours into `rgb` (3 floats per LED, each byte through `table`, by default
 * byte / 255); false when the answer is too short, which leaves the last colours.
 */
export function applyPreview(bytes: Uint8Array, count: number, rgb: Float32Array, table: Float32Array = kByteFraction): boolean {
  if (bytes.length < count * 3) return false;
  for (let i = 0; i < count; i += 1) {
    const r = bytes[i * 3]!;
    const g = bytes[i * 3 + 1]!;
    const b = bytes[i * 3 + 2]!;
    const dark = r === 0 && g === 0 && b === 0;
    rgb[i * 3] = table[dark ? 0x26 : r]!;
    rgb[i * 3 + 1] = table[dark ? 0x26 : g]!;
    rgb[i * 3 + 2] = table[dark ? 0x2e : b]!;
  }
  return true;
}
