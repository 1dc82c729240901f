// Stand-in for the show store until the show-model work lands: just enough for the frame to start.
import { create } from "zustand";
import { coreBridge } from "../core/coreBridge";

export interface ShowDocument {
  version: 1;
  name: string;
  fixtures: unknown[];
  [key: string]: unknown;
}

interface ShowState {
  show: ShowDocument;
  loaded: boolean;
  load(): Promise<void>;
  flush(): Promise<boolean>;
  setTubeCount(n: number): void;
}

function emptyShow(): ShowDocument {
  return { version: 1, name: "Nouveau show", fixtures: [] };
}

function isShowDocument(value: unknown): value is ShowDocument {
  return (
    value !== null &&
    typeof value === "object" &&
    (value as Record<string, unknown>).version === 1 &&
    Array.isArray((value as Record<string, unknown>).fixtures)
  );
}

export const showStore = create<ShowState>()((set) => ({
  show: emptyShow(),
  loaded: false,
  load: async () => {
    let doc: unknown = null;
    try {
      doc = await coreBridge.getShow();
    } catch {
      doc = null;
    }
    set({ show: isShowDocument(doc) ? doc : emptyShow(), loaded: true });
  },
  flush: async () => false,
  setTubeCount: () => {},
}));

/** The same store under the name the frame was first told of. */
export const useShowStore = showStore;
