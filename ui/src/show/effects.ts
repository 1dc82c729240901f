// The programmer effect table: names, default beats and sizes, families, the colour list of "colors".
import type { FixtureProfile } from "../profiles/types";
import { colourWheel } from "../profiles/registry";
import { hexToRgb, list } from "./safe";

export interface EffectKindInfo {
  kind: string;
  name: string;
  beats: number;
  size: number;
}

export const effectTable: readonly EffectKindInfo[] = [
  { kind: "circle", name: "Cercle", beats: 4, size: 0.5 },
  { kind: "eight", name: "Huit", beats: 8, size: 0.5 },
  { kind: "wave", name: "Vague", beats: 4, size: 0.5 },
  { kind: "sweep", name: "Balayage", beats: 8, size: 0.6 },
  { kind: "ballet", name: "Ballet", beats: 8, size: 0.5 },
  { kind: "stab", name: "Coups", beats: 2, size: 0.4 },
  { kind: "pulse", name: "Pulsation", beats: 2, size: 0.8 },
  { kind: "chase", name: "Chenillard", beats: 4, size: 1 },
  { kind: "sparkle", name: "Scintille", beats: 2, size: 1 },
  { kind: "colors", name: "Couleurs", beats: 8, size: 1 },
  { kind: "hit", name: "Battement", beats: 1, size: 1 },
  { kind: "bounce", name: "Aller-retour", beats: 4, size: 1 },
  { kind: "center", name: "Centre → bords", beats: 2, size: 1 },
  { kind: "roll", name: "Ondulation", beats: 4, size: 1 },
  { kind: "oddEven", name: "Pair / Impair", beats: 2, size: 1 },
  { kind: "halves", name: "Gauche / Droite", beats: 2, size: 1 },
];

export function effectInfo(kind: string): EffectKindInfo | undefined {
  return effectTable.find((e) => e.kind === kind);
}

export function effectName(kind: string): string {
  return effectInfo(kind)?.name ?? kind;
}

export function isEffectKind(kind: unknown): kind is string {
  return typeof kind === "string" && effectInfo(kind) !== undefined;
}

export type EffectFamily = "intensity" | "colour" | "movement";

const kIntensityKinds = new Set(["pulse", "chase", "sparkle", "hit", "bounce", "center", "roll", "oddEven", "halves"]);

export function effectFamily(kind: string): EffectFamily {
  if (kIntensityKinds.has(kind)) return "intensity";
  if (kind === "colors") return "colour";
  return "movement";
}

export const effectColours: readonly string[] = ["#FF1A1A", "#FFAA22", "#FF2AA0", "#1F3BFF", "#00D2FF", "#19D14A"];

// Wheel levels for the "colors" effect, or undefined when the profile has no colour wheel.
export function effectColourList(profile: FixtureProfile | undefined): number[] | undefined {
  const wheel = colourWheel(profile);
  if (!wheel) return undefined;
  const slots = list(wheel.slots)
    .map((slot) => ({ slot: slot as { value: unknown; hex?: unknown }, rgb: hexToRgb((slot as { hex?: unknown }).hex) }))
    .filter((s) => s.rgb !== null && typeof s.slot.value === "number");
  if (slots.length === 0) return undefined;
  return effectColours.map((hex) => {
    const [r, g, b] = hexToRgb(hex)!;
    let best = slots[0]!;
    let bestDist = Infinity;
    for (const s of slots) {
      const [sr, sg, sb] = s.rgb!;
      const dist = (sr - r) ** 2 + (sg - g) ** 2 + (sb - b) ** 2;
      if (dist < bestDist) {
        bestDist = dist;
        best = s;
      }
    }
    return (best.slot.value as number) * 256;
  });
}
