// The aiming solver, its inverse, and head models built from the plan and a measured centre.
import { describe, expect, it } from "vitest";
import { aimDirection, aimFloorPoint, aimModel, aimSolve, type AimModel } from "../src/aim/aim";
import { freshDefaultPlan } from "../src/plan/geometry";
import type { FixtureCalibration } from "../src/show/types";

const plan = freshDefaultPlan();
const hung = (extra: Partial<AimModel> = {}): AimModel => ({
  x: 7.5,
  y: 2.5,
  h: 3,
  panDeg: 540,
  tiltDeg: 270,
  panSign: 1,
  tiltSign: 1,
  panOff: 0,
  tiltOff: 0,
  panRef: 0,
  calibrated: true,
  window: [0, 0, 0, 0],
  ...extra,
});
const beam = (x: number, y: number, mount?: object) => ({ profile: "shehds-beam-350-17r", mode: "16", x: x / 15, y: y / 9, ...(mount ? { mount } : {}) });

describe("aimSolve", () => {
  it("points a front-facing hung head straight ahead with the direct solution", () => {
    const { pan, tilt } = aimSolve(hung(), 7.5, 6);
    expect(pan).toBe(32767.5);
    expect(tilt).toBeCloseTo((0.5 + (Math.atan2(3.5, 3) * 180) / Math.PI / 270) * 65535, 9);
    expect(tilt).toBeGreaterThan(32767.5);
  });

  it("aims from panOff and tiltOff alone at a target right under the head", () => {
    expect(aimSolve(hung({ panOff: 90, tiltOff: 20 }), 7.5, 2.5)).toEqual({
      pan: (0.5 - 90 / 540) * 65535,
      tilt: (0.5 + 20 / 270) * 65535,
    });
  });

  it("limits an unreachable pan, and flips when only the flipped tilt is in range", () => {
    expect(aimSolve(hung({ panDeg: 100 }), 10.5, 2.5).pan).toBe(65535);
    const flipped = aimSolve(hung({ tiltDeg: 90, tiltOff: 30 }), 7.5, 2.5 + 3 * Math.tan((70 * Math.PI) / 180));
    expect(flipped.tilt).toBeCloseTo((0.5 - 40 / 90) * 65535, 6);
    // Of −180 and +180, equally near panRef, the earlier candidate wins.
    expect(flipped.pan).toBeCloseTo((0.5 - 180 / 540) * 65535, 6);
  });

  it("finds the pan again with aimDirection and the floor point with aimFloorPoint", () => {
    const model = hung({ panSign: -1, panOff: 30, panRef: 40 });
    const { pan, tilt } = aimSolve(model, 3, 7);
    const floor = aimFloorPoint(model, pan, tilt, plan)!;
    expect(floor.x * 15).toBeCloseTo(3, 9);
    expect(floor.y * 9).toBeCloseTo(7, 9);
    expect(aimFloorPoint(hung(), 32767.5, 65535, plan)).toBeUndefined();
    expect(aimDirection(hung(), 32767.5, 32767.5)).toEqual({ theta: 0, alpha: 0 });
  });
});

describe("head models", () => {
  it("come from the mount: hung on the truss, standing on the floor facing back", () => {
    expect(aimModel(beam(5, 2.5), undefined, plan)).toMatchObject({ h: 3.05, panSign: 1, tiltSign: 1, panOff: 0, tiltOff: 0 });
    expect(aimModel(beam(5, 8, { face: "back" }), { panInv: true }, plan)).toMatchObject({
      h: 0.35,
      panSign: 1,
      tiltSign: -1,
      panOff: 180,
      tiltOff: 180,
    });
    expect(aimModel({ profile: "starway-nanokolor", mode: "4", x: 0, y: 0 }, undefined, plan)).toBeUndefined();
    expect(aimModel({ profile: "inconnu", mode: "1" }, undefined, plan)).toBeUndefined();
  });

  it("reproduce a measured centre exactly, at any height, inverted or not", () => {
    let seed = 7;
    const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    for (let i = 0; i < 200; i += 1) {
      const mount = { z: i % 10 === 0 ? 0 : 0.2 + random() * 6, hang: random() < 0.5 ? "up" : "down", face: "left" };
      const calibration: FixtureCalibration = {
        panC: 15000 + random() * 35000,
        tiltC: 20000 + random() * 25000,
        calX: random(),
        calY: random(),
        panInv: random() < 0.5,
        tiltInv: random() < 0.5,
      };
      const model = aimModel(beam(random() * 15, random() * 9, mount), calibration, plan)!;
      const { pan, tilt } = aimSolve(model, calibration.calX! * 15, calibration.calY! * 9);
      expect(pan).toBeCloseTo(calibration.panC!, 6);
      expect(tilt).toBeCloseTo(calibration.tiltC!, 6);
    }
  });

  it("mirror pan around the reference point when pan is inverted", () => {
    const calibration = { panC: 30000, tiltC: 38000, calX: 0.5, calY: 0.72 };
    const plain = aimModel(beam(7.5, 2.5), calibration, plan)!;
    const inverted = aimModel(beam(7.5, 2.5), { ...calibration, panInv: true }, plan)!;
    const a = aimSolve(plain, 9, 6.48);
    const b = aimSolve(inverted, 9, 6.48);
    expect(a.pan - 30000).toBeCloseTo(30000 - b.pan, 6);
    expect(a.tilt).toBeCloseTo(b.tilt, 6);
  });
});
