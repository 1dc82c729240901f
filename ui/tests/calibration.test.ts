// The window capture and test loop, the formation maths, new point ids and the aim model sent
// while a capture runs.
import { afterEach, describe, expect, it, vi } from "vitest";
import { aimModel, aimSolve, type AimModel } from "../src/aim/aim";
import { setHeadsUnderCapture } from "../src/aim/capture";
import { compileAim } from "../src/aim/compileAim";
import {
  appliedToast,
  captureLimit,
  currentStep,
  kTestStepMs,
  runWindowTest,
  scopeHeads,
  startCapture,
  type Capture,
  type LimitKey,
} from "../src/calibration/capture";
import { freshDefaultPlan } from "../src/plan/geometry";
import { addPoint, deletePoint } from "../src/plan/operations";
import { anchorOf, floorPoint, formationValues, roomFit } from "../src/programmer/formation";
import type { ShowDocument } from "../src/show/types";

const beam = (id: number, x: number, y = 0.1) => ({
  id,
  name: `Beam ${id}`,
  profile: "shehds-beam-350-17r",
  mode: "16",
  universe: 2,
  address: 1 + (id - 3) * 16,
  x,
  y,
});

function run(capture: Capture, steps: [LimitKey, number, number][]) {
  let c = capture;
  let last;
  for (const [key, pan, tilt] of steps) {
    last = captureLimit(c, key, pan, tilt);
    if (last.kind !== "done") c = last.capture;
  }
  return { capture: c, last: last! };
}

describe("window capture", () => {
  it("goes left, right, top, bottom and gives the ordered window", () => {
    const start = startCapture([3, 4]);
    expect(currentStep(start)?.key).toBe("left");
    const { capture, last } = run(start, [
      ["left", 40000.4, 1],
      ["right", 20000, 2],
      ["top", 3, 50000],
    ]);
    expect(currentStep(capture)?.key).toBe("bottom");
    expect(capture.limits).toEqual({ left: 40000, right: 20000, top: 50000 });
    expect(last.kind).toBe("more");
    expect(captureLimit(capture, "bottom", 0, 10000)).toEqual({ kind: "done", window: [20000, 40000, 10000, 50000] });
  });

  it("'Refaire ici' overwrites a captured limit at the current position", () => {
    const { capture } = run(startCapture([3]), [["left", 10000, 0], ["right", 30000, 0], ["left", 12000, 0]]);
    expect(capture.limits).toEqual({ left: 12000, right: 30000 });
    expect(currentStep(capture)?.key).toBe("top");
  });

  it.each([
    ["pan", [10000, 10799, 10000, 40000], "Gauche et droite sont trop proches : refais-les.", { top: 40000, bottom: 10000 }],
    ["tilt", [10000, 40000, 20000, 20799], "Haut et bas sont trop proches : refais-les.", { left: 10000, right: 40000 }],
    ["both (pan first)", [10000, 10100, 20000, 20100], "Gauche et droite sont trop proches : refais-les.", { top: 20100, bottom: 20000 }],
  ] as const)("refuses a %s span under 800 and keeps the other pair", (_axis, [l, r, b, t], toast, kept) => {
    const { last } = run(startCapture([3]), [["left", l, 0], ["right", r, 0], ["top", 0, t], ["bottom", 0, b]]);
    expect(last).toEqual({ kind: "tooClose", toast, capture: { heads: [3], limits: kept } });
  });

  it("accepts a span of exactly 800", () => {
    const { last } = run(startCapture([3]), [["left", 0, 0], ["right", 800, 0], ["top", 0, 800], ["bottom", 0, 0]]);
    expect(last).toEqual({ kind: "done", window: [0, 800, 0, 800] });
  });

  it.each([
    ["selection", [3]],
    ["model", [3, 5]],
    ["all", [3, 4, 5]],
  ] as const)("applies to the scope '%s'", (scope, ids) => {
    const listed = [
      { id: 3, profile: "beam" },
      { id: 4, profile: "spot" },
      { id: 5, profile: "beam" },
    ];
    expect(scopeHeads(scope, [listed[0]!], listed).map((h) => h.id)).toEqual(ids);
  });

  it("words the applied toast with and without a centre outside", () => {
    expect(appliedToast(1, [])).toBe("Fenêtre appliquée à 1 lyre. « Tester » lui fait faire le tour.");
    expect(appliedToast(3, ["Beam 3", "Beam 4"])).toBe(
      "Fenêtre appliquée à 3 lyres. Attention : le centre est hors de la fenêtre pour Beam 3, Beam 4.",
    );
  });
});

