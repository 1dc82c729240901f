// The look vocabulary as the operator sees it, and the small helpers of the matrix panel.
import type { Tube } from "../core/types";
import { colourNames } from "../show/colour";
import { expandFixtures } from "../show/fixtures";
import type { FollowEntry, MatrixLookDoc } from "../show/types";

export type Rgb = [number, number, number];

export const lookPatterns: readonly { id: string; name: string }[] = [
  { id: "solid", name: "Uni" },
  { id: "alternate", name: "Pair / Impair" },
  { id: "halves", name: "Moitiés" },
  { id: "center", name: "Centre / bords" },
  { id: "topBottom", name: "Haut / Bas" },
  { id: "gradient", name: "Dégradé" },
  { id: "checker", name: "Damier" },
  { id: "rainbow", name: "Arc-en-ciel" },
  { id: "stars", name: "Étoiles" },
  { id: "sparks", name: "Étincelles" },
  { id: "candles", name: "Bougies" },
  { id: "waveLine", name: "Vagues croisées" },
  { id: "scanner", name: "Balayage" },
  { id: "curtain", name: "Rideau" },
  { id: "chevrons", name: "Chevrons" },
  { id: "ripples", name: "Ondes" },
  { id: "equalizer", name: "Égaliseur" },
  { id: "rain", name: "Pluie" },
  { id: "chaseGroups", name: "Chenillard tubes" },
  { id: "flipTubes", name: "Tubes pair / impair" },
  { id: "flipSides", name: "Gauche / droite" },
];

export const lookMotions: readonly { id: string; name: string }[] = [
  { id: "still", name: "Fixe" },
  { id: "swap", name: "Alterne" },
  { id: "scroll", name: "Défile" },
  { id: "wave", name: "Vague" },
  { id: "chase", name: "Chenillard" },
  { id: "pulse", name: "Pulsation" },
  { id: "sparkle", name: "Scintille" },
  { id: "strobe", name: "Strobe" },
];

export const lookDirections: readonly { id: string; arrow: string; name: string }[] = [
  { id: "left", arrow: "←", name: "Vers la gauche" },
  { id: "right", arrow: "→", name: "Vers la droite" },
  { id: "up", arrow: "↑", name: "Vers le haut" },
  { id: "down", arrow: "↓", name: "Vers le bas" },
];

export const lookCycles: readonly { beats: number; label: string }[] = [
  { beats: 0.25, label: "¼" },
  { beats: 0.5, label: "½" },
  { beats: 1, label: "1" },
  { beats: 2, label: "2" },
  { beats: 4, label: "4" },
  { beats: 8, label: "8" },
  { beats: 16, label: "16" },
];

export const lookColours: readonly { name: string; hex: string }[] = [...colourNames, { name: "Noir", hex: "#000000" }];

export function hexToBytes(hex: string): Rgb {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex.trim());
  if (!m) return [0, 0, 0];
  return [parseInt(m[1]!, 16), parseInt(m[2]!, 16), parseInt(m[3]!, 16)];
}

export function rgbCss(rgb: readonly number[] | undefined): string {
  if (!rgb || rgb.length < 3) return "#000";
  return `rgb(${rgb[0]},${rgb[1]},${rgb[2]})`;
}

export function lookSummary(look: Pick<MatrixLookDoc, "pattern" | "motion">): string {
  const pattern = lookPatterns.find((p) => p.id === look.pattern)?.name ?? look.pattern;
  const motion = lookMotions.find((m) => m.id === look.motion)?.name ?? look.motion;
  return `${pattern} · ${motion}`;
}

export function followText(entry: FollowEntry | undefined, show: unknown): string {
  if (entry === "odd") return "les impaires";
  if (entry === "even") return "les paires";
  if (entry === "all") return "toutes les lyres";
  if (typeof entry === "number") {
    const fixture = expandFixtures(show).find((f) => f.id === entry);
    return typeof fixture?.name === "string" && fixture.name !== "" ? fixture.name : "une lyre";
  }
  return "fixe";
}

const kBlack = "#08080c";

