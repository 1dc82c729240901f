// The programmer: the selection, the values and effects it holds, the matrix look and the position palettes.
import { findProfile } from "../../profiles/registry";
import { colourValues } from "../colour";
import { compileEffects, validFixtureIds } from "../compile";
import { core, fire, type ValueChangeOut } from "../core";
import { effectColourList, effectFamily, effectInfo } from "../effects";
import { expandFixtures, fixtureHasAttr } from "../fixtures";
import { isTubeId } from "../ids";
import { compileLook } from "../look";
import * as ops from "../operations";
import { hexToRgb, isFiniteNumber, isObject, level16, own, putOwn } from "../safe";
import type { EffectRecord, MatrixLookDoc, ShowDocument } from "../types";
import { showEdits } from "./edits";
import type { ShowSlice } from "./slice";

export type SelectMode = "set" | "add" | "toggle";

export interface ProgrammerSlice {
  selected: number[];
  values: Record<string, number>;
  effects: EffectRecord[];
  matrix: MatrixLookDoc | null;
  editing: number | null;

  select(ids: readonly number[], mode?: SelectMode | string): void;
  selectAll(): void;
  invertSelection(): void;
  setValue(attr: string, value: number, ids?: readonly number[]): void;
  setValues(values: Record<string, Record<string, number>>): void;
  releaseAttrs(attrs: readonly string[]): void;
  clearProgrammer(selectionOnly?: boolean): void;
  setMatrix(look: MatrixLookDoc | null): void;
  pulse(attr: string, value: number, ms: number): void;
  applyColor(hex: string): number;
  toggleEffect(kind: string): "none" | "on" | "off";
  updateEffect(index: number, patch: Partial<EffectRecord>): void;
  removeEffect(index: number): void;
  recordPosition(slot: number): boolean;
  applyPosition(slot: number): void;
  deletePosition(slot: number): void;
}

export const emptyProgrammer = { selected: [], values: {}, effects: [], matrix: null, editing: null };

function sendProgrammerEffects(show: ShowDocument, effects: EffectRecord[]): void {
  fire(() => core().setEffects(compileEffects(effects, validFixtureIds(show))));
}

function sendChanges(changes: ValueChangeOut[]): void {
  if (changes.length > 0) fire(() => core().setValues(changes));
}

export const createProgrammerSlice: ShowSlice<ProgrammerSlice> = (set, get) => {
  const { commit } = showEdits(set, get);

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
    ...emptyProgrammer,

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
        const colors = kind === "colors" ? effectColourList(findProfile(fixtures[0]!.profile)) : undefined;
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
  };
};
