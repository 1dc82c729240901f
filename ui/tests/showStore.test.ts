// Programmer, fixture, calibration and palette actions of the show store, and what they tell the core.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { connectShowStore } from "../src/show/core";
import { resetShowStore, showStore } from "../src/show/showStore";
import { resetSyncState } from "../src/show/sync";
import type { ShowDocument } from "../src/show/types";
import { setEffectsRefusal, setValuesRefusal } from "./support/coreRecords";
import { fakeCore } from "./support/fakeCore";
import { aimModel, aimSolve } from "../src/aim/aim";
import { calibrationOf } from "../src/aim/compileAim";
import { planOf } from "../src/plan/geometry";
import { aimPointList, homePointOf } from "../src/plan/points";
import { expandFixtures } from "../src/show/fixtures";
import { demoBar } from "./support/samples";

const state = () => showStore.getState();
let fake: ReturnType<typeof fakeCore>;

const rig = (): ShowDocument =>
  JSON.parse(
    JSON.stringify({
      version: 1,
      name: "Rig",
      profiles: [demoBar],
      fixtures: [
        { id: 1, name: "Beam", profile: "shehds-beam-350-17r", mode: "16", universe: 1, address: 1, x: 0.6, y: 2.5 / 9 },
        { id: 2, name: "Par", profile: "starway-nanokolor", mode: "5", universe: 1, address: 20, x: 0.2, y: 0.6 },
        { id: 3, name: "Barre", profile: "demo-bar", mode: "8", universe: 1, address: 30, x: 0.4, y: 0.6 },
      ],
      zones: [{ id: 1, name: "Piste", color: "#FF5A00", x: 0.5, y: 0.6, fixtures: [1, 3] }],
      calibration: { "1": { panC: 1000, tiltC: 2000, calX: 0.5, calY: 0.6 }, "1000192": { panInv: true } },
      positions: [{ name: "Pos. 1", values: { "1": { pan: 100, tilt: 200 }, "2": { pan: 1, tilt: 2 } } }],
    }),
  );

beforeEach(async () => {
  vi.useFakeTimers();
  resetShowStore();
  resetSyncState();
  fake = fakeCore();
  connectShowStore({ core: fake.core, toast: () => {} });
  fake.answers.getShow = async () => rig();
  await state().load();
  fake.calls.length = 0;
});

afterEach(() => {
  resetShowStore();
  vi.useRealTimers();
});

const lastChanges = () => fake.of("setValues").at(-1)?.args[0] as { fixture: number; attr: string; value: number | null }[];

describe("programmer values", () => {
  it("aiming drops pan and tilt, and pan or tilt drop the aim, each as a release", () => {
    state().select([1, 2]);
    state().setValue("pan", 70000.4);
    expect(lastChanges()).toEqual([{ fixture: 1, attr: "pan", value: 65535 }]);
    state().aimAt(3);
    expect(lastChanges()).toEqual([
      { fixture: 1, attr: "aim", value: 3 },
      { fixture: 1, attr: "pan", value: null },
    ]);
    state().setValues({ "1": { tilt: 12.6 }, "2": { dimmer: -5 } });
    expect(lastChanges()).toEqual([
      { fixture: 1, attr: "tilt", value: 13 },
      { fixture: 1, attr: "aim", value: null },
      { fixture: 2, attr: "dimmer", value: 0 },
    ]);
    expect(state().values).toEqual({ "1.tilt": 13, "2.dimmer": 0 });
    for (const call of fake.of("setValues")) expect(setValuesRefusal(call.args[0])).toBeNull();
  });

  it("aims every head at its home: its zone's centre, else the central point", () => {
    state().aimAtHome([1, 2]);
    expect(fake.of("setValues").map((c) => c.args[0])).toEqual([[{ fixture: 1, attr: "aim", value: 1001 }]]);
  });

  it("releases attributes and clears the selection's part of the programmer", () => {
    state().select([2, 1000194]);
    state().setValues({ "2": { red: 1, dimmer: 2 }, "1000194": { red: 3 } });
    fake.calls.length = 0;
    state().releaseAttrs(["red", "uv"]);
    expect(lastChanges()).toEqual([
      { fixture: 2, attr: "red", value: null },
      { fixture: 1000194, attr: "red", value: null },
    ]);
    state().releaseAttrs(["uv"]);
    expect(fake.of("setValues")).toHaveLength(1);
    state().toggleEffect("chase");
    state().select([2]);
    state().clearProgrammer(true);
    expect(state().values).toEqual({});
    expect(state().effects.map((e) => e.fixtures)).toEqual([[1000194]]);
    expect(fake.of("clearValues").at(-1)!.args).toEqual([[2]]);
  });
});

