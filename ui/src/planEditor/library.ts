// The editor's library of items: the buttons' order and hints, and what a library drag carries.
import { defaultItemSize } from "../plan/geometry";
import { itemKindLabels, trussShapeLabels } from "../plan/labels";
import { isObject } from "../show/safe";
import type { ItemKind, TrussShape } from "../show/types";
import { metresText } from "./metres";

export const kPlanDragType = "application/x-tembrin-plan";

export interface LibraryEntry {
  kind: ItemKind;
  shape?: TrussShape;
  label: string;
  name: string;
}

export const kindEntries: readonly LibraryEntry[] = (["stage", "booth", "totem", "floor"] as const).map((kind) => ({
  kind,
  label: itemKindLabels[kind],
  name: itemKindLabels[kind],
}));

export const trussEntries: readonly LibraryEntry[] = (["line", "grid", "circle", "t"] as const).map((shape) => ({
  kind: "truss",
  shape,
  label: trussShapeLabels[shape],
  name: `Structure ${trussShapeLabels[shape]}`,
}));

export function libraryHint(kind: ItemKind, shape: TrussShape = "line"): string {
  const { w, d, h } = defaultItemSize(kind, shape);
  const [W, D, H] = [metresText(w), metresText(d), metresText(h)];
  switch (kind) {
    case "truss": {
      const size = shape === "circle" ? `Ø ${W} m` : shape === "t" ? `${W} + ${D} m` : shape === "grid" ? `${W} × ${D} m` : `${W} m`;
      return `${size}, à ${H} m`;
    }
    case "totem":
      return `${H} m de haut`;
    case "floor":
      return `${W} × ${D} m`;
    default:
      return `${W} × ${D} m, ${H} m`;
  }
}

const kKinds: readonly string[] = ["stage", "truss", "totem", "booth", "floor"];
const kShapes: readonly string[] = ["line", "grid", "circle", "t"];

/** What a library drop asks for, or null for anything else (other pages' drags, damaged text). */
export function parsePlanDrop(data: string): { kind: ItemKind; shape?: TrussShape } | null {
  let value: unknown;
  try {
    value = JSON.parse(data);
  } catch {
    return null;
  }
  if (!isObject(value) || typeof value.kind !== "string" || !kKinds.includes(value.kind)) return null;
  const kind = value.kind as ItemKind;
  if (kind !== "truss") return { kind };
  if (value.shape === undefined) return { kind, shape: "line" };
  if (typeof value.shape !== "string" || !kShapes.includes(value.shape)) return null;
  return { kind, shape: value.shape as TrussShape };
}
