// The screen state every screen shares: mode, dialogs, playback faders, last status, toast, question.
import { create } from "zustand";
import { coreBridge } from "../core/coreBridge";
import type { Masters, StatusReport, TubesConfig } from "../core/types";
import { tapTempo } from "../scenes/scenes";
import { errorText } from "../show/core";
import { showStore } from "../show/showStore";

export type Mode = "prog" | "live";
export type PanelTab = "programmer" | "scenes" | "matrix";
export type LeftView = "sky" | "3d" | "leds";
export type InfoKind = "about" | "shortcuts";
export type ShowDialogKind = "template" | "backups" | "info";
export type DialogName = "add" | "patch" | "tubes" | "artnet" | "record" | "scenes" | "calib" | "plan" | "auto";
export type ViewKey = "pools" | "side" | "execs";

export interface ExecutorRow {
  id: number;
  name: string;
  level: number;
  flash: boolean;
}

export interface Toast {
  text: string;
  id: number;
}

export interface ConfirmQuestion {
  text: string;
  ok: string;
  danger?: boolean;
  action: () => void;
}

const kDialogFlags = {
  add: "addOpen",
  patch: "patchOpen",
  tubes: "tubesOpen",
  artnet: "artnetOpen",
  record: "recordOpen",
  scenes: "scenesOpen",
  calib: "calibOpen",
  plan: "planOpen",
  auto: "autoOpen",
} as const satisfies Record<DialogName, string>;

export type DialogFlag = (typeof kDialogFlags)[DialogName];
export const kDialogFlagNames: readonly DialogFlag[] = Object.values(kDialogFlags);

const kLeftViewKey = "tembrin-left";

export function readLeftView(): LeftView {
  try {
    const stored = localStorage.getItem(kLeftViewKey);
    return stored === "leds" || stored === "3d" ? stored : "sky";
  } catch {
    return "sky";
  }
}

function writeLeftView(view: LeftView): void {
  try {
    localStorage.setItem(kLeftViewKey, view);
  } catch {
    // The choice then lasts for this page only.
  }
}

export interface UiState extends Record<DialogFlag, boolean> {
  mode: Mode;
  panelTab: PanelTab;
  master: number;
  blackout: boolean;
  bpm: number;
  taps: number[];
  executors: ExecutorRow[];
  tubes: TubesConfig | null;
  status: StatusReport | null;
  toast: Toast | null;
  info: InfoKind | null;
  confirm: ConfirmQuestion | null;
  view: Record<ViewKey, boolean>;
  posMode: string;
  leftView: LeftView;
  scEdit: boolean;
  scSel: string | null;
  showDialog: ShowDialogKind | null;
  masters: Masters;
  mainExec: number;
  execSel: number[];
  frozen: boolean;

  setMode(mode: Mode): void;
  setPanelTab(tab: PanelTab): void;
  setArtnetOpen(open: boolean): void;
  setTubesOpen(open: boolean): void;
  setPlanOpen(open: boolean): void;
  setAutoOpen(open: boolean): void;
  setCalibOpen(open: boolean): void;
  setRecordOpen(open: boolean): void;
  setScenesOpen(open: boolean): void;
  setAddOpen(open: boolean): void;
  setPatchOpen(open: boolean): void;
  setTubes(config: TubesConfig): void;
  setStatus(report: StatusReport): void;
  showToast(text: string): void;
  open(name: DialogName): void;
  setScEdit(on: boolean): void;
  setScSel(sel: string | null): void;
  setShowDialog(dialog: ShowDialogKind | null): void;
  setPosMode(mode: string): void;
  setInfo(info: InfoKind | null): void;
  setLeftView(view: LeftView): void;
  ask(question: ConfirmQuestion): void;
  closeConfirm(): void;
  toggleView(key: ViewKey): void;
  setMasters(masters: Partial<Masters>): void;
  setMaster(level: number): void;
  toggleBlackout(): void;
  toggleFrozen(): void;
  tap(now?: number): void;
  setExecLevel(id: number, level: number): void;
  setExecFlash(id: number, on: boolean): void;
  execGo(id?: number): void;
  execBack(id?: number): void;
  execCue(id: number, index: number): void;
  execFire(id: number, index: number): void;
  execRelease(id: number): void;
  execGoto(id: number, index: number): void;
  setMainExec(id: number): void;
  toggleExecSel(id: number): void;
  swapExecs(a: number, b: number): void;
  resetExecutors(): void;
}

const kMaxExecId = 255;

function validExecId(id: number): boolean {
  return Number.isInteger(id) && id >= 1 && id <= kMaxExecId;
}

// Rows up to the id exist, row k holding executor k.
function rowsUpTo(rows: ExecutorRow[], id: number): ExecutorRow[] {
  if (rows.length >= id) return rows;
  const out = [...rows];
  for (let k = rows.length + 1; k <= id; k += 1) out.push({ id: k, name: "", level: 0, flash: false });
  return out;
}

