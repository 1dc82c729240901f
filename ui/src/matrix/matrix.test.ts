import { describe, expect, it } from "vitest";
import type { Tube } from "../core/types";
import { pickTube, tubeLayout } from "./layout";
import { startPreviewLoop } from "./TubeCanvas";
import { followText, hexToBytes, lookSummary, tubeGroups } from "./vocabulary";

const tube = (pos: number, led = 10, zone: Tube["zone"] = "matrix", dir: Tube["dir"] = "up"): Tube => ({
  name: `T${pos}`,
  zone,
  pos,
  led,
  dir,
  universe: 0,
  address: 1,
});

describe("tube layout", () => {
  it("stands matrix tubes on one bottom line, scaled by their LED count, LED 0 at the running end", () => {
    const l = tubeLayout([tube(1, 120), tube(2, 60, "matrix", "down")], 220, 300, false);
    const [a, b] = l.tubes;
    // W 220: column width 100, bar width 16 (capped); q = 300 - 10.
    expect(l.q).toBe(290);
    expect(a!.bar).toEqual({ x: 60 - 8, y: 10, w: 16, h: 280 });
    expect(b!.bar.h).toBe(140);
    expect(b!.bar.y + b!.bar.h).toBe(290);
    expect(a!.leds[0]!.y).toBeCloseTo(290 - 280 / 120);
    expect(b!.leds[0]!.y).toBeCloseTo(150);
  });

  it("leaves room for the apart row and the numbers, and lays apart tubes on their row", () => {
    const tubes = [tube(1), tube(1, 4, "apart"), tube(2, 4, "apart", "down")];
    expect(tubeLayout(tubes, 220, 300, true).q).toBe(300 - 10 - 26 - 14);
    expect(tubeLayout(tubes, 220, 300, false).q).toBe(300 - 10 - 26);
    const l = tubeLayout(tubes, 220, 300, false);
    const apart = l.tubes[1]!;
    expect(apart.bar).toEqual({ x: 16, y: 272, w: 88, h: 6 });
    expect(apart.leds[0]!.x).toBe(16);
    const down = l.tubes[2]!;
    expect(down.leds[0]!.x + down.leds[0]!.w).toBeCloseTo(116 + 88);
  });

  it("numbers every column up to 40, then 1 and multiples of 5", () => {
    const shown = (n: number) =>
      tubeLayout(Array.from({ length: n }, (_, i) => tube(i + 1)), 1200, 300, true)
        .tubes.filter((t) => t.numberX !== null)
        .map((t) => t.index + 1);
    expect(shown(40)).toHaveLength(40);
    expect(shown(60)).toEqual([1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60]);
    expect(tubeLayout([tube(1)], 200, 300, false).tubes[0]!.numberX).toBeNull();
  });

  it("picks a tube by its column or its widened apart bar, else -1", () => {
    const l = tubeLayout([tube(1), tube(2), tube(1, 4, "apart")], 220, 300, false);
    expect(pickTube(l, 10 + 99, 200)).toBe(0);
    expect(pickTube(l, 10 + 101, 200)).toBe(1);
    expect(pickTube(l, 110, 5)).toBe(-1);
    expect(pickTube(l, 14, 272 - 2)).toBe(2);
    expect(pickTube(l, 14, 272 + 15)).toBe(-1);
  });
});

describe("tube groups", () => {
  it("splits the matrix row by position; apart tubes are only in Tous", () => {
    const tubes = [tube(3), tube(1), tube(1, 5, "apart"), tube(2), tube(4)];
    const groups = Object.fromEntries(tubeGroups(tubes).map((g) => [g.name, g.tubes]));
    expect(groups).toEqual({
      Tous: [0, 1, 2, 3, 4],
      Impairs: [1, 0],
      Pairs: [3, 4],
      Gauche: [1, 3],
      Droite: [0, 4],
    });
    expect(tubeGroups([tube(1, 5, "apart")]).map((g) => g.tubes.length)).toEqual([1, 0, 0, 0, 0]);
  });
});

describe("look words", () => {
  const show = { version: 1, fixtures: [{ id: 7, name: "Lyre jardin" }, { id: 8 }] };
  it.each([
    ["odd", "les impaires"],
    ["even", "les paires"],
    ["all", "toutes les lyres"],
    [null, "fixe"],
    [9, "une lyre"],
  ] as const)("follow %s reads %s", (entry, text) => {
    expect(followText(entry, show)).toBe(text);
  });

  it("names patterns, motions and colours", () => {
    expect(lookSummary({ pattern: "checker", motion: "strobe" })).toBe("Damier · Strobe");
    expect(lookSummary({ pattern: "checker", motion: "spin" })).toBe("Damier · spin");
    expect(hexToBytes("#FF6A00")).toEqual([255, 106, 0]);
    expect(hexToBytes("rouge")).toEqual([0, 0, 0]);
  });
});

describe("preview loop", () => {
  it("keeps one request pending and starts them at least 80 ms apart", async () => {
    let now = 0;
    const frames: (() => void)[] = [];
    const clock = { now: () => now, frame: (run: () => void) => frames.push(run), cancel: () => {} };
    const starts: number[] = [];
    let resolve: ((b: Uint8Array) => void) | undefined;
    const drawn: Uint8Array[] = [];
    const stop = startPreviewLoop(
      () => {
        starts.push(now);
        return new Promise<Uint8Array>((r) => (resolve = r));
      },
      (b) => drawn.push(b),
      clock,
    );
    const frame = async (t: number) => {
      now = t;
      frames.shift()?.();
      await Promise.resolve();
      await Promise.resolve();
    };
    await frame(16);
    await frame(200); // still pending
    resolve!(new Uint8Array([1, 2, 3]));
    await frame(210);
    expect(drawn).toHaveLength(1);
    await frame(220); // pending cleared, 220 ms since the start at 0
    await frame(230);
    resolve!(new Uint8Array(0));
    await frame(240);
    await frame(290); // 70 ms after the start at 220
    expect(starts).toEqual([0, 220]);
    await frame(300);
    expect(starts).toEqual([0, 220, 300]);
    stop();
  });

  it("keeps the last picture when a request fails", async () => {
    let now = 0;
    const frames: (() => void)[] = [];
    const drawn: number[] = [];
    let n = 0;
    startPreviewLoop(
      () => (++n === 2 ? Promise.reject(new Error("x")) : Promise.resolve(new Uint8Array([n]))),
      (b) => drawn.push(b[0]!),
      { now: () => now, frame: (run) => frames.push(run), cancel: () => {} },
    );
    for (const t of [100, 200, 300]) {
      await Promise.resolve();
      await Promise.resolve();
      now = t;
      frames.shift()?.();
    }
    await Promise.resolve();
    await Promise.resolve();
    expect(drawn).toEqual([1, 3, 4]);
  });
});
