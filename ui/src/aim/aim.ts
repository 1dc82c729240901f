// Moving-head aiming: a head's model from the plan and its calibration, and the solver the core shares.
import { kDefaultPanDeg, kDefaultTiltDeg } from "../profiles/types";
import { faceAngles, faceOf, headHeight, hangOf } from "../plan/mounting";
import { modeOf } from "../show/fixtures";
import { modeHasAttr } from "../profiles/registry";
import type { FixtureCalibration, VenuePlan } from "../show/types";
import { clamp, degToRad, isFiniteNumber, isU16, list, num, radToDeg } from "../show/safe";

export interface AimModel {
  x: number;
  y: number;
  h: number;
  panDeg: number;
  tiltDeg: number;
  panSign: number;
  tiltSign: number;
  panOff: number;
  tiltOff: number;
  panRef: number;
  calibrated: true;
  window: [number, number, number, number];
}

function range(value: unknown, fallback: number): number {
  return isFiniteNumber(value) && value > 0 ? value : fallback;
}

export function calibrationWindow(calibration: FixtureCalibration | undefined): [number, number, number, number] {
  const w = list(calibration?.window);
  if (w.length === 4 && w.every(isU16)) return w as [number, number, number, number];
  return [0, 0, 0, 0];
}

// The height the solver uses: a head on the plane of its targets counts as 0.1 m above it.
export function aimHeight(h: number): number {
  return Math.max(0.1, h);
}

export function aimModel(
  fixture: { profile?: unknown; mode?: unknown; x?: unknown; y?: unknown; mount?: unknown },
  calibration: FixtureCalibration | undefined,
  plan: VenuePlan,
): AimModel | undefined {
  const found = modeOf(fixture);
  if (!found || !modeHasAttr(found.mode, "pan") || !modeHasAttr(found.mode, "tilt")) return undefined;
  const x = num(fixture.x, 0) * plan.w;
  const y = num(fixture.y, 0) * plan.d;
  const h = headHeight(plan, fixture);
  const panDeg = range(found.profile.panDeg, kDefaultPanDeg);
  const tiltDeg = range(found.profile.tiltDeg, kDefaultTiltDeg);
  const down = hangOf(plan, fixture) === "down";
  const s = down ? 1 : -1;
  const panSign = s * (calibration?.panInv === true ? -1 : 1);
  const tiltSign = s * (calibration?.tiltInv === true ? -1 : 1);
  let panOff = faceAngles[faceOf(fixture)];
  let tiltOff = down ? 0 : -tiltSign * 180;
  let panRef = 0;
  const c = calibration;
  if (c && isFiniteNumber(c.panC) && isFiniteNumber(c.tiltC) && isFiniteNumber(c.calX) && isFiniteNumber(c.calY)) {
    const dx = c.calX * plan.w - x;
    const dy = c.calY * plan.d - y;
    const thetaC = radToDeg(Math.atan2(dx, dy));
    const alphaC = radToDeg(Math.atan2(Math.hypot(dx, dy), aimHeight(h)));
    const Pc = (c.panC / 65535 - 0.5) * panDeg;
    const Tc = (c.tiltC / 65535 - 0.5) * tiltDeg;
    panOff = thetaC - panSign * Pc;
    tiltOff = Tc - tiltSign * alphaC;
    panRef = Pc;
  }
  return {
    x,
    y,
    h,
    panDeg,
    tiltDeg,
    panSign,
    tiltSign,
    panOff,
    tiltOff,
    panRef,
    calibrated: true,
    window: calibrationWindow(calibration),
  };
}

export interface PanTilt {
  pan: number;
  tilt: number;
}

type Solving = Pick<AimModel, "x" | "y" | "h" | "panDeg" | "tiltDeg" | "panSign" | "tiltSign" | "panOff" | "tiltOff" | "panRef">;

// Pan and tilt (0..65535, not rounded) that point the head at (tx, ty) metres.
export function aimSolve(model: Solving, tx: number, ty: number): PanTilt {
  const dx = tx - model.x;
  const dy = ty - model.y;
  const theta = radToDeg(Math.atan2(dx, dy));
  const alpha = radToDeg(Math.atan2(Math.hypot(dx, dy), aimHeight(model.h)));
  const P = model.panDeg / 2;
  const T = model.tiltDeg / 2;
  let best: { phi: number; psi: number; cost: number } | undefined;
  for (const [t, a] of [
    [theta, alpha],
    [theta + 180, -alpha],
  ] as const) {
    const M = model.panSign * (t - model.panOff);
    let phi: number | undefined;
    for (const candidate of [M - 720, M - 360, M, M + 360, M + 720]) {
      if (Math.abs(candidate) > P + 0.01) continue;
      if (phi === undefined || Math.abs(candidate - model.panRef) < Math.abs(phi - model.panRef)) phi = candidate;
    }
    if (phi === undefined) phi = clamp(M, -P, P);
    const psi = model.tiltSign * a + model.tiltOff;
    const cost = Math.max(0, Math.abs(psi) - T) * 1000 + Math.abs(phi - model.panRef);
    if (!best || cost < best.cost) best = { phi, psi, cost };
  }
  const psi = clamp(best!.psi, -T, T);
  return {
    pan: clamp((0.5 + best!.phi / model.panDeg) * 65535, 0, 65535),
    tilt: clamp((0.5 + psi / model.tiltDeg) * 65535, 0, 65535),
  };
}

export function aimDirection(model: Solving, pan: number, tilt: number): { theta: number; alpha: number } {
  const a = (pan / 65535 - 0.5) * model.panDeg;
  const b = (tilt / 65535 - 0.5) * model.tiltDeg;
  let theta = model.panOff + a / model.panSign;
  let alpha = (b - model.tiltOff) / model.tiltSign;
  if (alpha < 0) {
    alpha = -alpha;
    theta += 180;
  }
  if (alpha > 180) {
    alpha = 360 - alpha;
    theta += 180;
  }
  return { theta, alpha };
}

export function aimFloorPoint(model: Solving, pan: number, tilt: number, plan: VenuePlan): { x: number; y: number } | undefined {
  const { theta, alpha } = aimDirection(model, pan, tilt);
  if (alpha > 84) return undefined;
  const r = model.h * Math.tan(degToRad(alpha));
  const t = degToRad(theta);
  return { x: (model.x + r * Math.sin(t)) / plan.w, y: (model.y + r * Math.cos(t)) / plan.d };
}

// The engine limits pan and tilt to a window only where its minimum is below its maximum.
export function limitToWindow(value: number, lo: number, hi: number): number {
  return lo < hi ? clamp(value, lo, hi) : value;
}
