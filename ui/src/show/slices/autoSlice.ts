// The automatic page: generated into the show, stored and synced like any other edit.
import type { AutoSettings } from "../../auto/generate";
import { kPageTooLong, placeAutoPage, type AutoResult } from "../../auto/place";
import { toast } from "../core";
import { currentTubeCount } from "../tubes";
import { showEdits } from "./edits";
import type { ShowSlice } from "./slice";

export interface AutoSlice {
  /** Null when the page would end past the last executor: then nothing changed. */
  autoProgram(settings: AutoSettings, fresh?: boolean, tubesActive?: boolean): AutoResult | null;
}

export const createAutoSlice: ShowSlice<AutoSlice> = (set, get) => {
  const { commit } = showEdits(set, get);
  return {
    autoProgram(settings, fresh = false, tubesActive = true) {
      const placed = placeAutoPage(get().show, settings, currentTubeCount() > 0 && tubesActive, fresh);
      if (!placed.result) {
        toast(kPageTooLong);
        return null;
      }
      commit(placed.show);
      return placed.result;
    },
  };
};
