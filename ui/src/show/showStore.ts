// The show store: the document, the programmer and every action that edits them or tells the core.
import { create } from "zustand";
import type { AutoUseFamily, FixtureProfile } from "../profiles/types";
import { findProfile } from "../profiles/registry";
import { homePointOf } from "../plan/points";
import type { Point } from "../plan/plan";
import * as planOps from "../plan/operations";
import type { Placement } from "../plan/wizard";
import { colourValues } from "./colour";
import { compileEffects, validFixtureIds } from "./compile";
import { core, fire, type ValueChangeOut } from "./core";
import { emptyShow, isShowDocument, kNotAShow, migrateShow, newShowDocument } from "./document";
import { effectColourList, effectFamily, effectInfo } from "./effects";
import { expandFixtures, fixtureHasAttr, idsWithParts } from "./fixtures";
import { isTubeId } from "./ids";
import { compileLook } from "./look";
import * as ops from "./operations";
import { hexToRgb, isFiniteNumber, isObject, level16, own, putOwn } from "./safe";
import { cancelPendingSync, scheduleSync, sendAimPoints, sendShow } from "./sync";
import { setCurrentTubeCount } from "./tubes";
import type {
  EffectRecord,
  FixtureCalibration,
  FixtureMount,
  FixtureRecord,
  ItemKind,
  MatrixLookDoc,
  PlanItem,
  ShowDocument,
  TrussShape,
  VenuePlan,
  Zone,
} from "./types";

export type SelectMode = "set" | "add" | "toggle";

export interface ShowState {
  show: ShowDocument;
  loaded: boolean;
  selected: number[];
  values: Record<string, number>;
  effects: EffectRecord[];
  matrix: MatrixLookDoc | null;
  editing: number | null;

  load(): Promise<void>;
  loadFrom(document: unknown): Promise<ShowDocument>;
  flush(): Promise<boolean>;
  setShowInfo(info: { name?: string; notes?: string }): void;
  newShow(): void;
  select(ids: readonly number[], mode?: SelectMode | string): void;
  selectAll(): void;
  invertSelection(): void;
  setValue(attr: string, value: number, ids?: readonly number[]): void;
  setValues(values: Record<string, Record<string, number>>): void;
  releaseAttrs(attrs: readonly string[]): void;
  clearProgrammer(selectionOnly?: boolean): void;
  setMatrix(look: MatrixLookDoc | null): void;
  setTubeCount(n: number): void;
  pulse(attr: string, value: number, ms: number): void;
  applyColor(hex: string): number;
  toggleEffect(kind: string): "none" | "on" | "off";
  updateEffect(index: number, patch: Partial<EffectRecord>): void;
  removeEffect(index: number): void;
  recordPosition(slot: number): boolean;
  applyPosition(slot: number): void;
  deletePosition(slot: number): void;

  addFixtures(records: readonly Omit<FixtureRecord, "id">[], profile?: FixtureProfile): number[];
  updateFixture(id: number, patch: Partial<FixtureRecord>): void;
  removeFixtures(ids: readonly number[]): void;
  setAutoUse(ids: readonly number[], families: readonly AutoUseFamily[]): void;
  buildExecutor(request: ops.BuildRequest): { exec: number; count: number } | null;

  moveFixtures(moves: Record<string, { x: number; y: number }>): void;
  placeFixture(id: number, point: Point, free: boolean): void;
  setMount(id: number, patch: Partial<FixtureMount>): void;
  setZoneOf(ids: readonly number[], zoneId: number | null): void;
  movePoint(id: number, x: number, y: number, commit: boolean): void;
  addPoint(name: string): number;
  renamePoint(id: number, name: string): void;
  deletePoint(id: number): void;
  addZone(position?: Point): number;
  updateZone(id: number, patch: Partial<Zone>): void;
  removeZone(id: number): void;
  moveZone(id: number, x: number, y: number, commit: boolean): void;
  setRoom(width: number, depth: number): void;
  addItem(kind: ItemKind, shape?: TrussShape, position?: Point): number;
  updateItem(id: number, patch: Partial<PlanItem>, carried?: readonly number[]): void;
  removeItem(id: number): void;
  duplicateItem(id: number, mirror: boolean): number;
  applyPlan(plan: VenuePlan, placements?: Record<string, Placement>, centre?: Point): void;
  recallPlan(saved: planOps.SavedPlan): void;

