import { describe, expect, it } from "vitest";
import type { Tube } from "../core/types";
import type { Facet } from "../look/fixtureLook";
import { defaultPlan, freshDefaultPlan } from "../plan/geometry";
import { builtInProfiles } from "../profiles/builtIn";
import type { FixtureProfile } from "../profiles/types";
import type { VenuePlan } from "../show/types";
import {
  beamAngles,
  beamAxis,
  beamLength,
  coneConstants,
  coneCount,
  coneOpacity,
  decalBasis,
  decalOpacity,
  fillRays,
  makeDecalBasis,
  makeRays,
  nextFogLevel,
  sideVectors,
  type Vec3,
} from "./beams";
import { beamFade } from "./beamConeMaterial";
import { crowdPlaces, noise01 } from "./crowd";
import { applyPreview, kDarkLed, ledPlaces } from "./leds";
import { defaultView3dSettings, kView3dKey, readView3dSettings, writeView3dSettings } from "./settings";
import { startView } from "./startView";
import { stripeTexels } from "./stripes";
import { castRay, rayTargets } from "./targets";

const v3 = (x = 0, y = 0, z = 0): Vec3 => ({ x, y, z });
const dot = (a: Vec3, b: Vec3) => a.x * b.x + a.y * b.y + a.z * b.z;
const deg = (rad: number) => (rad * 180) / Math.PI;
const profile = (kind: string, beam3d: FixtureProfile["beam3d"]) => ({ id: "p", kind, beam3d }) as unknown as FixtureProfile;

describe("cone slots", () => {
  it("counts one cone per possible ray of every built-in and small synthetic profile", () => {
    const byId = Object.fromEntries(builtInProfiles.map((p) => [p.id, coneCount(p)]));
    expect(byId).toEqual({
      "shehds-beam-350-17r": 15, // 1 + (8 + 1) + (4 + 1)
      "mini740-pixel-bee": 8, // multipoint
      "shehds-spot-30w-rgb": 1,
      "projecteur-rgbwa-uv-10": 1,
      "starway-nanokolor": 1,
    });
    const cases: [FixtureProfile, number][] = [
      [profile("laser", undefined), 17],
      [profile("laser", { rays: 4 }), 17],
      [profile("effect", { rays: 6 }), 10],
      [profile("effect", { rays: 5 }), 9],
      [profile("effect", undefined), 1],
      [profile("par", { lenses: new Array(40).fill({}) }), 25],
      [profile("wash", { prisms: { prism: 3 }, multipoint: true, lenses: [{}, {}] }), 1 + 4 + 7 + 2],
    ];
    for (const [p, n] of cases) expect(coneCount(p), JSON.stringify(p)).toBe(n);
  });
});

describe("beam axes", () => {
  const axis = (kind: string, face: number, hanging: boolean, aimed?: { theta: number; alpha: number }, dir?: [number, number]) =>
    beamAxis(beamAngles(kind, face, hanging, aimed, dir, { theta: 0, alpha: 0 }), v3());
  const s25 = Math.sin((25 * Math.PI) / 180);
  const c25 = Math.cos((25 * Math.PI) / 180);
  it.each([
    ["hanging par points straight down", axis("par", 0, true), [0, -1, 0]],
    ["standing par points straight up", axis("par", 90, false), [0, 1, 0]],
    ["hanging strobe leans 25° towards its face", axis("strobe", 0, true), [0, -c25, s25]],
    ["hanging laser facing right", axis("laser", 90, true), [s25, -c25, 0]],
    ["standing blinder facing back leans 30°", axis("blinder", 180, false), [0, Math.cos(Math.PI / 6), -0.5]],
    ["the aiming model wins over the defaults", axis("laser", 0, true, { theta: -90, alpha: 90 }), [-1, 0, 0]],
    ["laser dir turns θ and tilts α down when hanging", axis("laser", 0, true, undefined, [90, 65]), [1, 0, 0]],
    ["and up when standing", axis("laser", 0, false, undefined, [0, 60]), [0, 0, 1]],
  ] as const)("%s", (_, got, want) => {
    expect([got.x, got.y, got.z].map((v) => Math.round(v * 1e6) / 1e6 + 0)).toEqual(want.map((v) => Math.round(v * 1e6) / 1e6 + 0));
  });
});

