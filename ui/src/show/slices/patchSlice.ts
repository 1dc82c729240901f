// The patch: adding, editing and removing fixtures, their automatic uses, and executors built from the selection.
import type { AutoUseFamily, FixtureProfile } from "../../profiles/types";
import { idsWithParts } from "../fixtures";
import * as ops from "../operations";
import type { FixtureRecord } from "../types";
import { showEdits } from "./edits";
import type { ShowSlice } from "./slice";

export interface PatchSlice {
  addFixtures(records: readonly Omit<FixtureRecord, "id">[], profile?: FixtureProfile): number[];
  updateFixture(id: number, patch: Partial<FixtureRecord>): void;
  removeFixtures(ids: readonly number[]): void;
  setAutoUse(ids: readonly number[], families: readonly AutoUseFamily[]): void;
  buildExecutor(request: ops.BuildRequest): { exec: number; count: number } | null;
}

export const createPatchSlice: ShowSlice<PatchSlice> = (set, get) => {
  const { commit } = showEdits(set, get);

  return {
    addFixtures(records, profile) {
      const { show, ids } = ops.addFixtures(get().show, records, profile);
      set({ selected: ids.flatMap((id) => idsWithParts(show, id)) });
      commit(show);
      return ids;
    },

    updateFixture(id, patch) {
      commit(ops.updateFixture(get().show, id, patch));
    },

    removeFixtures(ids) {
      const { show, removed } = ops.removeFixtures(get().show, ids);
      const values = Object.fromEntries(
        Object.entries(get().values).filter(([key]) => !removed.has(Number(key.slice(0, key.indexOf("."))))),
      );
      set({ values, selected: get().selected.filter((id) => !removed.has(id)) });
      commit(show);
    },

    setAutoUse(ids, families) {
      commit(ops.setAutoUse(get().show, ids, families));
    },

    buildExecutor(request) {
      const result = ops.buildExecutor(get().show, request, get().selected, get().values);
      if (!result) return null;
      commit(result.show);
      return { exec: result.exec, count: result.count };
    },
  };
};
