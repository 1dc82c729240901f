// Pictures of gobo wheel slots: an open disc, or one of thirteen placeholder patterns.
import type { WheelSlot } from "../profiles/types";

const L = "#F4F1EA";
const D = "#08080C";

const dots = (n: number) => `radial-gradient(circle, ${L} 0 28%, transparent 31%) 0 0 / ${100 / n}% ${100 / n}% ${D}`;

export const goboPatterns: readonly string[] = [
  dots(2),
  `repeating-conic-gradient(${L} 0 12deg, ${D} 12deg 30deg)`,
  dots(3),
  `repeating-linear-gradient(90deg, ${L} 0 2px, ${D} 2px 5px)`,
  `radial-gradient(circle, ${D} 0 38%, ${L} 39% 56%, ${D} 57%)`,
  `repeating-conic-gradient(${L} 0 80deg, ${D} 80deg 90deg)`,
  `repeating-radial-gradient(circle, ${L} 0 2px, ${D} 2px 5px)`,
  `repeating-linear-gradient(45deg, ${L} 0 2px, ${D} 2px 6px)`,
  dots(4),
  `repeating-conic-gradient(from 45deg, ${L} 0 22.5deg, ${D} 22.5deg 45deg)`,
  `radial-gradient(circle, ${L} 0 35%, ${D} 36%)`,
  `repeating-linear-gradient(0deg, ${L} 0 3px, ${D} 3px 7px)`,
  `radial-gradient(circle at 32% 32%, ${L} 0 13%, transparent 14%), radial-gradient(circle at 68% 68%, ${L} 0 13%, transparent 14%), ${D}`,
];

export const openGobo = `radial-gradient(circle, ${L} 60%, #c9c5bb)`;

export function goboPicture(slot: WheelSlot | undefined, index: number): string {
  if (index <= 0 || !slot || String(slot.label ?? "").toLowerCase().includes("ouvert")) return openGobo;
  return goboPatterns[(index - 1) % goboPatterns.length]!;
}
