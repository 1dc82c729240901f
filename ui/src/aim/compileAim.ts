// The aiming model sent with the show: one record per moving head, and the aim points in metres.
import { planOf } from "../plan/geometry";
import { aimPointList, homePointOf } from "../plan/points";
import { expandFixtures } from "../show/fixtures";
import type { FixtureCalibration } from "../show/types";
import { f32, isObject, isU16, isU32, num, own } from "../show/safe";
import { aimModel, type AimModel } from "./aim";
import { headsUnderCapture } from "./capture";

export interface AimFixtureOut extends AimModel {
  id: number;
  home: number;
}

export interface AimPointOut {
  id: number;
  x: number;
  y: number;
}

export interface AimSetupOut {
  fixtures: AimFixtureOut[];
  points: AimPointOut[];
}

export function calibrationOf(show: unknown, id: number): FixtureCalibration | undefined {
  const record = own(own(show, "calibration"), String(id));
  return isObject(record) ? (record as FixtureCalibration) : undefined;
}

function finiteModel(model: AimModel): boolean {
  const numbers = [model.x, model.y, model.h, model.panDeg, model.tiltDeg, model.panSign, model.tiltSign];
  return [...numbers, model.panOff, model.tiltOff, model.panRef].every((v) => f32(v, NaN) === v);
}

// Every aim point and zone centre the core can hold, in metres.
export function aimPointsOut(show: unknown): AimPointOut[] {
  const plan = planOf(show);
  const out: AimPointOut[] = [];
  for (const p of aimPointList(show)) {
    const x = num(p.x, NaN) * plan.w;
    const y = num(p.y, NaN) * plan.d;
    if (isU16(p.id) && f32(x, NaN) === x && f32(y, NaN) === y) out.push({ id: p.id, x, y });
  }
  return out;
}

// Heads under a window capture are sent without a limit; their document window is left as it is.
export function compileAim(show: unknown, capturing: ReadonlySet<number> = headsUnderCapture()): AimSetupOut {
  const plan = planOf(show);
  const fixtures: AimFixtureOut[] = [];
  for (const fixture of expandFixtures(show)) {
    if (!isU32(fixture.id)) continue;
    const model = aimModel(fixture, calibrationOf(show, fixture.id), plan);
    if (!model || !finiteModel(model)) continue;
    const home = homePointOf(show, fixture.id)?.id;
    fixtures.push({
      id: fixture.id,
      ...model,
      window: capturing.has(fixture.id) ? [0, 0, 0, 0] : model.window,
      home: isU16(home) ? home : 1,
    });
  }
  return { fixtures, points: aimPointsOut(show) };
}
