// The plan's texts: item kind and truss shape names, new item names and sizes in metres.
import type { ItemKind, PlanItem, TrussShape, VenuePlan } from "../show/types";
import { itemDepth, itemHeight, itemsOf, itemWidth, shapeOf } from "./geometry";

export const itemKindLabels: Record<ItemKind, string> = {
  stage: "Scène",
  truss: "Structure",
  totem: "Totem",
  booth: "Régie DJ",
  floor: "Piste de danse",
};

export const trussShapeLabels: Record<TrussShape, string> = {
  line: "Longueur",
  grid: "Grille",
  circle: "Rond",
  t: "T",
};

export function newItemName(plan: VenuePlan, kind: ItemKind): string {
  const label = itemKindLabels[kind];
  const names = new Set(itemsOf(plan).map((item) => item.name));
  if ((kind === "stage" || kind === "booth" || kind === "floor") && !names.has(label)) return label;
  let n = 1;
  while (names.has(`${label} ${n}`)) n += 1;
  return `${label} ${n}`;
}

export function formatMetres(m: number): string {
  return `${metresNumber(m)} m`;
}

function metresNumber(m: number): string {
  const rounded = Math.round(m * 100) / 100;
  return String(rounded === 0 ? 0 : rounded).replace(".", ",");
}

export function itemSizeText(item: PlanItem): string {
  const w = metresNumber(itemWidth(item));
  const d = metresNumber(itemDepth(item));
  const h = metresNumber(itemHeight(item));
  switch (item.kind) {
    case "truss": {
      const shape = shapeOf(item);
      const size = shape === "circle" ? `Ø ${w} m` : shape === "t" ? `${w} + ${d} m` : shape === "grid" ? `${w} × ${d} m` : `${w} m`;
      return `${size} · à ${h} m`;
    }
    case "totem":
      return `${h} m de haut`;
    case "floor":
      return `${w} × ${d} m`;
    default:
      return `${w} × ${d} m · ${h} m de haut`;
  }
}
