// How a slice's document edit reaches the core: stored at once, sent after a short wait.
import { core, fire } from "../core";
import { compileLook } from "../look";
import { scheduleSync, sendAimPoints, sendShow } from "../sync";
import type { ShowDocument } from "../types";
import type { ShowGet, ShowSet } from "./slice";

// Sends the document 250 ms after the last call, then the programmer's look compiled for it.
export function scheduleShowSync(get: ShowGet, document: ShowDocument): void {
  if (!get().loaded) return;
  scheduleSync(() => {
    void sendShow(document).then(() => {
      const look = get().matrix;
      if (look) fire(() => core().setMatrix(compileLook(look, document)));
    });
  });
}

// The two ways a slice stores an edited document.
export function showEdits(set: ShowSet, get: ShowGet) {
  return {
    // Every document edit: store the new document, then sync it.
    commit(show: ShowDocument): void {
      if (show === get().show) return;
      set({ show });
      scheduleShowSync(get, show);
    },
    // A drag's step: the aim points follow at once, the document syncs only once the drag commits.
    live(show: ShowDocument, commitToCore: boolean): void {
      if (show === get().show) return;
      set({ show });
      sendAimPoints(show);
      if (commitToCore) scheduleShowSync(get, show);
    },
  };
}
