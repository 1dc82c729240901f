// The palette strip's contents: colours, words per palette kind, automatic groups and the group name.
import { findProfile } from "../profiles/registry";
import { effectTable } from "../show/effects";
import { num } from "../show/safe";
import type { ExpandedFixture } from "../show/types";

export const paletteColours: ReadonlyArray<{ name: string; hex: string }> = [
  { name: "Blanc", hex: "#FFFFFF" },
  { name: "Rouge", hex: "#FF0000" },
  { name: "Orange", hex: "#FF4A00" },
  { name: "Ambre", hex: "#FF9000" },
  { name: "Jaune", hex: "#FFE600" },
  { name: "Vert", hex: "#00FF00" },
  { name: "Cyan", hex: "#00E5FF" },
  { name: "Bleu", hex: "#0028FF" },
  { name: "Violet", hex: "#8A00FF" },
  { name: "Magenta", hex: "#FF00C8" },
];

export const paletteEffects = effectTable.slice(0, 10);

export type PaletteKind = "color" | "position" | "effect";

export const paletteWords: Record<PaletteKind, { singular: string; plural: string; title: string }> = {
  color: { singular: "couleur", plural: "couleurs", title: "Couleurs" },
  position: { singular: "position", plural: "positions", title: "Positions" },
  effect: { singular: "effet", plural: "effets", title: "Effets" },
};

export const kPositionSlots = 10;

export interface FixtureGroup {
  name: string;
  ids: number[];
}

function displayModel(fixture: ExpandedFixture): string {
  const profile = findProfile(fixture.profile);
  if (profile && typeof profile.short === "string" && profile.short !== "") return profile.short;
  if (profile && typeof profile.model === "string" && profile.model !== "") return profile.model;
  return String(fixture.profile);
}

export function autoGroups(fixtures: readonly ExpandedFixture[]): FixtureGroup[] {
  const byModel = new Map<string, number[]>();
  for (const f of fixtures) {
    const model = displayModel(f);
    const ids = byModel.get(model);
    if (ids) ids.push(f.id);
    else byModel.set(model, [f.id]);
  }
  const groups: FixtureGroup[] = [...byModel].map(([model, ids]) => ({
    name: byModel.size > 1 ? `Tous ${model}` : "Tous",
    ids,
  }));
  const x = (f: ExpandedFixture) => num(f.x, 0);
  groups.push({ name: "Gauche", ids: fixtures.filter((f) => x(f) < 0.5).map((f) => f.id) });
  groups.push({ name: "Droite", ids: fixtures.filter((f) => x(f) >= 0.5).map((f) => f.id) });
  const sorted = [...fixtures].sort((a, b) => x(a) - x(b));
  groups.push({ name: "Pairs", ids: sorted.filter((_, i) => i % 2 === 1).map((f) => f.id) });
  groups.push({ name: "Impairs", ids: sorted.filter((_, i) => i % 2 === 0).map((f) => f.id) });
  return groups.filter((g) => g.ids.length > 0).slice(0, 12);
}

export function sameIds(a: readonly number[], b: readonly number[]): boolean {
  if (a.length !== b.length) return false;
  const set = new Set(a);
  return set.size === new Set(b).size && b.every((id) => set.has(id));
}

// The group an executor built from the selection is named after.
export function groupName(groups: readonly FixtureGroup[], selected: readonly number[], lastClicked: string | null): string {
  const last = lastClicked === null ? undefined : groups.find((g) => g.name === lastClicked);
  if (last && sameIds(last.ids, selected)) return last.name.toLowerCase();
  const equal = groups.find((g) => sameIds(g.ids, selected));
  if (equal) return equal.name.toLowerCase();
  return `${selected.length} appareil${selected.length > 1 ? "s" : ""}`;
}

// A fixture's name as shown; a damaged document may hold anything there.
export function fixtureLabel(fixture: { id: number; name?: unknown }): string {
  return typeof fixture.name === "string" ? fixture.name : `#${fixture.id}`;
}
