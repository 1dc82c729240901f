// The show document: loading it from the core, replacing it, its info and the tube count it is compiled for.
import { core, fire } from "../core";
import { emptyShow, isShowDocument, kNotAShow, migrateShow, newShowDocument } from "../document";
import * as ops from "../operations";
import { cancelPendingSync, sendShow } from "../sync";
import { setCurrentTubeCount } from "../tubes";
import type { ShowDocument } from "../types";
import { scheduleShowSync, showEdits } from "./edits";
import { emptyProgrammer } from "./programmerSlice";
import type { ShowSlice } from "./slice";

export interface DocumentSlice {
  show: ShowDocument;
  loaded: boolean;

  load(): Promise<void>;
  loadFrom(document: unknown): Promise<ShowDocument>;
  flush(): Promise<boolean>;
  setShowInfo(info: { name?: string; notes?: string }): void;
  newShow(): void;
  setTubeCount(n: number): void;
}

export const kLoadRetryMs = 1000;

export const initialDocument = { show: emptyShow, loaded: false };

let retryTimer: ReturnType<typeof setTimeout> | undefined;
// Bumped by every load, so a late answer of an older "get_show" never replaces a newer document.
let loadGeneration = 0;

function stopRetry(): void {
  if (retryTimer !== undefined) clearTimeout(retryTimer);
  retryTimer = undefined;
}

// Drops a pending retry and makes every load still on its way stale.
export function forgetLoads(): void {
  stopRetry();
  loadGeneration += 1;
}

export const createDocumentSlice: ShowSlice<DocumentSlice> = (set, get) => {
  const { commit } = showEdits(set, get);

  const store = async (reply: unknown) => {
    const show = migrateShow(isShowDocument(reply) ? reply : emptyShow);
    cancelPendingSync();
    set({ show, loaded: true });
    await sendShow(show);
  };

  const fetchAndStore = async () => {
    const generation = loadGeneration;
    const reply = await core().getShow();
    if (generation !== loadGeneration) return;
    await store(reply);
  };

  // After a refused "get_show" the store stays unloaded (nothing is synced over "show.json").
  const retry = () => {
    stopRetry();
    retryTimer = setTimeout(() => {
      retryTimer = undefined;
      if (get().loaded) return;
      fetchAndStore().catch(retry);
    }, kLoadRetryMs);
  };

  return {
    ...initialDocument,

    async load() {
      loadGeneration += 1;
      stopRetry();
      try {
        await fetchAndStore();
      } catch (error) {
        retry();
        throw error;
      }
    },

    async loadFrom(document) {
      if (!isShowDocument(document)) throw new Error(kNotAShow);
      const show = migrateShow(document);
      loadGeneration += 1;
      stopRetry();
      cancelPendingSync();
      fire(() => core().clearValues(null));
      fire(() => core().setMatrix(null));
      set({ show, loaded: true, ...emptyProgrammer });
      await sendShow(show);
      return show;
    },

    async flush() {
      if (!get().loaded) return false;
      cancelPendingSync();
      return sendShow(get().show);
    },

    setShowInfo(info) {
      commit(ops.setShowInfo(get().show, info));
    },

    newShow() {
      fire(() => core().clearValues(null));
      const show = newShowDocument();
      set({ show, selected: [], values: {}, effects: [], editing: null });
      scheduleShowSync(get, show);
    },

    setTubeCount(n) {
      if (setCurrentTubeCount(n) && get().loaded) scheduleShowSync(get, get().show);
    },
  };
};
