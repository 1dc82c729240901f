// The show store: one zustand store made of slices, each owning its state and the actions that edit it.
import { create } from "zustand";
import { cancelPendingSync, sendAimPoints } from "./sync";
import { setCurrentTubeCount } from "./tubes";
import { createAimSlice, type AimSlice } from "./slices/aimSlice";
import { createAutoSlice, type AutoSlice } from "./slices/autoSlice";
import { createLiveSlice, type LiveSlice } from "./slices/liveSlice";
import { createDocumentSlice, forgetLoads, initialDocument, type DocumentSlice } from "./slices/documentSlice";
import { scheduleShowSync } from "./slices/edits";
import { createPatchSlice, type PatchSlice } from "./slices/patchSlice";
import { createPlanSlice, type PlanSlice } from "./slices/planSlice";
import { createProgrammerSlice, emptyProgrammer, type ProgrammerSlice } from "./slices/programmerSlice";
import { createScenesSlice, type ScenesSlice } from "./slices/scenesSlice";
import type { ShowDocument } from "./types";

export { kLoadRetryMs } from "./slices/documentSlice";
export type { SelectMode } from "./slices/programmerSlice";

// A new slice adds its type here, its creator to the store and its initial state to the reset.
export type ShowState = DocumentSlice & ProgrammerSlice & PatchSlice & PlanSlice & AimSlice & ScenesSlice & AutoSlice & LiveSlice;

export const showStore = create<ShowState>()((...a) => ({
  ...createDocumentSlice(...a),
  ...createProgrammerSlice(...a),
  ...createPatchSlice(...a),
  ...createPlanSlice(...a),
  ...createAimSlice(...a),
  ...createScenesSlice(...a),
  ...createAutoSlice(...a),
  ...createLiveSlice(...a),
}));

// The deferred sync every edit uses, for callers outside the store.
export function syncShow(document: ShowDocument): void {
  scheduleShowSync(showStore.getState, document);
}

// For tests: back to the state at script start.
export function resetShowStore(): void {
  forgetLoads();
  cancelPendingSync();
  setCurrentTubeCount(0);
  showStore.setState({ ...initialDocument, ...emptyProgrammer });
}

export { sendAimPoints };