describe("effects", () => {
  it("toggles an effect on the selection sorted by plan x, replacing one of the same family", () => {
    state().select([1, 2]);
    expect(state().toggleEffect("pulse")).toBe("on");
    expect(state().effects).toEqual([{ kind: "pulse", fixtures: [2, 1], beats: 2, size: 0.8 }]);
    state().select([2]);
    expect(state().toggleEffect("chase")).toBe("on");
    expect(state().effects.map((e) => [e.kind, e.fixtures])).toEqual([
      ["pulse", [1]],
      ["chase", [2]],
    ]);
    expect(state().toggleEffect("chase")).toBe("off");
    state().select([1]);
    expect(state().toggleEffect("colors")).toBe("on");
    expect(state().effects.at(-1)!.colors).toEqual([12, 92, 52, 82, 32, 102].map((v) => v * 256));
    state().select([]);
    expect(state().toggleEffect("circle")).toBe("none");
    for (const call of fake.of("setEffects")) expect(setEffectsRefusal(call.args[0])).toBeNull();
  });
});

describe("fixtures", () => {
  it("removing fixtures drops their calibration, positions, zone places, programmer values and unused profiles", async () => {
    state().select([1, 1000192, 2]);
    state().setValues({ "1": { dimmer: 5 }, "1000193": { red: 9 }, "2": { dimmer: 1 } });
    state().removeFixtures([1000193, 1]);
    const show = state().show;
    expect(show.fixtures.map((f) => f.id)).toEqual([2]);
    expect(show.calibration).toEqual({});
    expect(show.positions).toEqual([{ name: "Pos. 1", values: { "2": { pan: 1, tilt: 2 } } }]);
    expect(show.zones![0]!.fixtures).toEqual([]);
    expect(show.profiles).toBeUndefined();
    expect(state().values).toEqual({ "2.dimmer": 1 });
    expect(state().selected).toEqual([2]);
    // A new fixture reusing id 3 inherits nothing.
    const [id] = state().addFixtures([{ name: "Neuf", profile: "shehds-beam-350-17r", mode: "16", universe: 2, address: 1, x: 0.5, y: 0.5 }]);
    expect(id).toBe(3);
    expect(state().show.calibration!["3"]).toBeUndefined();
  });

  it("adding fixtures of a library profile keeps a copy of it and selects the new fixtures with their parts", () => {
    state().removeFixtures([3]);
    const ids = state().addFixtures([{ name: "B2", profile: "demo-bar", mode: "8", universe: 2, address: 1, x: 0.5, y: 0.5 }], demoBar);
    expect(ids).toEqual([3]);
    expect(state().show.profiles!.map((p) => p.id)).toEqual(["demo-bar"]);
    expect(state().selected).toEqual([3, 1000192, 1000193, 1000194]);
  });

  it("stores automatic use on the owner, removing the key when everything is allowed", () => {
    state().setAutoUse([1000193], ["color", "intensity"]);
    expect(state().show.fixtures[2]!.autoUse).toEqual(["intensity", "color"]);
    state().setAutoUse([3], ["intensity", "color", "position", "beam", "effects"]);
    expect("autoUse" in state().show.fixtures[2]!).toBe(false);
  });
});

function solveTowards(id: number, point: { x: number; y: number }) {
  const show = state().show;
  const plan = planOf(show);
  const fixture = expandFixtures(show).find((f) => f.id === id)!;
  return aimSolve(aimModel(fixture, calibrationOf(show, id), plan)!, point.x * plan.w, point.y * plan.d);
}
const homeSolve = (id: number) => solveTowards(id, homePointOf(state().show, id));

