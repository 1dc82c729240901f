// Recent shows and templates for the "Show" menu, and the state of the update banner.
import { create } from "zustand";
import { coreBridge } from "../core/coreBridge";
import type { RecentShow, TemplateRow, UpdateInfo } from "../core/types";

export interface FilesState {
  recent: RecentShow[];
  templates: TemplateRow[];
  refresh(): Promise<void>;
}

export const filesStore = create<FilesState>()((set) => ({
  recent: [],
  templates: [],
  async refresh() {
    const [recent, templates] = await Promise.all([
      coreBridge.recentShows().catch(() => []),
      coreBridge.listTemplates().catch(() => []),
    ]);
    set({ recent: Array.isArray(recent) ? recent : [], templates: Array.isArray(templates) ? templates : [] });
  },
}));

export interface UpdateState {
  info: UpdateInfo | null;
  hidden: boolean;
  installing: boolean;
  progress: number | null;
  error: string | null;
}

export const updateStore = create<UpdateState>()(() => ({
  info: null,
  hidden: false,
  installing: false,
  progress: null,
  error: null,
}));