describe("split rays", () => {
  const a = beamAxis({ theta: 30, alpha: 40 }, v3());
  const v = v3();
  const w = v3();
  sideVectors(a, v, w);
  it("has side vectors square to the axis, and (1, 0, 0) for a vertical beam", () => {
    expect([dot(a, v), dot(a, w), dot(v, w), v.y]).toEqual([expect.closeTo(0), expect.closeTo(0), expect.closeTo(0), 0]);
    const down = v3(0, -1, 0);
    const v2 = v3();
    sideVectors(down, v2, v3());
    expect(v2).toEqual({ x: 1, y: 0, z: 0 });
  });

  it("gives one full ray without facets, else every beam at its spread with weight 1/√N and a central ray", () => {
    const rays = makeRays();
    expect(fillRays(a, v, w, [], rays)).toBe(1);
    expect(rays[0]!.weight).toBe(1);
    expect(dot(rays[0]!.dir, a)).toBeCloseTo(1);

    const fan: Facet[] = [
      { count: 8, spread: 4, rot: 0.3, center: false },
      { count: 4, spread: 7, rot: 0.7, center: true },
    ];
    expect(fillRays(a, v, w, fan, rays)).toBe(13);
    for (let i = 0; i < 12; i += 1) {
      expect(rays[i]!.weight).toBeCloseTo(1 / Math.sqrt(12));
      expect(deg(Math.acos(Math.min(1, dot(rays[i]!.dir, a))))).toBeCloseTo(i < 8 ? 4 : 7, 6);
    }
    // The first beam of a facet sits at its rot from v towards w.
    const r0 = rays[0]!.dir;
    expect(Math.atan2(dot(r0, w), dot(r0, v))).toBeCloseTo(0.3);
    expect(rays[12]!.weight).toBe(0.8);
    expect(dot(rays[12]!.dir, a)).toBeCloseTo(1);
  });

  it("stops at 31 beams plus the central one", () => {
    expect(fillRays(a, v, w, [{ count: 50, spread: 10, rot: 0, center: true }], makeRays())).toBe(32);
    expect(fillRays(a, v, w, [{ count: 50, spread: 10, rot: 0, center: false }], makeRays())).toBe(31);
  });
});

describe("cone size and opacity", () => {
  it("limits the brightness factor to 0.35..4 and ends open beams at 30 m", () => {
    const c = { g: 0, b: 0 };
    expect(coneConstants(2.5, c)).toEqual({ g: expect.closeTo(Math.tan((1.25 * Math.PI) / 180), 9), b: 4 });
    expect(coneConstants(28, c).b).toBeCloseTo(0.5);
    expect(coneConstants(60, c).b).toBe(0.35);
    expect([beamLength(undefined), beamLength(0.01), beamLength(7.5)]).toEqual([30, 0.05, 7.5]);
  });

  it("fades beams in thin haze and brightens lasers", () => {
    expect(coneOpacity(1, 1, 1, 0, false)).toBeCloseTo(0.05);
    expect(coneOpacity(1, 1, 1, 1, false)).toBeCloseTo(0.27);
    expect(coneOpacity(0.5, 0.5, 2, 1, true)).toBeCloseTo(0.2 * 0.5 * 0.5 * 2 * 1.35 * 2.2);
    expect([decalOpacity(1, 1, 4), decalOpacity(0.5, 1, 1)]).toEqual([1, 0.375]);
  });

  it("fades the beam along its length, strongly in thin haze and little in thick haze", () => {
    expect([beamFade(0, 0), beamFade(0, 1)]).toEqual([1, 1]);
    const end = (haze: number) => beamFade(0.9, haze);
    expect(end(0)).toBeLessThan(0.15);
    expect(end(1)).toBeGreaterThan(0.6);
    // The default haze fades as much as either reading of the formula agrees on.
    expect(beamFade(0.5, 0.5)).toBeCloseTo(1 + (Math.pow(0.5, 1.6) - 1) * 0.65);
  });

  it("moves the fog level 4 % of the way towards 0.9 of the strongest output, reaching most of it in seconds", () => {
    let level = 0;
    for (let frame = 0; frame < 60 * 3; frame += 1) level = nextFogLevel(level, 1);
    expect(level).toBeGreaterThan(0.89);
    expect(nextFogLevel(0.5, 0)).toBeCloseTo(0.48);
  });
});