describe("window test", () => {
  afterEach(() => vi.useRealTimers());

  const heads = [
    { id: 3, window: [100, 900, 200, 800] as [number, number, number, number], calibrated: true },
    { id: 4, window: [1000, 2000, 3000, 4000] as [number, number, number, number], calibrated: false },
  ];

  it("runs five corners 1600 ms apart, then aims the calibrated heads home", () => {
    vi.useFakeTimers();
    const setValues = vi.fn();
    const aimAtHome = vi.fn();
    const ended = vi.fn();
    runWindowTest(heads, { setTimeout, clearTimeout: (h) => clearTimeout(h as number) }, { setValues, aimAtHome, ended });
    expect(setValues.mock.calls[0]![0]).toEqual({ 3: { dimmer: 65535 }, 4: { dimmer: 65535 } });
    for (let k = 1; k < 5; k += 1) vi.advanceTimersByTime(kTestStepMs);
    const corners = setValues.mock.calls.slice(1).map((c) => c[0]["3"]);
    expect(corners).toEqual([
      { pan: 100, tilt: 800 },
      { pan: 900, tilt: 800 },
      { pan: 900, tilt: 200 },
      { pan: 100, tilt: 200 },
      { pan: 100, tilt: 800 },
    ]);
    expect(setValues.mock.calls[3]![0]["4"]).toEqual({ pan: 2000, tilt: 3000 });
    expect(aimAtHome).not.toHaveBeenCalled();
    vi.advanceTimersByTime(kTestStepMs - 1);
    expect(aimAtHome).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(aimAtHome).toHaveBeenCalledWith([3]);
    expect(ended).toHaveBeenCalledOnce();
  });

  it("stops where it is", () => {
    vi.useFakeTimers();
    const setValues = vi.fn();
    const aimAtHome = vi.fn();
    const stop = runWindowTest(heads, { setTimeout, clearTimeout: (h) => clearTimeout(h as number) }, { setValues, aimAtHome, ended: vi.fn() });
    vi.advanceTimersByTime(kTestStepMs);
    stop();
    vi.advanceTimersByTime(20 * kTestStepMs);
    expect(setValues).toHaveBeenCalledTimes(3);
    expect(aimAtHome).not.toHaveBeenCalled();
  });
});

describe("formation", () => {
  const plan = freshDefaultPlan();
  const model = (x: number): AimModel => aimModel(beam(3, x / plan.w, 0.2), undefined, plan)!;

  it("puts a spot where the solver aimed, and counts a beam past 80° at 80°", () => {
    const m = model(4);
    const aim = aimSolve(m, 6, 5);
    const spot = floorPoint(m, aim.pan, aim.tilt);
    expect(spot.x).toBeCloseTo(6, 6);
    expect(spot.y).toBeCloseTo(5, 6);
    const far = aimSolve(m, 4, 5000);
    expect(Math.hypot(floorPoint(m, far.pan, far.tilt).y - m.y, 0)).toBeCloseTo(m.h * Math.tan((80 * Math.PI) / 180), 6);
  });

  it("keeps each head's offset around a moved middle, scaled by the spread", () => {
    const heads = [
      { id: 3, model: model(3) },
      { id: 4, model: model(9) },
    ];
    const anchor = anchorOf([
      { x: 5, y: 4 },
      { x: 7, y: 6 },
    ]);
    expect(anchor).toEqual({ middle: { x: 6, y: 5 }, offsets: [{ x: -1, y: -1 }, { x: 1, y: 1 }] });
    const out = formationValues(heads, anchor.offsets, { x: 8, y: 5 }, 50);
    const landed = heads.map((h) => floorPoint(h.model, out[String(h.id)]!.pan!, out[String(h.id)]!.tilt!));
    expect(landed[0]!.x).toBeCloseTo(7.5, 6);
    expect(landed[0]!.y).toBeCloseTo(4.5, 6);
    expect(landed[1]!.x).toBeCloseTo(8.5, 6);
    expect(landed[1]!.y).toBeCloseTo(5.5, 6);
  });

  it("fits the room with 4 px margins, centred, never under 1 px per metre", () => {
    expect(roomFit(180, 180, 15, 9)).toEqual({ scale: 172 / 15, ox: 4, oy: (180 - 9 * (172 / 15)) / 2 });
    expect(roomFit(180, 180, 1000, 10).scale).toBe(1);
  });
});

describe("addPoint ids", () => {
  const show = (extra: Partial<ShowDocument>): ShowDocument => ({
    version: 1,
    name: "S",
    fixtures: [beam(3, 0.3)],
    points: [
      { id: 1, name: "Centre", x: 0.5, y: 0.7 },
      { id: 2, name: "Bar", x: 0.2, y: 0.7 },
    ],
    ...extra,
  });

  it.each([
    ["nothing aims", {}, {}, 3],
    ["a scene aims at a deleted point", { scenes: [{ id: 1, name: "A", fade: 0, values: { "3.aim": 7 }, effects: [] }] }, {}, 8],
    ["the programmer aims at a deleted point", {}, { "3.aim": 5 }, 6],
    ["only zone centres are aimed at", { scenes: [{ id: 1, name: "A", fade: 0, values: { "3.aim": 1001 }, effects: [] }] }, { "3.aim": 1002 }, 3],
  ])("%s", (_case, extra, programmer, id) => {
    expect(addPoint(show(extra as Partial<ShowDocument>), "Point 3", programmer).id).toBe(id);
  });

  it("never hands a deleted, still aimed id to a new point", () => {
    const aimed = show({ scenes: [{ id: 1, name: "A", fade: 0, values: { "3.aim": 2 }, effects: [] }] });
    expect(addPoint(deletePoint(aimed, 2), "Point 2").id).toBe(3);
  });
});

describe("compileAim during a capture", () => {
  afterEach(() => setHeadsUnderCapture([]));

  it("sends the captured heads unlimited and leaves the document's windows alone", () => {
    const doc: ShowDocument = {
      version: 1,
      name: "S",
      fixtures: [beam(3, 0.3), beam(4, 0.7)],
      calibration: { 3: { window: [100, 60000, 200, 50000] }, 4: { window: [1000, 2000, 3000, 4000] } },
    };
    const before = JSON.stringify(doc);
    setHeadsUnderCapture([3]);
    expect(compileAim(doc).fixtures.map((f) => f.window)).toEqual([
      [0, 0, 0, 0],
      [1000, 2000, 3000, 4000],
    ]);
    expect(JSON.stringify(doc)).toBe(before);
    setHeadsUnderCapture([]);
    expect(compileAim(doc).fixtures[0]!.window).toEqual([100, 60000, 200, 50000]);
  });
});
