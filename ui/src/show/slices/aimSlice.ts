// Aiming: at a point or each fixture's home point, and the calibration that makes an aim land.
import { homePointOf } from "../../plan/points";
import * as ops from "../operations";
import type { FixtureCalibration } from "../types";
import { showEdits } from "./edits";
import type { ShowSlice } from "./slice";

export interface AimSlice {
  aimAt(pointId: number): void;
  aimAtHome(ids: readonly number[]): void;
  calibrateCenter(ids: readonly number[]): number;
  setCalib(ids: readonly number[], patch: Partial<FixtureCalibration>): void;
  clearCalib(ids: readonly number[]): void;
}

export const createAimSlice: ShowSlice<AimSlice> = (set, get) => {
  const { commit } = showEdits(set, get);

  return {
    aimAt(pointId) {
      get().setValue("aim", pointId);
    },

    aimAtHome(ids) {
      const groups = new Map<number, number[]>();
      for (const id of ids) {
        const home = homePointOf(get().show, id).id;
        groups.set(home, [...(groups.get(home) ?? []), id]);
      }
      for (const [point, group] of groups) get().setValue("aim", point, group);
    },

    calibrateCenter(ids) {
      const { show, count } = ops.calibrateCenter(get().show, ids, get().values);
      commit(show);
      return count;
    },

    setCalib(ids, patch) {
      commit(ops.setCalib(get().show, ids, patch));
    },

    clearCalib(ids) {
      commit(ops.clearCalib(get().show, ids));
    },
  };
};