describe("spot decals", () => {
  const up = v3(0, 1, 0);
  const side = v3(1, 0, 0);
  it.each([
    ["straight down", v3(0, -1, 0), 1],
    ["60° from the normal", v3(Math.sin(Math.PI / 3), -Math.cos(Math.PI / 3), 0), 2],
    ["grazing", v3(Math.cos(0.01), -Math.sin(0.01), 0), 4],
  ] as const)("stretches along the slope: %s", (_, ray, stretch) => {
    const basis = decalBasis(ray, up, side, 0, 0.5, makeDecalBasis());
    expect(basis.sd).toBeCloseTo(0.5 * stretch);
    expect(basis.se).toBe(0.5);
    expect([dot(basis.d, up), dot(basis.e, up), dot(basis.d, basis.e)]).toEqual([expect.closeTo(0), expect.closeTo(0), expect.closeTo(0)]);
    expect(basis.d.x).toBeCloseTo(1);
  });

  it("turns both axes by the gobo angle about the normal", () => {
    const basis = decalBasis(v3(0, -1, 0), up, side, Math.PI / 2, 1, makeDecalBasis());
    expect([basis.d.x, basis.d.z, basis.e.x, basis.e.z].map((x) => Math.round(x * 1e9) / 1e9 + 0)).toEqual([0, -1, -1, 0]);
  });
});

describe("crowd", () => {
  it("noise01 is the sine hash", () => {
    for (const n of [0, 1, 17, 1234]) {
      const s = Math.sin(127.1 * n + 311.7) * 43758.5453;
      expect(noise01(n)).toBe(s - Math.floor(s));
    }
  });

  it("fills the default floor's grid x outer, y inner, and puts the DJ on the stage behind the booth", () => {
    const figures = crowdPlaces(defaultPlan);
    // Floor 8 × 4.5 at (7.5, 6.5): 7 columns of 4 spots.
    const kept = Array.from({ length: 28 }, (_, n) => n).filter((n) => noise01(n) >= 0.3);
    expect(figures).toHaveLength(kept.length + 1);
    kept.forEach((n, k) => {
      const f = figures[k]!;
      const gx = 7.5 - 4 + 0.45 + Math.floor(n / 4) * 1.05 + (noise01(n + 9) - 0.5) * 0.4;
      const gz = 6.5 - 2.25 + 0.45 + (n % 4) * 1.05 + (noise01(n + 17) - 0.5) * 0.4;
      expect([f.x, f.z, f.y, f.scale]).toEqual([expect.closeTo(gx, 9), expect.closeTo(gz, 9), 0, expect.closeTo(0.92 + 0.16 * noise01(n + 3), 9)]);
    });
    expect(figures.at(-1)).toEqual({ x: 7.5, y: 0.8, z: expect.closeTo(3 - 0.4 - 0.35, 9), scale: 1, turn: -0 });
    expect(crowdPlaces(defaultPlan)).toEqual(figures);
  });

  it("places at most 90 figures, counts on over later floors, and adds DJs past the limit", () => {
    const plan: VenuePlan = {
      w: 40,
      d: 40,
      items: [
        { id: 1, kind: "floor", name: "A", x: 20, y: 20, w: 30, d: 30, h: 0, rot: 0 },
        { id: 2, kind: "floor", name: "B", x: 5, y: 5, w: 4, d: 4, h: 0, rot: 0 },
        { id: 3, kind: "booth", name: "R", x: 30, y: 5, w: 2, d: 1, h: 1.2, rot: 0 },
      ],
    };
    const figures = crowdPlaces(plan);
    expect(figures).toHaveLength(91);
    expect(figures.at(-1)!.y).toBe(0);
    const small = crowdPlaces({ ...plan, items: [plan.items[1]!] });
    // Floor B alone numbers its spots from 0, so its figures differ from those it gets after floor A.
    expect(small[0]).not.toEqual(crowdPlaces({ ...plan, items: [{ ...plan.items[0]!, w: 1.5, d: 1.5 }, plan.items[1]!] })[1]);
  });
});

