// The live front view of the tubes, drawn from the core's tube preview.
import { useEffect, useRef } from "react";
import { coreBridge } from "../core/coreBridge";
import type { Tube, TubesConfig } from "../core/types";
import { pickTube, tubeLayout, type Rect, type TubeLayout } from "./layout";

export const kPreviewGapMs = 80;

interface Clock {
  now(): number;
  frame(run: () => void): unknown;
  cancel(handle: unknown): void;
}

const pageClock: Clock = {
  now: () => performance.now(),
  frame: (run) => requestAnimationFrame(run),
  cancel: (handle) => cancelAnimationFrame(handle as number),
};

/** One preview request pending at most, each starting at least 80 ms after the one before; returns the stop function. */
export function startPreviewLoop(
  fetch: () => Promise<Uint8Array>,
  draw: (bytes: Uint8Array) => void,
  clock: Clock = pageClock,
): () => void {
  let pending = false;
  let last = -Infinity;
  let stopped = false;
  let handle: unknown;
  const tick = () => {
    if (stopped) return;
    const now = clock.now();
    if (!pending && now - last >= kPreviewGapMs) {
      pending = true;
      last = now;
      fetch()
        .then(
          (bytes) => {
            if (!stopped) draw(bytes);
          },
          () => {},
        )
        .finally(() => {
          pending = false;
        });
    }
    handle = clock.frame(tick);
  };
  tick();
  return () => {
    stopped = true;
    clock.cancel(handle);
  };
}

const kBack = [0x15, 0x15, 0x1c] as const;

function fillRect(data: Uint8ClampedArray, pw: number, ph: number, r: Rect, s: number, rgb: ArrayLike<number>, o: number, alpha: number) {
  const x0 = Math.max(0, Math.round(r.x * s));
  const y0 = Math.max(0, Math.round(r.y * s));
  const x1 = Math.min(pw, Math.round((r.x + r.w) * s));
  const y1 = Math.min(ph, Math.round((r.y + r.h) * s));
  const cr = rgb[o]!;
  const cg = rgb[o + 1]!;
  const cb = rgb[o + 2]!;
  const keep = 1 - alpha;
  for (let y = y0; y < y1; y += 1) {
    let i = (y * pw + x0) * 4;
    for (let x = x0; x < x1; x += 1, i += 4) {
      if (alpha >= 1) {
        data[i] = cr;
        data[i + 1] = cg;
        data[i + 2] = cb;
      } else {
        data[i] = data[i]! * keep + cr * alpha;
        data[i + 1] = data[i + 1]! * keep + cg * alpha;
        data[i + 2] = data[i + 2]! * keep + cb * alpha;
      }
      data[i + 3] = 255;
    }
  }
}

export interface DrawOptions {
  highlight: number | null;
  selected: ReadonlySet<number>;
  numbers: boolean;
}