function withRow(rows: ExecutorRow[], id: number, patch: Partial<ExecutorRow>): ExecutorRow[] {
  return rowsUpTo(rows, id).map((r) => (r.id === id ? { ...r, ...patch, id } : r));
}

function fail(): void {
  // Playback commands are fire-and-forget: the status report shows what the engine did.
}

export function initialExecutors(): ExecutorRow[] {
  return Array.from({ length: 10 }, (_, i) => ({ id: i + 1, name: "", level: 0, flash: false }));
}

function closedDialogs(): Record<DialogFlag, boolean> {
  return Object.fromEntries(kDialogFlagNames.map((flag) => [flag, false])) as Record<DialogFlag, boolean>;
}

export function initialUiFields() {
  return {
    mode: "prog" as Mode,
    panelTab: "programmer" as PanelTab,
    master: 1,
    blackout: false,
    bpm: 120,
    taps: [] as number[],
    executors: initialExecutors(),
    ...closedDialogs(),
    tubes: null as TubesConfig | null,
    status: null as StatusReport | null,
    toast: null as Toast | null,
    info: null as InfoKind | null,
    confirm: null as ConfirmQuestion | null,
    view: { pools: true, side: true, execs: true },
    posMode: "same",
    leftView: readLeftView(),
    scEdit: false,
    scSel: null as string | null,
    showDialog: null as ShowDialogKind | null,
    masters: { speed: 1, size: 1, phase: 0, fade: 0 },
    mainExec: 1,
    execSel: [1],
    frozen: false,
  };
}