// A small CSS background that recalls each pattern, in the two display colours.
export function patternPreview(pattern: string, a: string, b: string): string {
  switch (pattern) {
    case "solid":
      return a;
    case "alternate":
      return `repeating-linear-gradient(90deg, ${a} 0 7px, ${b} 7px 14px)`;
    case "halves":
      return `linear-gradient(90deg, ${a} 0 50%, ${b} 50% 100%)`;
    case "center":
      return `linear-gradient(90deg, ${b} 0 30%, ${a} 30% 70%, ${b} 70% 100%)`;
    case "topBottom":
      return `linear-gradient(180deg, ${a} 0 50%, ${b} 50% 100%)`;
    case "gradient":
      return `linear-gradient(90deg, ${a}, ${b})`;
    case "checker":
      return `repeating-conic-gradient(${a} 0 25%, ${b} 0 50%) 0 0 / 12px 12px`;
    case "rainbow":
      return "linear-gradient(90deg, #ff1030, #ff9a1a, #ffe000, #20e070, #00c8ff, #7a20ff)";
    case "stars":
      return `radial-gradient(circle at 20% 30%, ${a} 0 2px, transparent 3px), radial-gradient(circle at 70% 20%, ${b} 0 2px, transparent 3px), radial-gradient(circle at 40% 75%, ${b} 0 2px, transparent 3px), radial-gradient(circle at 85% 65%, ${a} 0 2px, transparent 3px), ${kBlack}`;
    case "sparks":
      return `linear-gradient(180deg, ${b}, ${a}) 20% 0 / 3px 100% no-repeat, linear-gradient(180deg, ${b}, ${a}) 50% 0 / 3px 100% no-repeat, linear-gradient(180deg, ${b}, ${a}) 80% 0 / 3px 100% no-repeat, ${kBlack}`;
    case "candles":
      return `repeating-linear-gradient(90deg, rgba(8,8,12,0.85) 0 3px, transparent 3px 9px), linear-gradient(0deg, ${b}, ${a} 60%, ${kBlack})`;
    case "waveLine":
      return `radial-gradient(ellipse 60% 30% at 35% 40%, ${a}, transparent), radial-gradient(ellipse 60% 30% at 65% 60%, ${b}, transparent), ${kBlack}`;
    case "scanner":
      return `linear-gradient(90deg, ${kBlack} 20%, ${b} 40%, ${a} 60%, ${kBlack} 80%)`;
    case "curtain":
      return `linear-gradient(0deg, ${a} 0 45%, ${kBlack} 45% 100%)`;
    case "chevrons":
      return `linear-gradient(135deg, transparent 30%, ${a} 30% 34%, transparent 34% 60%, ${a} 60% 64%, transparent 64%), ${kBlack}`;
    case "ripples":
      return `repeating-radial-gradient(circle, ${a} 0 4px, ${b} 4px 8px)`;
    case "equalizer": {
      const bars = [70, 40, 85, 55, 30].map(
        (h, i) => `linear-gradient(0deg, ${a}, ${b}) ${10 + i * 20}% 100% / 12% ${h}% no-repeat`,
      );
      return `${bars.join(", ")}, ${kBlack}`;
    }
    case "rain":
      return `linear-gradient(180deg, transparent, ${b}, ${a}) 30% 10% / 3px 45% no-repeat, linear-gradient(180deg, transparent, ${b}, ${a}) 70% 70% / 3px 45% no-repeat, ${kBlack}`;
    case "chaseGroups":
      return `linear-gradient(90deg, ${kBlack} 0 33%, ${a} 33% 50%, ${kBlack} 50% 100%)`;
    case "flipTubes":
      return `repeating-linear-gradient(90deg, ${a} 0 7px, ${kBlack} 7px 14px)`;
    case "flipSides":
      return `linear-gradient(90deg, ${a} 0 50%, ${kBlack} 50% 100%)`;
    default:
      return a;
  }
}

export interface TubeGroup {
  name: string;
  tubes: number[];
}

// Tube indexes of each picker group; odd, even, left and right count only the row of matrix tubes.
export function tubeGroups(tubes: readonly Tube[]): TubeGroup[] {
  const matrix = tubes
    .map((t, i) => ({ t, i }))
    .filter(({ t }) => t.zone === "matrix")
    .sort((x, y) => x.t.pos - y.t.pos || x.i - y.i);
  const p = Math.max(1, ...matrix.map(({ t }) => t.pos));
  return [
    { name: "Tous", tubes: tubes.map((_, i) => i) },
    { name: "Impairs", tubes: matrix.filter((_, k) => k % 2 === 0).map(({ i }) => i) },
    { name: "Pairs", tubes: matrix.filter((_, k) => k % 2 === 1).map(({ i }) => i) },
    { name: "Gauche", tubes: matrix.filter(({ t }) => t.pos <= p / 2).map(({ i }) => i) },
    { name: "Droite", tubes: matrix.filter(({ t }) => t.pos > p / 2).map(({ i }) => i) },
  ];
}
