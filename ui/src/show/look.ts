// LED-matrix looks: the vocabulary the core knows and the compiled form sent with cues and set_matrix.
import type { MatrixLookDoc } from "./types";
import { expandFixtures } from "./fixtures";
import { f32, isObject, isU32, list, num } from "./safe";

export const lookPatternIds: readonly string[] = [
  "solid",
  "alternate",
  "halves",
  "center",
  "topBottom",
  "gradient",
  "checker",
  "rainbow",
  "stars",
  "sparks",
  "candles",
  "waveLine",
  "scanner",
  "curtain",
  "chevrons",
  "ripples",
  "equalizer",
  "rain",
  "chaseGroups",
  "flipTubes",
  "flipSides",
];

export const lookMotionIds: readonly string[] = ["still", "swap", "scroll", "wave", "chase", "pulse", "sparkle", "strobe"];

export const lookDirectionIds: readonly string[] = ["left", "right", "up", "down"];

export const defaultLook: MatrixLookDoc = {
  pattern: "solid",
  colors: [
    [255, 0, 0],
    [0, 40, 255],
  ],
  motion: "still",
  beats: 4,
  size: 0.5,
  dir: "right",
  level: 1,
};

export interface MatrixLookOut {
  pattern: string;
  colors: [number, number, number][];
  motion: string;
  beats: number;
  size: number;
  dir: string;
  level: number;
  follow: (number[] | null)[];
}

// Fixture ids a follow entry names: one fixture, or every / odd / even fixture in plan order.
export function resolveFollow(show: unknown, entry: unknown): number[] | null {
  if (typeof entry === "number") return isU32(entry) ? [entry] : null;
  if (entry !== "all" && entry !== "odd" && entry !== "even") return null;
  const sorted = [...expandFixtures(show)]
    .filter((f) => isU32(f.id))
    .sort((a, b) => num(a.x, 0) - num(b.x, 0) || a.id - b.id)
    .map((f) => f.id);
  if (entry === "all") return sorted;
  return sorted.filter((_, i) => (entry === "odd" ? i % 2 === 0 : i % 2 === 1));
}

function byte(v: unknown): number {
  return Number.isFinite(v) ? Math.round(Math.min(255, Math.max(0, v as number))) : 0;
}

// Null for a look the core could not read (an unknown pattern, motion or direction).
export function compileLook(look: unknown, show: unknown): MatrixLookOut | null {
  if (!isObject(look)) return null;
  const { pattern, motion, dir } = look;
  if (typeof pattern !== "string" || !lookPatternIds.includes(pattern)) return null;
  if (typeof motion !== "string" || !lookMotionIds.includes(motion)) return null;
  if (typeof dir !== "string" || !lookDirectionIds.includes(dir)) return null;
  const follow = list(look.follow);
  return {
    pattern,
    colors: list(look.colors).map((c) => {
      const rgb = list(c);
      return [byte(rgb[0]), byte(rgb[1]), byte(rgb[2])];
    }),
    motion,
    beats: f32(look.beats, defaultLook.beats),
    size: f32(look.size, defaultLook.size),
    dir,
    level: f32(look.level, defaultLook.level),
    follow: [resolveFollow(show, follow[0] ?? null), resolveFollow(show, follow[1] ?? null)],
  };
}