export const useUiStore = create<UiState>()((set, get) => ({
  ...initialUiFields(),

  setMode: (mode) => set({ mode }),
  setPanelTab: (panelTab) => set({ panelTab }),
  setArtnetOpen: (artnetOpen) => set({ artnetOpen }),
  setTubesOpen: (tubesOpen) => set({ tubesOpen }),
  setPlanOpen: (planOpen) => set({ planOpen }),
  setAutoOpen: (autoOpen) => set({ autoOpen }),
  setCalibOpen: (calibOpen) => set({ calibOpen }),
  setRecordOpen: (recordOpen) => set({ recordOpen }),
  setScenesOpen: (scenesOpen) => set({ scenesOpen }),
  setAddOpen: (addOpen) => set({ addOpen }),
  setPatchOpen: (patchOpen) => set({ patchOpen }),
  setTubes: (tubes) => {
    set({ tubes });
    showStore.getState().setTubeCount(tubes.tubes.length);
  },
  setStatus: (status) => set({ status }),
  showToast: (text) => {
    // Two toasts within one millisecond still count as two.
    const previous = get().toast?.id ?? 0;
    set({ toast: { text, id: Math.max(Date.now(), previous + 1) } });
  },
  open: (name) => set({ ...closedDialogs(), [kDialogFlags[name]]: true }),
  setScEdit: (scEdit) => set({ scEdit, scSel: null }),
  setScSel: (scSel) => set({ scSel }),
  setShowDialog: (showDialog) => set({ showDialog }),
  setPosMode: (posMode) => set({ posMode }),
  setInfo: (info) => set({ info }),
  setLeftView: (leftView) => {
    set({ leftView });
    writeLeftView(leftView);
  },
  ask: (confirm) => set({ confirm }),
  closeConfirm: () => set({ confirm: null }),
  toggleView: (key) => set((state) => ({ view: { ...state.view, [key]: !state.view[key] } })),
  setMasters: (partial) => {
    const masters = { ...get().masters };
    for (const key of ["speed", "size", "phase", "fade"] as const) {
      const v = partial[key];
      if (typeof v === "number" && Number.isFinite(v)) masters[key] = v;
    }
    set({ masters });
    coreBridge.setMasters(masters).catch(() => {});
  },

  setMaster: (level) => {
    const before = get().master;
    const master = Number.isFinite(level) ? Math.min(1, Math.max(0, level)) : before;
    set({ master });
    coreBridge.setMaster(master).catch((error: unknown) => {
      if (get().master === master) set({ master: before });
      get().showToast(`Commande refusée par le moteur : ${errorText(error)}`);
    });
  },
  toggleBlackout: () => {
    const on = !get().blackout;
    set({ blackout: on });
    coreBridge.setBlackout(on).catch((error: unknown) => {
      if (get().blackout === on) set({ blackout: !on });
      get().showToast(`Commande refusée par le moteur : ${errorText(error)}`);
    });
  },
  toggleFrozen: () => {
    const frozen = !get().frozen;
    set({ frozen });
    coreBridge.setFrozen(frozen).catch((error: unknown) => {
      if (get().frozen === frozen) set({ frozen: !frozen });
      get().showToast(`Commande refusée par le moteur : ${errorText(error)}`);
    });
  },
  tap: (now = performance.now()) => {
    const { taps, bpm } = tapTempo(get().taps, now);
    if (bpm === null) {
      set({ taps });
      return;
    }
    set({ taps, bpm });
    coreBridge.setBpm(bpm).catch(fail);
  },
  setExecLevel: (id, level) => {
    if (!validExecId(id)) return;
    const v = Number.isFinite(level) ? Math.min(1, Math.max(0, level)) : 0;
    set({ executors: withRow(get().executors, id, { level: v }) });
    coreBridge.execLevel(id, v).catch(fail);
  },
  setExecFlash: (id, on) => {
    if (!validExecId(id)) return;
    set({ executors: withRow(get().executors, id, { flash: on }) });
    coreBridge.execFlash(id, on).catch(fail);
  },
  execGo: (id) => {
    const ids = id === undefined ? get().execSel : [id];
    for (const one of ids) {
      if (!validExecId(one)) continue;
      coreBridge
        .execGo(one)
        .then((raised) => {
          if (raised === true) set({ executors: withRow(get().executors, one, { level: 1 }) });
        })
        .catch(fail);
    }
  },
  execBack: (id) => {
    const ids = id === undefined ? get().execSel : [id];
    for (const one of ids) if (validExecId(one)) coreBridge.execBack(one).catch(fail);
  },
  execCue: (id, index) => {
    if (!validExecId(id)) return;
    const status = get().status;
    if (status) {
      set({ status: { ...status, executors: status.executors.map((e) => (e.id === id ? { ...e, next: index } : e)) } });
    }
    coreBridge.execCue(id, index).catch(fail);
  },
  execFire: (id, index) => {
    if (!validExecId(id)) return;
    const status = get().status;
    if (status) {
      set({ status: { ...status, executors: status.executors.map((e) => (e.id === id ? { ...e, next: index } : e)) } });
    }
    coreBridge
      .execCue(id, index)
      .then(() => coreBridge.execGo(id))
      .then((raised) => {
        if (raised === true) set({ executors: withRow(get().executors, id, { level: 1 }) });
      })
      .catch(fail);
  },
  execRelease: (id) => {
    if (!validExecId(id)) return;
    set({ executors: withRow(get().executors, id, { level: 0, flash: false }) });
    coreBridge.execRelease(id).catch(fail);
  },
  execGoto: (id, index) => {
    if (validExecId(id)) coreBridge.execGoto(id, index).catch(fail);
  },
  setMainExec: (id) => set({ mainExec: id, execSel: [id] }),
  toggleExecSel: (id) => {
    const { execSel, mainExec } = get();
    if (execSel.includes(id)) {
      const rest = execSel.filter((x) => x !== id);
      const last = rest[rest.length - 1];
      set({ execSel: rest, mainExec: mainExec === id && last !== undefined ? last : mainExec });
    } else {
      set({ execSel: [...execSel, id], mainExec: id });
    }
  },
  swapExecs: (a, b) => {
    if (a === b || !validExecId(a) || !validExecId(b)) return;
    coreBridge.execSwap(a, b).catch(fail);
    const swap = (x: number) => (x === a ? b : x === b ? a : x);
    const rows = rowsUpTo(get().executors, Math.max(a, b));
    const ra = rows[a - 1]!;
    const rb = rows[b - 1]!;
    const executors = rows.map((r) => (r.id === a ? { ...rb, id: a } : r.id === b ? { ...ra, id: b } : r));
    const { status, execSel, mainExec } = get();
    const patch: Partial<UiState> = { executors, execSel: execSel.map(swap), mainExec: swap(mainExec) };
    if (status) {
      const sa = status.executors.find((e) => e.id === a);
      const sb = status.executors.find((e) => e.id === b);
      patch.status = {
        ...status,
        executors: status.executors.map((e) => (e.id === a && sb ? { ...sb, id: a } : e.id === b && sa ? { ...sa, id: b } : e)),
      };
    }
    set(patch);
    showStore.getState().swapExecutors(a, b);
  },
  resetExecutors: () => {
    for (const row of get().executors) {
      if ((row.level > 0 || row.flash) && validExecId(row.id)) coreBridge.execRelease(row.id).catch(fail);
    }
    set({ executors: initialExecutors(), mainExec: 1, execSel: [1] });
  },
}));

/** True while any large dialog, a show dialog, an info dialog or a question is open. */
export function isDialogOpen(state: UiState = useUiStore.getState()): boolean {
  return (
    kDialogFlagNames.some((flag) => state[flag]) ||
    state.showDialog !== null ||
    state.info !== null ||
    state.confirm !== null
  );
}
