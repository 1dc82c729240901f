// Colour themes of the automatic page, its palette, and the complement and rainbow colours.
import { rgbHex } from "../show/colour";
import { hexToRgb } from "../show/safe";

export interface NamedColour {
  name: string;
  hex: string;
}

export interface ColourTheme {
  id: string;
  label: string;
  colours: readonly NamedColour[];
}

const c = (name: string, hex: string): NamedColour => ({ name, hex });

export const colourThemes: readonly ColourTheme[] = [
  {
    id: "tembrin",
    label: "Tembrin",
    colours: [c("Orange", "#FF5A00"), c("Or", "#FFB000"), c("Rouge", "#FF0000"), c("Magenta", "#FF00C8"), c("Bleu", "#0028FF")],
  },
  {
    id: "froid",
    label: "Froid",
    colours: [c("Bleu", "#0028FF"), c("Cyan", "#00E5FF"), c("Violet", "#8A00FF"), c("Bleu ciel", "#0090FF"), c("Magenta", "#FF00C8")],
  },
  {
    id: "arcenciel",
    label: "Arc-en-ciel",
    colours: [
      c("Rouge", "#FF0000"),
      c("Orange", "#FF4A00"),
      c("Jaune", "#FFE600"),
      c("Vert", "#00FF00"),
      c("Cyan", "#00E5FF"),
      c("Bleu", "#0028FF"),
      c("Violet", "#8A00FF"),
      c("Magenta", "#FF00C8"),
    ],
  },
  {
    id: "mariage",
    label: "Mariage",
    colours: [c("Blanc chaud", "#FFD9A0"), c("Or", "#FFB000"), c("Rose", "#FF6FA8"), c("Ambre", "#FF9000"), c("Lavande", "#C8B4E6")],
  },
  {
    id: "eglise",
    label: "Église",
    colours: [c("Blanc chaud", "#FFD9A0"), c("Ambre", "#FF9000"), c("Bleu doux", "#4F7BFF"), c("Or", "#FFB000"), c("Violet doux", "#8B6BFF")],
  },
];

export const basicColours: readonly NamedColour[] = [
  c("Blanc", "#FFFFFF"),
  c("Rouge", "#FF0000"),
  c("Orange", "#FF4A00"),
  c("Ambre", "#FF9000"),
  c("Jaune", "#FFE600"),
  c("Vert", "#00FF00"),
  c("Cyan", "#00E5FF"),
  c("Bleu", "#0028FF"),
  c("Violet", "#8A00FF"),
  c("Magenta", "#FF00C8"),
  c("Rose", "#FF6FA8"),
];

export function themeOf(id: unknown): ColourTheme {
  return colourThemes.find((t) => t.id === id) ?? colourThemes[0]!;
}

function rgb(hex: string): [number, number, number] {
  return hexToRgb(hex) ?? [0, 0, 0];
}

/** Sum over the channels of the squared difference, each channel read as 0..1. */
export function colourDistance(a: string, b: string): number {
  const x = rgb(a);
  const y = rgb(b);
  return ((x[0] - y[0]) / 255) ** 2 + ((x[1] - y[1]) / 255) ** 2 + ((x[2] - y[2]) / 255) ** 2;
}

const kTooClose = 0.06;
const kPaletteSize = 12;

export function themePalette(themeId: unknown): NamedColour[] {
  const kept: NamedColour[] = [];
  for (const colour of [...themeOf(themeId).colours, ...basicColours]) {
    if (kept.some((k) => k.name === colour.name)) continue;
    if (kept.some((k) => colourDistance(k.hex, colour.hex) < kTooClose)) continue;
    kept.push(colour);
  }
  const white = kept.findIndex((k) => k.name === "Blanc");
  if (white > 1) kept.splice(1, 0, ...kept.splice(white, 1));
  return kept.slice(0, kPaletteSize);
}

/** The theme's first three colours, a missing one replaced by the first. */
export function themeLeads(themeId: unknown): [string, string, string] {
  const colours = themeOf(themeId).colours;
  const first = colours[0]!.hex;
  return [first, colours[1]?.hex ?? first, colours[2]?.hex ?? first];
}

function hueOf(hex: string): number {
  const [r, g, b] = rgb(hex).map((v) => v / 255) as [number, number, number];
  const max = Math.max(r, g, b);
  const d = max - Math.min(r, g, b);
  if (d === 0) return 0;
  let h: number;
  if (max === r) h = ((g - b) / d) % 6;
  else if (max === g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  return (h * 60 + 360) % 360;
}

function hueHex(hue: number): string {
  const h = (((hue % 360) + 360) % 360) / 60;
  const x = 1 - Math.abs((h % 2) - 1);
  const [r, g, b] = h < 1 ? [1, x, 0] : h < 2 ? [x, 1, 0] : h < 3 ? [0, 1, x] : h < 4 ? [0, x, 1] : h < 5 ? [x, 0, 1] : [1, 0, x];
  return rgbHex(r * 255, g * 255, b * 255);
}

export function complementColour(hex: string): NamedColour {
  const target = hueHex(hueOf(hex) + 180);
  let best = basicColours[1]!;
  for (const colour of basicColours) {
    if (colour.name === "Blanc") continue;
    if (colourDistance(colour.hex, target) < colourDistance(best.hex, target)) best = colour;
  }
  return best;
}

export function rainbowColour(i: number, n: number): string {
  return hueHex((Math.max(0, i) / Math.max(1, n)) * 360);
}

/** The colour with the smallest sum of channels. */
export function darkestColour(colours: readonly string[]): string {
  let best = colours[0] ?? "#000000";
  const sum = (hex: string) => rgb(hex).reduce((a, b) => a + b, 0);
  for (const colour of colours) if (sum(colour) < sum(best)) best = colour;
  return best;
}
