// The plan editor's pointer and key handling over metres: selection, drags, resizes and bands. Pure: each step
// returns the next state and the show-store changes to make, in order.
import { findItem, planOf, toItemLocal, type Point } from "../plan/geometry";
import { resizeItem, type Handle } from "../plan/handles";
import { fixturesOn, snapFixturePosition } from "../plan/mounting";
import { pointsOf, zonesOf } from "../plan/points";
import { fixturesOf } from "../show/fixtures";
import { ownerId } from "../show/ids";
import { clamp, list, num } from "../show/safe";
import type { PlanItem, ShowDocument } from "../show/types";

export type Selection = null | { kind: "item" | "fixture" | "zone"; id: number };

export interface Band {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

export interface DragRecord {
  kind: "item" | "fixture" | "point" | "zone" | "band" | "resize";
  id: number;
  x0: number;
  y0: number;
  moved: boolean;
  start?: Point;
  carried?: number[];
  additive?: boolean;
  handle?: Handle;
  item?: PlanItem;
}

export interface EditorState {
  selection: Selection;
  wizard: boolean;
  preview: { id: number; x: number; y: number } | null;
  band: Band | null;
  drag: DragRecord | null;
}

export const initialEditorState: EditorState = { selection: null, wizard: false, preview: null, band: null, drag: null };

export type Change =
  | { op: "updateItem"; id: number; patch: Partial<PlanItem>; carried?: number[] }
  | { op: "removeItem"; id: number }
  | { op: "placeFixture"; id: number; point: Point; free: boolean }
  | { op: "movePoint"; id: number; x: number; y: number; commit: boolean }
  | { op: "moveZone"; id: number; x: number; y: number; commit: boolean }
  | { op: "updateZone"; id: number; patch: { fixtures: number[] } }
  | { op: "setZoneOf"; ids: number[]; zoneId: number | null };

export interface Step {
  state: EditorState;
  changes: Change[];
  close?: boolean;
}

export interface Modifiers {
  alt?: boolean;
  shift?: boolean;
  ctrl?: boolean;
}

export type PressTarget =
  | { kind: "background" }
  | { kind: "item"; id: number }
  | { kind: "fixture"; id: number }
  | { kind: "point"; id: number }
  | { kind: "zone"; id: number }
  | { kind: "handle"; id: number; handle: Handle };

const kDragStart = 0.08;
const kItemStep = 0.5;
const kEpsilon = 0.000001;

// A selection whose zone has gone counts as none.
function selectedZone(state: EditorState, show: ShowDocument): number | null {
  const sel = state.selection;
  return sel?.kind === "zone" && zonesOf(show).some((z) => z.id === sel.id) ? sel.id : null;
}

function fixtureMetres(show: ShowDocument, id: number): Point | undefined {
  const plan = planOf(show);
  const f = fixturesOf(show).find((r) => r.id === id);
  return f ? { x: num(f.x, 0) * plan.w, y: num(f.y, 0) * plan.d } : undefined;
}

function carriedIds(show: ShowDocument, itemId: number): number[] {
  return fixturesOn(planOf(show), fixturesOf(show), itemId).map((f) => f.id);
}

export function pressDown(state: EditorState, show: ShowDocument, target: PressTarget, p: Point, button: number, mods: Modifiers): Step {
  const base = { x0: p.x, y0: p.y, moved: false };
  const zone = selectedZone(state, show);
  switch (target.kind) {
    case "background":
      if (button !== 0) return { state, changes: [] };
      if (zone === null) return { state: { ...state, selection: null, drag: null }, changes: [] };
      return { state: { ...state, drag: { ...base, kind: "band", id: zone, additive: !!(mods.shift || mods.ctrl) } }, changes: [] };
    case "item": {
      const item = findItem(planOf(show), target.id);
      if (!item) return { state, changes: [] };
      return {
        state: {
          ...state,
          selection: { kind: "item", id: item.id },
          drag: { ...base, kind: "item", id: item.id, start: { x: num(item.x, 0), y: num(item.y, 0) }, carried: carriedIds(show, item.id) },
        },
        changes: [],
      };
    }
    case "fixture": {
      const start = fixtureMetres(show, target.id);
      if (!start) return { state, changes: [] };
      return {
        state: {
          ...state,
          selection: zone === null ? { kind: "fixture", id: target.id } : state.selection,
          drag: { ...base, kind: "fixture", id: target.id, start },
        },
        changes: [],
      };
    }
    case "point":
      return { state: { ...state, drag: { ...base, kind: "point", id: target.id } }, changes: [] };
    case "zone":
      return { state: { ...state, selection: { kind: "zone", id: target.id }, drag: { ...base, kind: "zone", id: target.id } }, changes: [] };
    case "handle": {
      const item = findItem(planOf(show), target.id);
      if (!item) return { state, changes: [] };
      return {
        state: { ...state, drag: { ...base, kind: "resize", id: item.id, handle: target.handle, item: { ...item }, carried: carriedIds(show, item.id) } },
        changes: [],
      };
    }
  }
}

export function pressMove(state: EditorState, show: ShowDocument, p: Point, mods: Modifiers): Step {
  const drag = state.drag;
  if (!drag) return { state, changes: [] };
  const plan = planOf(show);
  if (drag.kind === "resize") {
    const start = drag.item!;
    const next = resizeItem(start, drag.handle!, toItemLocal(start, p), !!mods.alt, !!mods.shift);
    return {
      state: { ...state, drag: { ...drag, moved: true } },
      changes: [{ op: "updateItem", id: drag.id, patch: { x: next.x, y: next.y, w: next.w, d: next.d }, carried: drag.carried }],
    };
  }
  const dx = p.x - drag.x0;
  const dy = p.y - drag.y0;
  if (!drag.moved && Math.hypot(dx, dy) < kDragStart) return { state, changes: [] };
  const moved = { ...state, drag: { ...drag, moved: true } };
  switch (drag.kind) {
    case "band":
      return { state: { ...moved, band: { x0: drag.x0, y0: drag.y0, x1: p.x, y1: p.y } }, changes: [] };
    case "zone":
      return { state: moved, changes: [{ op: "moveZone", id: drag.id, x: p.x / plan.w, y: p.y / plan.d, commit: false }] };
    case "point":
      return { state: moved, changes: [{ op: "movePoint", id: drag.id, x: p.x / plan.w, y: p.y / plan.d, commit: false }] };
    case "item": {
      const start = drag.start!;
      const round = (v: number) => (mods.alt ? v : Math.round(v / kItemStep) * kItemStep);
      const x = clamp(round(start.x + dx), 0, plan.w);
      const y = clamp(round(start.y + dy), 0, plan.d);
      const item = findItem(plan, drag.id);
      if (!item || (Math.abs(num(item.x, 0) - x) <= kEpsilon && Math.abs(num(item.y, 0) - y) <= kEpsilon)) return { state: moved, changes: [] };
      return { state: moved, changes: [{ op: "updateItem", id: drag.id, patch: { x, y }, carried: drag.carried }] };
    }
    case "fixture": {
      const start = drag.start!;
      const q = snapFixturePosition(plan, { x: start.x + dx, y: start.y + dy }, !!mods.alt);
      return { state: { ...moved, preview: { id: drag.id, x: q.x, y: q.y } }, changes: [] };
    }
  }
}

function inBand(band: Band, p: Point): boolean {
  return (
    p.x >= Math.min(band.x0, band.x1) && p.x <= Math.max(band.x0, band.x1) && p.y >= Math.min(band.y0, band.y1) && p.y <= Math.max(band.y0, band.y1)
  );
}

export function pressUp(state: EditorState, show: ShowDocument): Step {
  const drag = state.drag;
  const done: EditorState = { ...state, drag: null, preview: null, band: null };
  if (!drag) return { state: done, changes: [] };
  const plan = planOf(show);
  const zone = selectedZone(state, show);
  switch (drag.kind) {
    case "band": {
      const band = state.band;
      if (!drag.moved || !band || band.x0 === band.x1 || band.y0 === band.y1) return { state: { ...done, selection: null }, changes: [] };
      const inside = fixturesOf(show)
        .filter((f) => inBand(band, { x: num(f.x, 0) * plan.w, y: num(f.y, 0) * plan.d }))
        .map((f) => f.id);
      const changes: Change[] = drag.additive ? [] : [{ op: "updateZone", id: drag.id, patch: { fixtures: [] } }];
      changes.push({ op: "setZoneOf", ids: inside, zoneId: drag.id });
      return { state: done, changes };
    }
    case "fixture": {
      if (!drag.moved) {
        if (zone === null) return { state: done, changes: [] };
        const members = list(zonesOf(show).find((z) => z.id === zone)?.fixtures);
        const inZone = members.includes(ownerId(drag.id));
        return { state: done, changes: [{ op: "setZoneOf", ids: [drag.id], zoneId: inZone ? null : zone }] };
      }
      const preview = state.preview;
      if (!preview) return { state: done, changes: [] };
      return { state: done, changes: [{ op: "placeFixture", id: drag.id, point: { x: preview.x, y: preview.y }, free: true }] };
    }
    case "point": {
      if (!drag.moved) return { state: done, changes: [] };
      const point = pointsOf(show).find((pt) => pt.id === drag.id);
      return point ? { state: done, changes: [{ op: "movePoint", id: drag.id, x: point.x, y: point.y, commit: true }] } : { state: done, changes: [] };
    }
    case "zone": {
      if (!drag.moved) return { state: done, changes: [] };
      const z = zonesOf(show).find((entry) => entry.id === drag.id);
      return z ? { state: done, changes: [{ op: "moveZone", id: drag.id, x: z.x, y: z.y, commit: true }] } : { state: done, changes: [] };
    }
    default:
      return { state: done, changes: [] };
  }
}

/** An angle brought back into −180..180. */
export function wrapDegrees(deg: number): number {
  let r = deg % 360;
  if (r > 180) r -= 360;
  if (r < -180) r += 360;
  return r;
}

const kArrows: Record<string, Point> = {
  ArrowUp: { x: 0, y: -1 },
  ArrowDown: { x: 0, y: 1 },
  ArrowLeft: { x: -1, y: 0 },
  ArrowRight: { x: 1, y: 0 },
};

export function keyDown(state: EditorState, show: ShowDocument, key: string, mods: Modifiers): Step | null {
  const sel = state.selection;
  if (key === "Escape") {
    if (state.wizard) return { state: { ...state, wizard: false }, changes: [] };
    if (sel) return { state: { ...state, selection: null }, changes: [] };
    return { state, changes: [], close: true };
  }
  if ((key === "Delete" || key === "Backspace") && sel?.kind === "item") {
    return { state: { ...state, selection: null }, changes: [{ op: "removeItem", id: sel.id }] };
  }
  const arrow = Object.hasOwn(kArrows, key) ? kArrows[key]! : undefined;
  if (!arrow || !sel) return null;
  if (sel.kind === "item") {
    const item = findItem(planOf(show), sel.id);
    if (!item) return null;
    const step = mods.alt ? 0.1 : 0.5;
    return { state, changes: [{ op: "updateItem", id: sel.id, patch: { x: num(item.x, 0) + arrow.x * step, y: num(item.y, 0) + arrow.y * step } }] };
  }
  if (sel.kind === "fixture") {
    const at = fixtureMetres(show, sel.id);
    if (!at) return null;
    const step = mods.alt ? 0.1 : 0.25;
    return { state, changes: [{ op: "placeFixture", id: sel.id, point: { x: at.x + arrow.x * step, y: at.y + arrow.y * step }, free: !!mods.alt }] };
  }
  return null;
}