describe("start view", () => {
  it("faces the first stage from 4 m in front of the first floor", () => {
    expect(startView(defaultPlan, {})).toEqual({ target: { x: 7.5, y: expect.closeTo(1.7, 9), z: 2 }, position: { x: 7.5, y: 4.2, z: 6.5 + 2.25 + 4 } });
    const turned = freshDefaultPlan();
    turned.items[0] = { ...turned.items[0]!, rot: 90 };
    const p = startView(turned, {}).position;
    expect([p.x, p.z]).toEqual([expect.closeTo(7.5 - 6.25, 9), expect.closeTo(6.5, 9)]);
  });

  it("without a floor stands 3.5 m beyond the first aim point, or towards +z when it is at the target", () => {
    const plan: VenuePlan = { w: 15, d: 9, items: [defaultPlan.items[1]!] };
    expect(startView(plan, {}).position).toEqual({ x: 7.5, y: 2.8, z: expect.closeTo(0.72 * 9 + 3.5, 9) });
    const show = { points: [{ id: 1, name: "A", x: 0.5, y: 2 / 9 }] };
    expect(startView(plan, show).position).toEqual({ x: 7.5, y: 2.8, z: expect.closeTo(5.5, 9) });
    expect(startView({ w: 10, d: 8, items: [] }, { points: [{ id: 1, name: "A", x: 0, y: 0.5 }] })).toEqual({
      target: { x: 5, y: 1.5, z: 0.5 },
      position: { x: expect.closeTo(-3.5 * (5 / Math.hypot(5, 3.5)), 9), y: 2.8, z: expect.closeTo(4 + 3.5 * (3.5 / Math.hypot(5, 3.5)), 9) },
    });
  });
});

describe("LED tubes in the room", () => {
  const tube = (zone: Tube["zone"], pos: number, led: number, dir: Tube["dir"] = "up"): Tube => ({ name: "T", zone, pos, led, dir, universe: 0, address: 1 });
  const at = (leds: Float32Array, i: number) => Array.from(leds.slice(i * 3, i * 3 + 3)).map((x) => Math.round(x * 1e4) / 1e4);

  it("stands matrix tubes at the back of the first stage and lays the others in front of it", () => {
    // Default stage: 10 × 3 × 0.8 at (7.5, 2); span 9.
    const { leds, tubes } = ledPlaces([tube("matrix", 1, 3), tube("matrix", 2, 3, "down"), tube("apart", 2, 4)], defaultPlan);
    expect([at(leds, 0), at(leds, 2)]).toEqual([[5.25, 0.955, 0.85], [5.25, 0.975, 0.85]]);
    expect([at(leds, 3), at(leds, 5)]).toEqual([[9.75, 0.975, 0.85], [9.75, 0.955, 0.85]]);
    // Apart tube 2 of 2: section 4.5 from 7.5, the tube 0.92 of it from 0.04 in.
    const start = 7.5 + 0.18;
    expect([at(leds, 6), at(leds, 9)]).toEqual([
      [Math.round((start + (0.5 / 4) * 4.14) * 1e4) / 1e4, 0.08, 3.75],
      [Math.round((start + (3.5 / 4) * 4.14) * 1e4) / 1e4, 0.08, 3.75],
    ]);
    expect(tubes.map((t) => [t.upright, Math.round(t.length * 1e4) / 1e4])).toEqual([[true, 0.03], [true, 0.03], [false, 4.14]]);
    expect(tubes[0]!.y).toBeCloseTo(0.95 + 0.015);
  });

  it("follows a turned stage, and without a stage stands around the middle of the room", () => {
    const plan = freshDefaultPlan();
    plan.items[1] = { ...plan.items[1]!, rot: 90 };
    const lying = ledPlaces([tube("apart", 1, 2)], plan).tubes[0]!;
    expect([lying.ax, lying.az]).toEqual([expect.closeTo(0, 9), expect.closeTo(1, 9)]);
    const { leds } = ledPlaces([tube("matrix", 1, 1)], { w: 20, d: 10, items: [] });
    expect(at(leds, 0)).toEqual([10 - 5 + 5, 0.305, 0.6]);
  });

  it("takes the preview's colours, dark grey for black, and ignores a short answer", () => {
    const rgb = new Float32Array(6).fill(0.5);
    expect(applyPreview(new Uint8Array([255, 0, 51]), 2, rgb)).toBe(false);
    expect(Array.from(rgb)).toEqual([0.5, 0.5, 0.5, 0.5, 0.5, 0.5]);
    expect(applyPreview(new Uint8Array([255, 0, 51, 0, 0, 0]), 2, rgb)).toBe(true);
    expect(Array.from(rgb)).toEqual([1, 0, 0.2, ...kDarkLed].map((x) => Math.fround(x)));
  });
});

