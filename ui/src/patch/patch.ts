// Patch table helpers: row order and Shift ranges of checks.
import type { FixtureRecord } from "../show/types";

export function patchOrder(fixtures: readonly FixtureRecord[]): FixtureRecord[] {
  return [...fixtures].sort((a, b) => a.universe - b.universe || a.address - b.address);
}

/** The checks after a click on row `id`: a toggle, or with Shift every row from the anchor to it added. */
export function clickCheck(
  order: readonly number[],
  checked: readonly number[],
  anchor: number | null,
  id: number,
  shift: boolean,
): number[] {
  const from = anchor === null ? -1 : order.indexOf(anchor);
  const to = order.indexOf(id);
  if (shift && from >= 0 && to >= 0) {
    const range = order.slice(Math.min(from, to), Math.max(from, to) + 1);
    return [...checked, ...range.filter((r) => !checked.includes(r))];
  }
  return checked.includes(id) ? checked.filter((c) => c !== id) : [...checked, id];
}
