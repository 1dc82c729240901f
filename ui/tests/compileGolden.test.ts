// Golden compiled tables of small shows, checked against the core's record rules and exported for the host test.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { aimSolve } from "../src/aim/aim";
import { compileShow, type ShowTables } from "../src/show/compile";
import { migrateShow } from "../src/show/document";
import { setShowRefusal } from "./support/coreRecords";
import { aimVectorOutput, goOutput, idleOutput } from "./support/expected";
import { samples, type Sample } from "./support/samples";

const goldenDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "golden");

function compiled(sample: Sample) {
  const show = migrateShow(sample.show);
  return { show, tables: compileShow(show, sample.tubeCount) };
}

function goldenText(sample: Sample, show: unknown, tables: ShowTables): string {
  const golden = {
    name: sample.name,
    args: { show, ...tables },
    expect: {
      idle: idleOutput(tables),
      ...(sample.go !== undefined ? { go: { exec: sample.go, values: goOutput(tables, sample.go) } } : {}),
      ...(sample.aimVectors
        ? { aim: sample.aimVectors.map((v) => ({ ...v, ...aimVectorOutput(tables, v.fixture, v.point) })) }
        : {}),
    },
  };
  return `${JSON.stringify(golden, null, 2)}\n`;
}

describe("golden compiled tables", () => {
  for (const sample of samples) {
    it(`${sample.name}: accepted by the core's readers and equal to its golden file`, () => {
      const { show, tables } = compiled(sample);
      expect(setShowRefusal({ show, ...tables })).toBeNull();
      const text = goldenText(sample, show, tables);
      const file = path.join(goldenDir, `${sample.name}.json`);
      if (process.env.UPDATE_GOLDEN === "1") {
        fs.mkdirSync(goldenDir, { recursive: true });
        fs.writeFileSync(file, text);
        return;
      }
      // A missing golden file is a failure: it is written only on request, never to compare with.
      expect(fs.existsSync(file), `${file} is missing; UPDATE_GOLDEN=1 writes it`).toBe(true);
      expect(text).toBe(fs.readFileSync(file, "utf8"));
    });
  }
});

const sample = (name: string) => compiled(samples.find((s) => s.name === name)!);