describe("gobo stripes", () => {
  const image = (size: number, white: (x: number, y: number) => boolean) => {
    const data = new Uint8ClampedArray(size * size * 4);
    for (let y = 0; y < size; y += 1) for (let x = 0; x < size; x += 1) data[(y * size + x) * 4] = white(x, y) ? 255 : 0;
    return data;
  };
  it("reads the mean along the radius per angle, at least 0.4 of the brightest, dimmed for dark gobos", () => {
    const half = stripeTexels(image(16, (x) => x >= 8), 16);
    expect(half).toHaveLength(256);
    expect([half[0], half[32], half[128], half[160]]).toEqual([255, 255, 102, 102]);
    // A dot off-axis: its angle peaks at 255, the rest sits at the 0.4 floor.
    const dot = stripeTexels(image(16, (x, y) => x >= 12 && y >= 6 && y <= 9), 16);
    expect(Math.max(...dot)).toBe(Math.round(255 * Math.min(1, 0.6 + 0.4)));
    expect(dot[128]).toBe(Math.round(255 * 0.4));
    expect(stripeTexels(image(8, () => false), 8)[0]).toBe(Math.round(255 * 0.4 * 0.601));
  });
});

describe("settings", () => {
  const store = (text: string | null) => ({ getItem: () => text, setItem: () => {} });
  it.each([
    ["nothing stored", store(null), defaultView3dSettings],
    ["not JSON", store("{haze"), defaultView3dSettings],
    ["stored values", store('{"haze":0.2,"people":false}'), { haze: 0.2, people: false }],
    ["wrong kinds", store('{"haze":"0.2","people":0}'), { haze: 0.5, people: true }],
    ["not an object", store("3"), defaultView3dSettings],
    [
      "unreadable storage",
      {
        getItem: () => {
          throw new Error("denied");
        },
        setItem: () => {},
      },
      defaultView3dSettings,
    ],
  ] as const)("reads %s", (_, storage, want) => {
    expect(readView3dSettings(storage)).toEqual(want);
  });

  it("writes the whole object and ignores a failed write", () => {
    const written: [string, string][] = [];
    writeView3dSettings({ haze: 0.3, people: false }, { getItem: () => null, setItem: (k, v) => void written.push([k, v]) });
    expect(written).toEqual([[kView3dKey, '{"haze":0.3,"people":false}']]);
    const full = {
      getItem: () => null,
      setItem: () => {
        throw new Error("quota");
      },
    };
    expect(() => writeView3dSettings({ haze: 1, people: true }, full)).not.toThrow();
  });
});

describe("ray targets", () => {
  const targets = rayTargets(defaultPlan);
  const hit = { distance: 0, nx: 0, ny: 0, nz: 0 };
  it("stops a beam on the stage deck, the dance floor, the booth's side or the room floor, else nowhere", () => {
    // Stage 10 × 3 × 0.8 at (7.5, 2); booth 2 × 0.8 standing on it up to 1.9 at (7.5, 3).
    const cases: [string, [number, number, number, number, number, number], [number, number, number, number] | null][] = [
      ["stage deck", [5, 3.5, 2, 0, -1, 0], [2.7, 0, 1, 0]],
      ["dance floor", [7.5, 3.5, 6.5, 0, -1, 0], [3.496, 0, 1, 0]],
      ["room floor", [1, 3.5, 8.5, 0, -1, 0], [3.5, 0, 1, 0]],
      ["booth front", [7.5, 1.5, 8, 0, 0, -1], [8 - 3.4, 0, 0, 1]],
      ["upwards", [5, 3.5, 2, 0, 1, 0], null],
      ["beyond reach", [5, 50, 2, 0, -1, 0], null],
    ];
    for (const [name, [ox, oy, oz, dx, dy, dz], want] of cases) {
      const got = castRay(targets, ox, oy, oz, dx, dy, dz, 40, hit);
      expect(got ? [hit.distance, hit.nx, hit.ny, hit.nz].map((v) => Math.round(v * 1e6) / 1e6 + 0) : null, name).toEqual(want);
    }
  });

  it("turns boxes with their item", () => {
    const plan: VenuePlan = { w: 10, d: 10, items: [{ id: 1, kind: "stage", name: "S", x: 5, y: 5, w: 4, d: 1, h: 1, rot: 90 }] };
    const turned = rayTargets(plan);
    // Turned by 90°, the stage runs along z: 4 m deep, 1 m wide.
    expect(castRay(turned, 5, 3, 6.8, 0, -1, 0, 40, hit)).toBe(true);
    expect(hit.distance).toBeCloseTo(2);
    expect(castRay(turned, 6, 0.5, 5, -1, 0, 0, 40, hit)).toBe(true);
    expect([hit.distance, hit.nx, hit.nz].map((v) => Math.round(v * 1e6) / 1e6 + 0)).toEqual([0.5, 1, 0]);
  });
});
