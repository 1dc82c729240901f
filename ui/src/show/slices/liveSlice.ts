// The show's keyboard shortcuts and the live cards' display kinds.
import type { LiveKind } from "../../live/live";
import * as sc from "../../live/shortcuts";
import { showEdits } from "./edits";
import type { ShowSlice } from "./slice";

export interface LiveSlice {
  setShortcut(key: string, target: string): void;
  clearShortcutOf(target: string): void;
  clearShortcuts(): void;
  setExecLive(exec: number, kind: LiveKind | undefined): void;
}

export const createLiveSlice: ShowSlice<LiveSlice> = (set, get) => {
  const { commit } = showEdits(set, get);
  return {
    setShortcut(key, target) {
      commit(sc.setShortcut(get().show, key, target));
    },
    clearShortcutOf(target) {
      commit(sc.clearShortcutOf(get().show, target));
    },
    clearShortcuts() {
      commit(sc.clearShortcuts(get().show));
    },
    setExecLive(exec, kind) {
      commit(sc.setExecLive(get().show, exec, kind));
    },
  };
};