describe("what the golden tables hold", () => {
  it("puts the LED tubes first and leaves out fixtures the core cannot patch", () => {
    const { tables } = sample("tubes");
    expect(tables.fixtures.map((f) => [f.id, f.universe, f.address])).toEqual([
      [100000, 0, 0],
      [100001, 0, 0],
      [100002, 0, 0],
      [1, 1, 1],
      [2, 1, 10],
    ]);
    expect(tables.fixtures[0]!.channels).toEqual(
      [["dimmer", 65535], ["red", 0], ["green", 0], ["blue", 0], ["mix", 0]].map(([attr, def]) => ({
        attr,
        fine: false,
        default: def,
        intensity: false,
        fade: true,
      })),
    );
    const par = tables.fixtures[3]!;
    expect(par.channels.map((c) => [c.attr, c.default, c.intensity, c.fade])).toEqual([
      ["dimmer", 0, true, true],
      ["red", 65535, false, true],
      ["green", 65535, false, true],
      ["blue", 65535, false, true],
    ]);
    expect(par.colors).toBeUndefined();
  });

  it("compiles a multi-part fixture as its parts, each over the owner's whole footprint", () => {
    const { tables } = sample("multipart");
    expect(tables.fixtures.map((f) => f.id)).toEqual([1000448, 1000449, 1000450, 8]);
    expect(tables.fixtures.every((f) => f.universe === 2)).toBe(true);
    expect(tables.fixtures[1]!.address).toBe(100);
    expect(tables.fixtures[1]!.channels.map((c) => c.attr)).toEqual(["", "", "red", "green", "blue", "", "", ""]);
    // The snapped blue fader does not fade; the placeholders carry nothing.
    expect(tables.fixtures[1]!.channels.map((c) => c.fade)).toEqual([false, false, true, true, false, false, false, false]);
    expect(tables.fixtures[0]!.channels[0]).toEqual({ attr: "dimmer", fine: false, default: 0, intensity: true, fade: true });
  });

  it("gives a colour wheel its 256-entry table: slots, half positions, spins", () => {
    const { tables } = sample("wheel");
    const beam = tables.fixtures[0]!;
    expect(beam.colors).toHaveLength(256);
    expect(beam.colors![12]).toEqual([255, 0, 0]);
    expect(beam.colors![17]).toEqual([128, 128, 0]);
    expect(beam.colors![147]).toEqual([238, 255, 201]);
    expect(beam.colors![150]).toEqual([255, 255, 255]);
    expect(beam.colors![0]).toEqual([255, 255, 255]);
    expect(beam.colors![95]).toEqual([255, 127, 0]);
    const flags = beam.channels.map((c) => `${c.attr}${c.fine ? "~" : ""}:${c.intensity ? "I" : ""}${c.fade ? "F" : ""}`);
    expect(flags.slice(0, 8)).toEqual(["pan:F", "tilt:F", "pan~:F", "tilt~:F", "ptSpeed:", "frost:", "strobe:", "dimmer:IF"]);
    expect(tables.aim.fixtures.map((a) => a.id)).toEqual([1]);
  });

  it("keeps only what the core can play in cues: known fixtures, finite values, known effects and looks", () => {
    const { tables } = sample("executor");
    expect(tables.executors.map((e) => [e.id, e.priority, e.cues.length])).toEqual([
      [1, 1, 2],
      [2, 3, 1],
      [3, 0, 0],
    ]);
    const cue = tables.executors[0]!.cues[0]!;
    expect(cue.values).toEqual([
      { fixture: 2, attr: "dimmer", value: 65535 },
      { fixture: 2, attr: "red", value: 65535 },
      { fixture: 2, attr: "green", value: 0 },
      { fixture: 2, attr: "blue", value: 0 },
      { fixture: 3, attr: "dimmer", value: 40000 },
      { fixture: 100000, attr: "red", value: 65535 },
      { fixture: 100001, attr: "dimmer", value: 30000 },
      { fixture: 4, attr: "dimmer", value: 65535 },
    ]);
    expect(cue.effects).toEqual([
      { kind: "circle", fixtures: [4], beats: 4, size: 0.5, colors: [] },
      { kind: "colors", fixtures: [1], beats: 8, size: 1, colors: [3072, 5633] },
    ]);
    expect(cue.matrix?.follow).toEqual([[2, 4], null]);
    expect(tables.executors[0]!.cues[1]).toMatchObject({ fade: 2.5, matrix: null });
  });

  it("models each head from its mount and calibration", () => {
    const { show, tables } = sample("aim");
    const byId = new Map(tables.aim.fixtures.map((a) => [a.id, a]));
    expect(byId.get(1)).toMatchObject({ h: 3.05, panSign: 1, tiltSign: 1, panOff: 0, tiltOff: 0, home: 1, calibrated: true });
    expect(byId.get(2)).toMatchObject({ h: 0.35, panSign: 1, tiltSign: -1, panOff: 180, tiltOff: 180, home: 1001 });
    expect(byId.get(4)).toMatchObject({ h: 4, panOff: 90, tiltSign: -1, window: [20000, 40000, 10000, 50000] });
    const measured = aimSolve(byId.get(3)!, 0.5 * 15, 0.72 * 9);
    expect(measured.pan).toBeCloseTo(30000, 6);
    expect(measured.tilt).toBeCloseTo(40000, 6);
    expect(tables.aim.points).toEqual([
      { id: 1, x: 7.5, y: 0.72 * 9 },
      { id: 2, x: 1.5, y: 0.9 * 9 },
      { id: 3, x: 7.5, y: 0.15 * 9 },
      { id: 1001, x: 9, y: 0.6 * 9 },
    ]);
    expect(show.plan?.w).toBe(15);
  });

  it("aims a compiled head at points whose pan and tilt are worked out by hand", () => {
    // Head 1 hangs at (4.5, 2.5), 3.05 m up, 540° pan and 270° tilt, nothing turned: a value is
    // (0.5 + degrees / travel) · 65535, made whole. Straight below: 0° and 0°, the centre of both.
    // 3.05 m to the side: the pan turns ±90° and the tilt leans atan(3.05 / 3.05) = 45°, so
    // (0.5 ± 1/6) · 65535 = 43690 or 21845 and (0.5 + 1/6) · 65535 = 43690; the flipped solution
    // (∓90°, −45°) is as near panRef and the direct one is kept.
    const { tables } = sample("aim");
    const head = tables.aim.fixtures.find((a) => a.id === 1)!;
    expect(head).toMatchObject({ x: 4.5, y: 2.5, h: 3.05, panDeg: 540, tiltDeg: 270, panOff: 0, tiltOff: 0 });
    const cases = [
      { what: "straight below", x: 4.5, y: 2.5, pan: 32768, tilt: 32768 },
      { what: "90° to the right", x: 4.5 + 3.05, y: 2.5, pan: 43690, tilt: 43690 },
      { what: "90° to the left", x: 4.5 - 3.05, y: 2.5, pan: 21845, tilt: 43690 },
    ];
    const points = cases.map((c, i) => ({ id: 500 + i, x: c.x, y: c.y }));
    const withPoints = { ...tables, aim: { ...tables.aim, points } };
    cases.forEach((c, i) => {
      expect(aimVectorOutput(withPoints, 1, 500 + i), c.what).toEqual({ pan: c.pan, tilt: c.tilt });
    });
  });
});
