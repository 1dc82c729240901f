// Scenes and executor cells: every edit replaces the document and syncs it; loading a scene fills the programmer.
import * as sc from "../../scenes/scenes";
import { compileEffects, validFixtureIds } from "../compile";
import { core, fire, type ValueChangeOut } from "../core";
import { compileLook } from "../look";
import { isFiniteNumber, isObject } from "../safe";
import type { EffectRecord, MatrixLookDoc, SceneRecord } from "../types";
import { showEdits } from "./edits";
import type { ShowSlice } from "./slice";

export interface RecordSceneRequest extends sc.RecordRequest {
  clear: boolean;
}

export interface ScenesSlice {
  recordScene(request: RecordSceneRequest): number;
  updateScene(id: number, patch: Partial<SceneRecord>): void;
  deleteScene(id: number): void;
  duplicateScene(id: number): number;
  loadScene(id: number): void;
  updateSceneFromProgrammer(id: number): void;
  addToExec(exec: number, scene: number): number;
  removeFromExec(exec: number, index: number): void;
  moveInExec(exec: number, index: number, step: number): void;
  swapExecutors(a: number, b: number): void;
  setExecPriority(exec: number, priority: number): void;
  renameExecutor(exec: number, name: string): void;
  addExecutor(): number;
  removeLastExecutor(): boolean;
  clearExec(exec: number): void;
  clearAllExecutors(): void;
}

export const createScenesSlice: ShowSlice<ScenesSlice> = (set, get) => {
  const { commit } = showEdits(set, get);
  const programmer = () => {
    const { values, effects, matrix } = get();
    return { values, effects, matrix };
  };

  return {
    recordScene(request) {
      const { show, id } = sc.recordScene(get().show, programmer(), request);
      commit(show);
      set({ editing: null });
      if (request.clear) get().clearProgrammer();
      return id;
    },
    updateScene(id, patch) {
      commit(sc.updateScene(get().show, id, patch));
    },
    deleteScene(id) {
      commit(sc.deleteScene(get().show, id));
    },
    duplicateScene(id) {
      const { show, id: made } = sc.duplicateScene(get().show, id);
      commit(show);
      return made;
    },
    loadScene(id) {
      const show = get().show;
      const scene = sc.sceneById(show, id);
      if (!scene) return;
      const values: Record<string, number> = {};
      const changes: ValueChangeOut[] = [];
      for (const [key, value] of Object.entries(isObject(scene.values) ? scene.values : {})) {
        const dot = key.indexOf(".");
        const fixture = Number(key.slice(0, dot));
        if (dot <= 0 || !Number.isInteger(fixture) || fixture < 0 || !isFiniteNumber(value)) continue;
        values[key] = value;
        changes.push({ fixture, attr: key.slice(dot + 1), value });
      }
      const effects = JSON.parse(JSON.stringify(Array.isArray(scene.effects) ? scene.effects : [])) as EffectRecord[];
      const matrix = isObject(scene.matrix) ? (JSON.parse(JSON.stringify(scene.matrix)) as MatrixLookDoc) : null;
      set({ values, effects, matrix, editing: id });
      fire(() => core().clearValues(null));
      fire(() => core().setMatrix(matrix ? compileLook(matrix, show) : null));
      if (changes.length > 0) fire(() => core().setValues(changes));
      fire(() => core().setEffects(compileEffects(effects, validFixtureIds(show))));
    },
    updateSceneFromProgrammer(id) {
      const scene = sc.sceneById(get().show, id);
      if (!scene) return;
      commit(sc.recordScene(get().show, programmer(), { name: scene.name, fade: scene.fade, exec: null, replace: id }).show);
    },
    addToExec(exec, scene) {
      const { show, index } = sc.addToExec(get().show, exec, scene);
      commit(show);
      return index;
    },
    removeFromExec(exec, index) {
      commit(sc.removeFromExec(get().show, exec, index));
    },
    moveInExec(exec, index, step) {
      commit(sc.moveInExec(get().show, exec, index, step));
    },
    swapExecutors(a, b) {
      commit(sc.swapExecutors(get().show, a, b));
    },
    setExecPriority(exec, priority) {
      commit(sc.setExecPriority(get().show, exec, priority));
    },
    renameExecutor(exec, name) {
      commit(sc.renameExecutor(get().show, exec, name));
    },
    addExecutor() {
      const { show, count } = sc.addExecutor(get().show);
      commit(show);
      return count;
    },
    removeLastExecutor() {
      const { show, done } = sc.removeLastExecutor(get().show);
      commit(show);
      return done;
    },
    clearExec(exec) {
      commit(sc.clearExec(get().show, exec));
    },
    clearAllExecutors() {
      commit(sc.clearAllExecutors(get().show));
    },
  };
};