  aimAt(pointId: number): void;
  aimAtHome(ids: readonly number[]): void;
  calibrateCenter(ids: readonly number[]): number;
  setCalib(ids: readonly number[], patch: Partial<FixtureCalibration>): void;
  clearCalib(ids: readonly number[]): void;
}

export const kLoadRetryMs = 1000;

let retryTimer: ReturnType<typeof setTimeout> | undefined;
// Bumped by every load, so a late answer of an older "get_show" never replaces a newer document.
let loadGeneration = 0;

function stopRetry(): void {
  if (retryTimer !== undefined) clearTimeout(retryTimer);
  retryTimer = undefined;
}

function sendProgrammerEffects(show: ShowDocument, effects: EffectRecord[]): void {
  fire(() => core().setEffects(compileEffects(effects, validFixtureIds(show))));
}

function sendChanges(changes: ValueChangeOut[]): void {
  if (changes.length > 0) fire(() => core().setValues(changes));
}

const emptyProgrammer = { selected: [], values: {}, effects: [], matrix: null, editing: null };

export const showStore = create<ShowState>()((set, get) => {
  // Every document edit: store the new document, then sync it.
  const commit = (show: ShowDocument) => {
    if (show === get().show) return;
    set({ show });
    syncShow(show);
  };

  const live = (show: ShowDocument, commitToCore: boolean) => {
    if (show === get().show) return;
    set({ show });
    sendAimPoints(show);
    if (commitToCore) syncShow(show);
  };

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

  const expanded = () => expandFixtures(get().show);
  const selectedFixtures = () => {
    const sel = new Set(get().selected);
    return expanded().filter((f) => sel.has(f.id));
  };
  const sortedSelection = () =>
    [...selectedFixtures()].sort((a, b) => (Number(a.x) || 0) - (Number(b.x) || 0) || a.id - b.id);

  const applyValues = (entries: Record<string, Record<string, number>>) => {
    const values = { ...get().values };
    const changes: ValueChangeOut[] = [];
    for (const [key, attrs] of Object.entries(entries)) {
      const fixture = Number(key);
      if (!Number.isInteger(fixture) || fixture < 0 || !isObject(attrs)) continue;
      let moved = false;
      for (const [attr, v] of Object.entries(attrs)) {
        if (!isFiniteNumber(v)) continue;
        const value = level16(v);
        values[`${fixture}.${attr}`] = value;
        changes.push({ fixture, attr, value });
        if (attr === "pan" || attr === "tilt") moved = true;
      }
      const aimKey = `${fixture}.aim`;
      if (moved && aimKey in values) {
        delete values[aimKey];
        changes.push({ fixture, attr: "aim", value: null });
      }
    }
    set({ values });
    sendChanges(changes);
  };

  return {
    show: emptyShow,
    loaded: false,
    ...emptyProgrammer,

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
      syncShow(show);
    },

    select(ids, mode = "set") {
      const current = get().selected;
      if (mode === "set") set({ selected: [...ids] });
      else if (mode === "add") set({ selected: [...current, ...ids.filter((id) => !current.includes(id))] });
      else {
        const toggled = new Set(ids);
        set({ selected: [...current.filter((id) => !toggled.has(id)), ...ids.filter((id) => !current.includes(id))] });
      }
    },

    selectAll() {
      set({ selected: expanded().map((f) => f.id) });
    },

    invertSelection() {
      const sel = new Set(get().selected);
      set({ selected: expanded().map((f) => f.id).filter((id) => !sel.has(id)) });
    },

    setValue(attr, value, ids) {
      const wanted = new Set(ids ?? get().selected);
      const channel = attr === "aim" ? "pan" : attr;
      const targets = expanded().filter((f) => wanted.has(f.id) && fixtureHasAttr(f, channel));
      if (targets.length === 0) return;
      const level = level16(value);
      const values = { ...get().values };
      const changes: ValueChangeOut[] = [];
      const drop = (fixture: number, a: string) => {
        const key = `${fixture}.${a}`;
        if (!(key in values)) return;
        delete values[key];
        changes.push({ fixture, attr: a, value: null });
      };
      for (const f of targets) {
        values[`${f.id}.${attr}`] = level;
        changes.push({ fixture: f.id, attr, value: level });
        if (attr === "aim") {
          drop(f.id, "pan");
          drop(f.id, "tilt");
        } else if (attr === "pan" || attr === "tilt") {
          drop(f.id, "aim");
        }
      }
      set({ values });
      sendChanges(changes);
    },

    setValues(entries) {
      applyValues(entries);
    },

    releaseAttrs(attrs) {
      const values = { ...get().values };
      const changes: ValueChangeOut[] = [];
      for (const fixture of get().selected) {
        for (const attr of attrs) {
          const key = `${fixture}.${attr}`;
          if (!(key in values)) continue;
          delete values[key];
          changes.push({ fixture, attr, value: null });
        }
      }
      if (changes.length === 0) return;
      set({ values });
      sendChanges(changes);
    },

    clearProgrammer(selectionOnly = false) {
      if (!selectionOnly) {
        set({ values: {}, effects: [], matrix: null, editing: null });
        fire(() => core().clearValues(null));
        fire(() => core().setMatrix(null));
        return;
      }
      const sel = get().selected;
      const prefixes = sel.map((id) => `${id}.`);
      const values = Object.fromEntries(
        Object.entries(get().values).filter(([key]) => !prefixes.some((p) => key.startsWith(p))),
      );
      const effects = get()
        .effects.map((e) => ({ ...e, fixtures: e.fixtures.filter((id) => !sel.includes(id)) }))
        .filter((e) => e.fixtures.length > 0);
      set({ values, effects });
      fire(() => core().clearValues([...sel]));
    },

    setMatrix(look) {
      set({ matrix: look });
      fire(() => core().setMatrix(look ? compileLook(look, get().show) : null));
    },

    setTubeCount(n) {
      if (setCurrentTubeCount(n) && get().loaded) syncShow(get().show);
    },

    pulse(attr, value, ms) {
      const sel = get().selected;
      if (sel.length === 0) return;
      const duration = Number.isFinite(ms) ? Math.max(0, Math.round(ms)) : 0;
      fire(() => core().pulseAttr([...sel], attr, level16(value), duration));
    },

    applyColor(hex) {
      const rgb = hexToRgb(hex);
      if (!rgb) return 0;
      const entries: Record<string, Record<string, number>> = {};
      let count = 0;
      for (const id of get().selected) {
        if (!isTubeId(id)) continue;
        entries[String(id)] = { red: rgb[0] * 257, green: rgb[1] * 257, blue: rgb[2] * 257, mix: 65535 };
        count += 1;
      }
      for (const f of selectedFixtures()) {
        const colour = colourValues(findProfile(f.profile), hex);
        if (!colour) continue;
        entries[String(f.id)] = colour;
        count += 1;
      }
      if (count > 0) applyValues(entries);
      return count;
    },

    toggleEffect(kind) {
      const info = effectInfo(kind);
      const fixtures = sortedSelection();
      if (!info || fixtures.length === 0) return "none";
      const ids = fixtures.map((f) => f.id);
      const same = (e: EffectRecord) =>
        e.kind === kind && e.fixtures.length === ids.length && ids.every((id) => e.fixtures.includes(id));
      let effects = get().effects;
      let answer: "on" | "off";
      if (effects.some(same)) {
        effects = effects.filter((e) => !same(e));
        answer = "off";
      } else {
        const family = effectFamily(kind);
        effects = effects
          .map((e) => (effectFamily(e.kind) === family ? { ...e, fixtures: e.fixtures.filter((id) => !ids.includes(id)) } : e))
          .filter((e) => e.fixtures.length > 0);
        const effect: EffectRecord = { kind, fixtures: ids, beats: info.beats, size: info.size };
        const colors = kind === "colors" ? effectColourList(findProfile(fixtures[0].profile)) : undefined;
        if (colors) effect.colors = colors;
        effects = [...effects, effect];
        answer = "on";
      }
      set({ effects });
      sendProgrammerEffects(get().show, effects);
      return answer;
    },

    updateEffect(index, patch) {
      const effects = get().effects;
      if (!effects[index]) return;
      const next = effects.map((e, i) => (i === index ? { ...e, ...patch } : e));
      set({ effects: next });
      sendProgrammerEffects(get().show, next);
    },

    removeEffect(index) {
      const effects = get().effects;
      if (!effects[index]) return;
      const next = effects.filter((_, i) => i !== index);
      set({ effects: next });
      sendProgrammerEffects(get().show, next);
    },

    recordPosition(slot) {
      const next = ops.recordPosition(get().show, slot, selectedFixtures(), get().values);
      if (!next) return false;
      commit(next);
      return true;
    },

    applyPosition(slot) {
      const record = ops.positionSlot(get().show, slot);
      if (!record) return;
      const targets = get().selected.length > 0 ? get().selected.map(String) : Object.keys(record.values);
      const entries: Record<string, Record<string, number>> = {};
      for (const id of targets) {
        const stored = own(record.values, id);
        if (!isObject(stored) || !isFiniteNumber(stored.pan) || !isFiniteNumber(stored.tilt)) continue;
        putOwn(entries, id, { pan: stored.pan, tilt: stored.tilt });
      }
      if (Object.keys(entries).length > 0) applyValues(entries);
    },

    deletePosition(slot) {
      commit(ops.deletePosition(get().show, slot));
    },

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

    moveFixtures(moves) {
      commit(planOps.moveFixtures(get().show, moves));
    },
    placeFixture(id, point, free) {
      commit(planOps.placeFixture(get().show, id, point, free));
    },
    setMount(id, patch) {
      commit(planOps.setMount(get().show, id, patch));
    },
    setZoneOf(ids, zoneId) {
      commit(planOps.setZoneOf(get().show, ids, zoneId));
    },
    movePoint(id, x, y, commitToCore) {
      live(planOps.movePoint(get().show, id, x, y), commitToCore);
    },
    addPoint(name) {
      const { show, id } = planOps.addPoint(get().show, name);
      commit(show);
      return id;
    },
    renamePoint(id, name) {
      commit(planOps.renamePoint(get().show, id, name));
    },
    deletePoint(id) {
      commit(planOps.deletePoint(get().show, id));
    },
    addZone(position) {
      const { show, id } = planOps.addZone(get().show, position);
      commit(show);
      return id;
    },
    updateZone(id, patch) {
      commit(planOps.updateZone(get().show, id, patch));
    },
    removeZone(id) {
      commit(planOps.removeZone(get().show, id));
    },
    moveZone(id, x, y, commitToCore) {
      live(planOps.moveZone(get().show, id, x, y), commitToCore);
    },
    setRoom(width, depth) {
      commit(planOps.setRoom(get().show, width, depth));
    },
    addItem(kind, shape, position) {
      const { show, id } = planOps.addItem(get().show, kind, shape, position);
      commit(show);
      return id;
    },
    updateItem(id, patch, carried) {
      commit(planOps.updateItem(get().show, id, patch, carried));
    },
    removeItem(id) {
      commit(planOps.removeItem(get().show, id));
    },
    duplicateItem(id, mirror) {
      const { show, id: copy } = planOps.duplicateItem(get().show, id, mirror);
      commit(show);
      return copy;
    },
    applyPlan(plan, placements, centre) {
      commit(planOps.applyPlan(get().show, plan, placements, centre));
    },
    recallPlan(saved) {
      commit(planOps.recallPlan(get().show, saved));
    },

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
});

// Sends the document 250 ms after the last call, then the programmer's look compiled for it.
export function syncShow(document: ShowDocument): void {
  if (!showStore.getState().loaded) return;
  scheduleSync(() => {
    void sendShow(document).then(() => {
      const look = showStore.getState().matrix;
      if (look) fire(() => core().setMatrix(compileLook(look, document)));
    });
  });
}

// For tests: back to the state at script start.
export function resetShowStore(): void {
  stopRetry();
  cancelPendingSync();
  loadGeneration += 1;
  setCurrentTubeCount(0);
  showStore.setState({ show: emptyShow, loaded: false, ...emptyProgrammer });
}

export { sendAimPoints };