// The LEDs go through one ImageData (a fill per LED is far too slow for thousands), then outlines and numbers.
export function drawTubes(
  ctx: CanvasRenderingContext2D,
  layout: TubeLayout,
  tubes: readonly Tube[],
  bytes: Uint8Array | null,
  scale: number,
  opts: DrawOptions,
): void {
  const pw = ctx.canvas.width;
  const ph = ctx.canvas.height;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, pw, ph);
  if (pw === 0 || ph === 0) return;
  const image = ctx.createImageData(pw, ph);
  const data = image.data;
  for (const box of layout.tubes) {
    const r = box.bar;
    fillRect(data, pw, ph, { x: r.x - 1, y: r.y - 1, w: r.w + 2, h: r.h + 2 }, scale, kBack, 0, 1);
  }
  const total = tubes.reduce((sum, t) => sum + Math.max(0, t.led), 0);
  if (bytes && bytes.length >= total * 3) {
    let first = 0;
    for (const box of layout.tubes) {
      box.leds.forEach((led, k) => {
        const o = (first + k) * 3;
        if (bytes[o] === 0 && bytes[o + 1] === 0 && bytes[o + 2] === 0) return;
        const glow = { x: led.x - led.w / 2, y: led.y - led.h / 2, w: led.w * 2, h: led.h * 2 };
        fillRect(data, pw, ph, glow, scale, bytes, o, 0.28);
      });
      first += box.leds.length;
    }
    first = 0;
    for (const box of layout.tubes) {
      box.leds.forEach((led, k) => {
        const o = (first + k) * 3;
        if (bytes[o] === 0 && bytes[o + 1] === 0 && bytes[o + 2] === 0) return;
        const solid = box.apart ? led : { x: led.x, y: led.y, w: led.w, h: Math.max(1, led.h) };
        fillRect(data, pw, ph, solid, scale, bytes, o, 1);
      });
      first += box.leds.length;
    }
  }
  ctx.putImageData(image, 0, 0);
  ctx.setTransform(scale, 0, 0, scale, 0, 0);
  ctx.strokeStyle = "#FFCE61";
  ctx.lineWidth = 2;
  for (const box of layout.tubes) {
    if (box.index !== opts.highlight && !opts.selected.has(box.index)) continue;
    const r = box.bar;
    ctx.strokeRect(r.x - 3, r.y - 3, r.w + 6, r.h + 6);
  }
  if (opts.numbers) {
    ctx.font = "9px Inter, sans-serif";
    ctx.textAlign = "center";
    for (const box of layout.tubes) {
      if (box.numberX === null) continue;
      ctx.fillStyle = box.index === opts.highlight ? "#FFCE61" : "#6f6c66";
      ctx.fillText(String(tubes[box.index]!.pos), box.numberX, layout.numberY);
    }
  }
}

export interface TubeCanvasProps {
  config: TubesConfig;
  highlight?: number | null;
  numbers?: boolean;
  selected?: readonly number[];
  onPick?: (tube: number, modifier: boolean) => void;
  className?: string;
}

export function TubeCanvas({ config, highlight = null, numbers = true, selected = [], onPick, className }: TubeCanvasProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const bytesRef = useRef<Uint8Array | null>(null);
  const layoutRef = useRef<TubeLayout | null>(null);
  const latest = useRef({ config, highlight, numbers, selected });
  latest.current = { config, highlight, numbers, selected };

  const redraw = () => {
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx) return;
    const { config: c, highlight: h, numbers: n, selected: sel } = latest.current;
    const scale = Math.max(1, Math.round(window.devicePixelRatio || 1));
    const w = canvas.clientWidth;
    const ht = canvas.clientHeight;
    if (canvas.width !== Math.round(w * scale) || canvas.height !== Math.round(ht * scale)) {
      canvas.width = Math.round(w * scale);
      canvas.height = Math.round(ht * scale);
    }
    const layout = tubeLayout(c.tubes, w, ht, n);
    layoutRef.current = layout;
    drawTubes(ctx, layout, c.tubes, bytesRef.current, scale, { highlight: h, selected: new Set(sel), numbers: n });
  };
  const redrawRef = useRef(redraw);
  redrawRef.current = redraw;

  useEffect(
    () =>
      startPreviewLoop(
        () => coreBridge.tubePreview(),
        (bytes) => {
          bytesRef.current = bytes;
          redrawRef.current();
        },
      ),
    [numbers],
  );
  useEffect(() => redrawRef.current(), [config, highlight, numbers, selected]);

  return (
    <canvas
      ref={canvasRef}
      className={className ?? "tubecanvas"}
      aria-label="Vue de face des tubes LED en direct"
      role="img"
      style={onPick ? { cursor: "pointer" } : undefined}
      onClick={
        onPick
          ? (event) => {
              const rect = event.currentTarget.getBoundingClientRect();
              const layout = layoutRef.current ?? tubeLayout(config.tubes, rect.width, rect.height, numbers);
              onPick(pickTube(layout, event.clientX - rect.left, event.clientY - rect.top), event.metaKey || event.ctrlKey || event.shiftKey);
            }
          : undefined
      }
    />
  );
}
