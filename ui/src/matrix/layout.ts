// Where every tube and LED of the front view sits; drawing and picking both read this one layout.
import type { Tube } from "../core/types";

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface TubeBox {
  index: number;
  apart: boolean;
  /** The dark bar behind the LEDs. */
  bar: Rect;
  /** Where a click picks this tube. */
  hit: Rect;
  /** LED k's rectangle (before the glow). */
  leds: Rect[];
  /** Centre x of the column number, when the number is drawn. */
  numberX: number | null;
  /** LED width across the tube (the matrix bar width, or the apart LED length). */
  ledWidth: number;
}

export interface TubeLayout {
  tubes: TubeBox[];
  /** Bottom line of the matrix. */
  q: number;
  numberY: number;
  /** Bar width of the matrix tubes. */
  b: number;
}

const kMargin = 10;

export function tubeLayout(tubes: readonly Tube[], width: number, height: number, numbers: boolean): TubeLayout {
  const matrix = tubes.filter((t) => t.zone === "matrix");
  const apart = tubes.filter((t) => t.zone !== "matrix");
  const q = height - kMargin - (apart.length > 0 ? 26 : 0) - (numbers ? 14 : 0);
  const c = Math.max(1, ...matrix.map((t) => t.pos));
  const n = Math.max(1, ...matrix.map((t) => t.led));
  const w = (width - 2 * kMargin) / c;
  const b = Math.min(16, Math.max(3, w * 0.5));
  const v = (width - 2 * kMargin) / Math.max(1, ...apart.map((t) => t.pos));
  const rowTop = height - kMargin - 26 + 8;
  const boxes = tubes.map((tube, index): TubeBox => {
    const count = Math.max(0, tube.led);
    if (tube.zone === "matrix") {
      const x = kMargin + (tube.pos - 0.5) * w;
      const h = ((q - kMargin) * count) / n;
      const d = count > 0 ? h / count : 0;
      const leds: Rect[] = [];
      for (let k = 0; k < count; k += 1) {
        const top = tube.dir === "down" ? q - h + k * d : q - (k + 1) * d;
        leds.push({ x: x - b / 2, y: top, w: b, h: d });
      }
      const shown = numbers && (c <= 40 || tube.pos === 1 || tube.pos % 5 === 0);
      return {
        index,
        apart: false,
        bar: { x: x - b / 2, y: q - h, w: b, h },
        hit: { x: x - w / 2, y: q - h - 4, w, h: h + 8 },
        leds,
        numberX: shown ? x : null,
        ledWidth: b,
      };
    }
    const left = kMargin + (tube.pos - 1) * v + 6;
    const len = v - 12;
    const step = count > 0 ? len / count : 0;
    const leds: Rect[] = [];
    for (let k = 0; k < count; k += 1) {
      const x = tube.dir === "down" ? left + len - (k + 1) * step : left + k * step;
      leds.push({ x, y: rowTop, w: step, h: 6 });
    }
    return {
      index,
      apart: true,
      bar: { x: left, y: rowTop, w: len, h: 6 },
      hit: { x: left - 4, y: rowTop - 8, w: len + 8, h: 22 },
      leds,
      numberX: null,
      ledWidth: 6,
    };
  });
  return { tubes: boxes, q, numberY: q + 11, b };
}

function inside(r: Rect, x: number, y: number): boolean {
  return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}

/** The first tube whose hit box holds the point, or -1. */
export function pickTube(layout: TubeLayout, x: number, y: number): number {
  return layout.tubes.find((t) => inside(t.hit, x, y))?.index ?? -1;
}
