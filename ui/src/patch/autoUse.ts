// What the automatic page may use of a set of fixtures: ticks, mixed boxes and the toggle of one family.
import { autoUseFamilies, type AutoUseFamily } from "../profiles/types";
import { autoUsePresetOf, normaliseAutoUse } from "../show/fixtures";

export function familiesOf(fixture: { autoUse?: unknown }): AutoUseFamily[] {
  return Array.isArray(fixture.autoUse)
    ? (normaliseAutoUse(fixture.autoUse) ?? autoUseFamilies.map((f) => f.family))
    : autoUseFamilies.map((f) => f.family);
}

/** "on" when every fixture may use the family, "mixed" when some may. */
export function familyState(fixtures: readonly { autoUse?: unknown }[], family: AutoUseFamily): "on" | "off" | "mixed" {
  const n = fixtures.filter((f) => familiesOf(f).includes(family)).length;
  return n === 0 ? "off" : n === fixtures.length ? "on" : "mixed";
}

/** The first fixture's families with that family removed when all had it, else added. */
export function toggledFamilies(fixtures: readonly { autoUse?: unknown }[], family: AutoUseFamily): AutoUseFamily[] {
  const base = fixtures[0] ? familiesOf(fixtures[0]) : [];
  const allHave = fixtures.length > 0 && fixtures.every((f) => familiesOf(f).includes(family));
  return allHave ? base.filter((f) => f !== family) : [...base.filter((f) => f !== family), family];
}

export function allPreset(fixtures: readonly { autoUse?: unknown }[]): string | null {
  const first = fixtures[0] ? autoUsePresetOf(fixtures[0]) : null;
  return first && fixtures.every((f) => autoUsePresetOf(f) === first) ? first : null;
}

/** The menu's top-left corner, kept inside the window. */
export function autoUsePlace(x: number, y: number, width: number, height: number, zones: boolean): { left: number; top: number } {
  return { left: Math.max(4, Math.min(x, width - 300)), top: Math.max(4, Math.min(y, height - (zones ? 440 : 330))) };
}
