// Randomly damaged documents still compile into tables the core accepts, and pollute nothing.
import { describe, expect, it } from "vitest";
import { aimPointsOut } from "../src/aim/compileAim";
import { compileEffects, compileShow, validFixtureIds } from "../src/show/compile";
import { isShowDocument, migrateShow } from "../src/show/document";
import { expandFixtures, patchProblems, fixturesOf } from "../src/show/fixtures";
import { compileLook } from "../src/show/look";
import type { ShowDocument } from "../src/show/types";
import { setEffectsRefusal, setMatrixRefusal, setPointsRefusal, setShowRefusal } from "./support/coreRecords";
import { samples } from "./support/samples";

function prng(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const junk = (): unknown[] => [
  null,
  -1,
  0,
  1.5,
  -0,
  1e300,
  -1e300,
  NaN,
  Infinity,
  1e21,
  70000,
  2 ** 32,
  2 ** 40,
  "x",
  "1",
  "__proto__",
  "constructor",
  true,
  [],
  {},
  [1, 2, 3],
  [[255, 0], "a"],
  JSON.parse('{"__proto__": {"polluted": true}}'),
  { kind: "chase", fixtures: [1, "2", 1e12], beats: "4", size: NaN },
  { pattern: "solid", colors: "red", motion: "still", dir: "up", beats: 1e40 },
];

// Every object and array of the document with the path to it.
function containers(root: unknown): { holder: Record<string, unknown> | unknown[] }[] {
  const out: { holder: Record<string, unknown> | unknown[] }[] = [];
  const walk = (v: unknown, depth: number) => {
    if (typeof v !== "object" || v === null || depth > 12) return;
    out.push({ holder: v as Record<string, unknown> });
    for (const child of Object.values(v)) walk(child, depth + 1);
  };
  walk(root, 0);
  return out;
}

function damage(doc: ShowDocument, random: () => number): unknown {
  const copy = JSON.parse(JSON.stringify(doc));
  const count = 1 + Math.floor(random() * 5);
  for (let i = 0; i < count; i += 1) {
    const all = containers(copy);
    const { holder } = all[Math.floor(random() * all.length)]!;
    const keys = Object.keys(holder);
    const values = junk();
    const value = values[Math.floor(random() * values.length)];
    const roll = random();
    if (keys.length > 0 && roll < 0.7) {
      const key = keys[Math.floor(random() * keys.length)]!;
      if (roll < 0.1 && !Array.isArray(holder)) delete (holder as Record<string, unknown>)[key];
      else Object.defineProperty(holder, key, { value, enumerable: true, writable: true, configurable: true });
    } else if (!Array.isArray(holder)) {
      const key = random() < 0.5 ? "__proto__" : `k${Math.floor(random() * 10)}`;
      Object.defineProperty(holder, key, { value, enumerable: true, writable: true, configurable: true });
    } else {
      holder.push(value);
    }
  }
  return copy;
}

describe("damaged documents", () => {
  it("never make the compiler send what the core refuses", () => {
    const random = prng(20261101);
    let compiledShows = 0;
    for (let round = 0; round < 600; round += 1) {
      for (const sample of samples) {
        const doc = damage(migrateShow(sample.show), random);
        if (!isShowDocument(doc)) continue;
        const show = migrateShow(doc);
        const tubeCount = Math.floor(random() * 3);
        const tables = compileShow(show, tubeCount);
        const refusal = setShowRefusal({ show, ...tables });
        expect(refusal, JSON.stringify(doc)).toBeNull();
        expect(setPointsRefusal(aimPointsOut(show))).toBeNull();
        const valid = validFixtureIds(show, tubeCount);
        for (const scene of Array.isArray(show.scenes) ? show.scenes : []) {
          const s = scene as { effects?: unknown; matrix?: unknown } | null;
          expect(setEffectsRefusal(compileEffects(s?.effects, valid))).toBeNull();
          expect(setMatrixRefusal(compileLook(s?.matrix, show))).toBeNull();
        }
        expandFixtures(show);
        patchProblems(fixturesOf(show));
        compiledShows += 1;
      }
    }
    expect(compiledShows).toBeGreaterThan(1000);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });
});

describe("the record validator", () => {
  const good = () => {
    const show = migrateShow(samples.find((s) => s.name === "executor")!.show);
    return { show, ...compileShow(show, 2) } as unknown as Record<string, any>;
  };

  it("refuses what the core's readers and patch check refuse", () => {
    const cases: [string, (a: Record<string, any>) => void][] = [
      ["fractional u32", (a) => (a.fixtures[0].id = 1.5)],
      ["u16 past range", (a) => (a.fixtures[1].channels[0].default = 65536)],
      ["negative u32", (a) => (a.executors[0].cues[0].values[0].fixture = -1)],
      ["integer written with an exponent", (a) => (a.fixtures[1].address = 1e21)],
      ["executor id past one byte", (a) => (a.executors[0].id = 256)],
      ["fraction for i32", (a) => (a.executors[0].priority = 0.5)],
      ["non-finite f32", (a) => (a.executors[0].cues[0].fade = NaN)],
      ["unknown effect kind", (a) => (a.executors[0].cues[0].effects[0].kind = "laser")],
      ["unknown pattern", (a) => (a.executors[0].cues[0].matrix.pattern = "bogus")],
      ["missing field", (a) => delete a.aim.fixtures[0].window],
      ["short window", (a) => (a.aim.fixtures[0].window = [0, 0, 0])],
      ["point id past u16", (a) => (a.aim.points[0].id = 65536)],
      ["universe out of range", (a) => (a.fixtures[3].universe = 65)],
      ["address past 512", (a) => (a.fixtures[3].address = 513)],
    ];
    expect(setShowRefusal(good() as never)).toBeNull();
    for (const [name, mutate] of cases) {
      const args = good();
      mutate(args);
      expect(setShowRefusal(args as never), name).not.toBeNull();
    }
  });
});
