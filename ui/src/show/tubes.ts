// The LED-tube count the compiled patch is built with (follows the tube configuration).
import { kPartBase, kTubeBase } from "./ids";

let tubeCount = 0;

export function currentTubeCount(): number {
  return tubeCount;
}

// Whole, and small enough that tube ids never reach the part ids.
export function setCurrentTubeCount(n: number): boolean {
  const next = Number.isFinite(n) ? Math.min(kPartBase - kTubeBase, Math.max(0, Math.floor(n))) : 0;
  if (next === tubeCount) return false;
  tubeCount = next;
  return true;
}