describe("calibration and positions", () => {
  it("validates the centre from the programmer and the home point, and clears all but the window", () => {
    state().select([1]);
    state().setValues({ "1": { pan: 40000, tilt: 20000 } });
    expect(state().calibrateCenter([1, 2, 99])).toBe(2);
    expect(state().show.calibration!["1"]).toEqual({ panC: 40000, tiltC: 20000, calX: 0.5, calY: 0.6 });
    expect(state().show.calibration!["2"]).toEqual({ panC: 0, tiltC: 0, calX: 0.5, calY: 0.72 });
    state().setCalib([1], { window: [1, 2, 3, 4], panInv: true });
    state().setCalib([1], { panInv: undefined });
    state().clearCalib([1]);
    expect(state().show.calibration!["1"]).toEqual({ window: [1, 2, 3, 4] });
  });

  it("records what aimed heads point with, inside their window, and leaves out heads without pan and tilt", () => {
    state().setCalib([1], { window: [0, 0, 30000, 31000] });
    state().select([1, 2]);
    state().aimAt(1);
    expect(state().recordPosition(0)).toBe(true);
    const centre = aimPointList(state().show).find((p) => p.id === 1)!;
    const solved = solveTowards(1, centre);
    expect(solved.tilt).toBeLessThan(30000);
    expect(state().show.positions![0]!.values).toEqual({ "1": { pan: Math.round(solved.pan), tilt: 30000 } });
  });

  it("records positions padded with empty slots and applies them to the stored fixtures", () => {
    state().select([1]);
    state().setValues({ "1": { pan: 111 } });
    expect(state().recordPosition(3)).toBe(true);
    expect(state().show.positions!.map((p) => p?.name ?? null)).toEqual(["Pos. 1", null, null, "Pos. 4"]);
    // The unset tilt is what the head rests with: aimed at its home point (its zone's centre).
    const home = homeSolve(1);
    expect(state().show.positions![3]!.values).toEqual({ "1": { pan: 111, tilt: Math.round(home.tilt) } });
    state().select([]);
    expect(state().recordPosition(0)).toBe(false);
    state().applyPosition(0);
    expect(lastChanges()).toEqual([
      { fixture: 1, attr: "pan", value: 100 },
      { fixture: 1, attr: "tilt", value: 200 },
      { fixture: 2, attr: "pan", value: 1 },
      { fixture: 2, attr: "tilt", value: 2 },
    ]);
    // A selection without pan and tilt stores nothing.
    state().select([2]);
    expect(state().recordPosition(5)).toBe(false);
  });
});

describe("colours and palette executors", () => {
  it("colours LED tubes and every fixture that can make the colour", () => {
    state().select([100001, 1, 2]);
    expect(state().applyColor("#FF0000")).toBe(3);
    expect(state().values).toMatchObject({ "100001.red": 65535, "100001.mix": 65535, "1.color": 3072, "2.red": 65535, "2.white": 0 });
  });

  it("builds one scene per colour into the first executor without cues, never past executor 255", () => {
    state().select([2]);
    state().setValues({ "2": { dimmer: 65535, red: 4 } });
    const items = [{ name: "Rouge", colour: "#FF0000" }, { name: "Bleu", colour: "#0028FF" }];
    expect(state().buildExecutor({ kind: "color", items, title: "Couleurs", group: "par" })).toEqual({ exec: 1, count: 2 });
    const show = state().show;
    expect(show.executors).toEqual([{ id: 1, name: "Couleurs · par", named: true, cues: [1, 2] }]);
    expect(show.scenes![0]).toMatchObject({ name: "Rouge · par", fade: 0, values: { "2.dimmer": 65535, "2.red": 65535, "2.white": 0 } });
    const full = { ...show, execCount: 255, executors: Array.from({ length: 255 }, (_, i) => ({ id: i + 1, name: "", cues: [1] })) };
    showStore.setState({ show: full });
    expect(state().buildExecutor({ kind: "color", items, title: "Couleurs", group: "par" })).toBeNull();
    expect(state().show).toBe(full);
  });
});

describe("documents with hostile keys", () => {
  it("keep every text key an own key and pollute nothing", () => {
    const doc = JSON.parse(
      '{"version":1,"name":"x","fixtures":[{"id":1,"name":"B","profile":"__proto__","mode":"constructor","universe":1,"address":1,"x":0.5,"y":0.5}],' +
        '"calibration":{"__proto__":{"panC":1}},"scenes":[{"id":1,"name":"s","fade":0,"values":{"__proto__":5,"1.__proto__":7},"effects":[]}],' +
        '"executors":[{"id":1,"name":"","cues":[1]}],"zones":[{"id":1,"name":"z","color":"url(javascript:x)","x":0.5,"y":0.5,"fixtures":[1]}]}',
    );
    return state()
      .loadFrom(doc)
      .then(() => {
        state().setCalib([1], JSON.parse('{"__proto__": {"polluted": true}, "panInv": true}'));
        expect(Object.keys(state().show.calibration!).sort()).toEqual(["1", "__proto__"]);
        expect(Object.keys(state().show.calibration!["1"]!)).toEqual(["__proto__", "panInv"]);
        expect(({} as Record<string, unknown>).polluted).toBeUndefined();
        expect(Object.getPrototypeOf(state().show.calibration!["1"])).toBe(Object.prototype);
      });
  });
});
