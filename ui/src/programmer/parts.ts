// The part chips of multi-part fixtures: whole fixture, name groups, single parts.
import { partsOf } from "../profiles/registry";
import { fixturesOf, modeOf } from "../show/fixtures";
import { kPartsPerOwner } from "../show/ids";
import type { ExpandedFixture, ShowDocument } from "../show/types";
import { sameIds } from "./palettes";

export interface PartChip {
  label: string;
  title: string;
  ids: number[];
  on: boolean;
}

const kMaxSingleParts = 14;

function partNames(show: ShowDocument, owner: number): Map<string, string> {
  const record = fixturesOf(show).find((f) => f.id === owner);
  const found = record && modeOf(record);
  const names = new Map<string, string>();
  if (!found) return names;
  for (const part of partsOf(found.mode).slice(0, kPartsPerOwner)) {
    names.set(String(part.id), typeof part.name === "string" ? part.name : String(part.id));
  }
  return names;
}

export function partChips(show: ShowDocument, expanded: readonly ExpandedFixture[], selected: readonly number[]): PartChip[] {
  const chosen = new Set(selected);
  const parents: number[] = [];
  for (const f of expanded) {
    if (f.parent !== undefined && chosen.has(f.id) && !parents.includes(f.parent)) parents.push(f.parent);
  }
  if (parents.length === 0) return [];
  const parts: { id: number; name: string }[] = [];
  for (const parent of parents) {
    const names = partNames(show, parent);
    for (const f of expanded) {
      if (f.parent === parent) parts.push({ id: f.id, name: names.get(String(f.part)) ?? String(f.part ?? "") });
    }
  }
  const chip = (label: string, title: string, ids: number[]): PartChip => ({ label, title, ids, on: sameIds(ids, selected) });
  const chips = [
    chip(parents.length === 1 ? "Tout l'appareil" : `Tout (${parents.length} appareils)`, "Toutes les parties", parts.map((p) => p.id)),
  ];
  const groups = new Map<string, number[]>();
  for (const p of parts) {
    const base = p.name.replace(/\s*\d+$/, "") || p.name;
    const ids = groups.get(base);
    if (ids) ids.push(p.id);
    else groups.set(base, [p.id]);
  }
  const singles = parents.length === 1 && parts.length <= kMaxSingleParts;
  for (const [name, ids] of groups) {
    if (ids.length >= 2 || !singles) chips.push(chip(`${name} (${ids.length})`, `Toutes les parties « ${name} »`, ids));
  }
  if (singles) for (const p of parts) chips.push(chip(p.name, "Seulement cette partie", [p.id]));
  return chips;
}
