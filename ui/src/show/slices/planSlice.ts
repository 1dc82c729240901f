// The venue plan: fixture placement and mounts, aim points, zones, the room and its items.
import type { Point } from "../../plan/geometry";
import * as planOps from "../../plan/operations";
import type { Placement } from "../../plan/wizard";
import type { FixtureMount, ItemKind, PlanItem, TrussShape, VenuePlan, Zone } from "../types";
import { showEdits } from "./edits";
import type { ShowSlice } from "./slice";

export interface PlanSlice {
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
}

export const createPlanSlice: ShowSlice<PlanSlice> = (set, get) => {
  const { commit, live } = showEdits(set, get);

  return {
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
      const { show, id } = planOps.addPoint(get().show, name, get().values);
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
  };
};
