// Scene and executor edits, the tiles' colours and text, the tap clock and the playback actions over a stub bridge.
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ShowDocument } from "../show/types";
import * as sc from "./scenes";

const bridge = vi.hoisted(() => {
  const calls: { cmd: string; args: unknown[] }[] = [];
  const replies: Record<string, (...args: unknown[]) => Promise<unknown>> = {};
  const handler = {
    get: (_: unknown, cmd: string) =>
      (...args: unknown[]) => {
        calls.push({ cmd, args });
        return replies[cmd]?.(...args) ?? Promise.resolve(null);
      },
  };
  return { calls, replies, proxy: new Proxy({}, handler) };
});
vi.mock("../core/coreBridge", () => ({ coreBridge: bridge.proxy }));

const { useUiStore, initialUiFields } = await import("../stores/uiStore");

const programmer = { values: { "1.dimmer": 65535 }, effects: [{ kind: "circle", fixtures: [1], beats: 4, size: 0.5 }], matrix: null };

function show(extra: Partial<ShowDocument> = {}): ShowDocument {
  return { version: 1, name: "Salle", fixtures: [], ...extra };
}

describe("scene edits", () => {
  it("records new scenes with the next id and a default name for a blank one", () => {
    const a = sc.recordScene(show(), programmer, { name: "  ", fade: 2, exec: 3, replace: null });
    expect(a.id).toBe(1);
    expect(a.show.scenes).toEqual([{ id: 1, name: "Scène 1", fade: 2, values: { "1.dimmer": 65535 }, effects: programmer.effects }]);
    expect(a.show.executors).toEqual([{ id: 3, name: "", cues: [1] }]);
    // The effects are copied, not shared with the programmer.
    expect(a.show.scenes![0]!.effects[0]).not.toBe(programmer.effects[0]);
    const b = sc.recordScene(a.show, programmer, { name: "", fade: 0, exec: null, replace: null });
    expect(b.show.scenes!.map((s) => [s.id, s.name])).toEqual([
      [1, "Scène 1"],
      [2, "Scène 2"],
    ]);
  });

  it("replacing keeps the id, position, executors and extra keys, and drops a look the programmer lacks", () => {
    const doc = show({
      scenes: [
        { id: 4, name: "A", fade: 1, values: {}, effects: [], swatch: "#ff0000", auto: true, zone: 2, matrix: { pattern: "x" } as never },
        { id: 9, name: "B", fade: 1, values: {}, effects: [] },
      ],
      executors: [{ id: 1, name: "", cues: [4, 9] }],
    });
    const r = sc.recordScene(doc, programmer, { name: "A2", fade: 3, exec: 5, replace: 4 });
    expect(r.id).toBe(4);
    expect(r.show.scenes![0]).toEqual({ id: 4, name: "A2", fade: 3, values: programmer.values, effects: programmer.effects, swatch: "#ff0000", auto: true, zone: 2 });
    expect(r.show.scenes![1]!.id).toBe(9);
    expect(r.show.executors!.map((e) => [e.id, e.cues])).toEqual([
      [1, [4, 9]],
      [5, [4]],
    ]);
  });

  it("deleting a scene takes it off every executor; a scene dropped twice stays once after one removal", () => {
    let doc = show({ scenes: [{ id: 1, name: "A", fade: 0, values: {}, effects: [] }, { id: 2, name: "B", fade: 0, values: {}, effects: [] }] });
    doc = sc.addToExec(doc, 2, 1).show;
    doc = sc.addToExec(doc, 2, 2).show;
    const again = sc.addToExec(doc, 2, 1);
    expect(again.index).toBe(2);
    doc = sc.removeFromExec(again.show, 2, 0);
    expect(sc.cuesOf(sc.executorOf(doc, 2))).toEqual([2, 1]);
    doc = sc.deleteScene(doc, 1);
    expect(sc.cuesOf(sc.executorOf(doc, 2))).toEqual([2]);
    expect(sc.sceneName(doc, 1)).toBe("scène supprimée");
  });

  it("swaps records and raises the cell count; a self swap changes nothing", () => {
    const doc = show({ executors: [{ id: 2, name: "deux", cues: [1] }, { id: 5, name: "cinq", cues: [], priority: 1 }] });
    const swapped = sc.swapExecutors(doc, 2, 14);
    expect(swapped.executors).toEqual([{ id: 5, name: "cinq", cues: [], priority: 1 }, { id: 14, name: "deux", cues: [1] }]);
    expect(swapped.execCount).toBe(14);
    expect(sc.swapExecutors(doc, 2, 2)).toBe(doc);
  });

  it("removes the last cell only when more than one is left and it holds nothing", () => {
    expect(sc.removeLastExecutor(show({ execCount: 1 })).done).toBe(false);
    expect(sc.removeLastExecutor(show({ execCount: 3, executors: [{ id: 3, name: "", cues: [1] }] })).done).toBe(false);
    const r = sc.removeLastExecutor(show({ execCount: 3, executors: [{ id: 3, name: "x", cues: [] }] }));
    expect(r).toEqual({ done: true, show: expect.objectContaining({ execCount: 2, executors: [] }) });
  });

  it("never goes past 255 cells or records", () => {
    const full = show({ execCount: 255 });
    expect(sc.addExecutor(full)).toEqual({ show: full, count: 255 });
    expect(sc.addToExec(full, 256, 1)).toEqual({ show: full, index: -1 });
    expect(sc.swapExecutors(full, 3, 256)).toBe(full);
    expect(sc.recordScene(full, programmer, { name: "", fade: 0, exec: 300, replace: null }).show.executors).toBeUndefined();
  });

  it("renames unchanged and marks a typed name", () => {
    expect(sc.renameExecutor(show(), 2, " Face ").executors).toEqual([{ id: 2, name: " Face ", named: true, cues: [] }]);
    expect(sc.renameExecutor(show(), 2, "  ").executors![0]!.named).toBe(false);
  });
});

describe("texts and colours", () => {
  it.each([
    [0, "direct"],
    [0.5, "0,5 s"],
    [12, "12 s"],
    [1.25, "1,25 s"],
  ])("fadeText(%s) is %s", (fade, text) => expect(sc.fadeText(fade)).toBe(text));

  it("offers the presets plus an odd current fade, sorted", () => {
    expect(sc.fadeChoices(2)).toEqual([0, 0.5, 1, 2, 3, 5, 8, 12]);
    expect(sc.fadeChoices(4)).toEqual([0, 0.5, 1, 2, 3, 4, 5, 8, 12]);
  });

  it("takes colours from look and tubes, the dimmer from real fixtures only, and a swatch alone", () => {
    const scene = {
      id: 1,
      name: "A",
      fade: 0,
      values: { "1.dimmer": 32768, "100000.dimmer": 65535, "100000.mix": 65535, "100000.red": 65535 },
      effects: [],
      matrix: { colors: [[255, 0, 16], [0, 0, 255]] } as never,
    };
    expect(sc.sceneColours(scene, show())).toEqual({ colours: ["#ff0010", "#0000ff", "#ff0000"], dimmer: 32768 / 65535 });
    expect(sc.sceneColours({ ...scene, swatch: "#123456" }, show()).colours).toEqual(["#123456"]);
    expect(sc.sceneColours({ ...scene, values: {}, matrix: undefined }, show())).toEqual({ colours: [], dimmer: -1 });
  });
});

describe("tap tempo", () => {
  it.each([
    ["two taps 500 ms apart", [0, 500], 120],
    ["taps faster than 200 ms", [0, 100, 200], 300],
    ["a pause over 2 s restarts the count", [0, 500, 3000, 3400], 150],
  ])("%s", (_, times, bpm) => {
    let taps: number[] = [];
    let last: number | null = null;
    for (const t of times) ({ taps, bpm: last } = sc.tapTempo(taps, t));
    expect(last).toBe(bpm);
  });

  it("keeps six taps and needs two", () => {
    expect(sc.tapTempo([], 10)).toEqual({ taps: [10], bpm: null });
    expect(sc.tapTempo([0, 1000], 3500)).toEqual({ taps: [3500], bpm: null });
    expect(sc.tapTempo([0, 500, 1000, 1500, 2000, 2500], 3000).taps).toEqual([500, 1000, 1500, 2000, 2500, 3000]);
  });
});

describe("playback actions", () => {
  beforeEach(() => {
    bridge.calls.length = 0;
    for (const k of Object.keys(bridge.replies)) delete bridge.replies[k];
    useUiStore.setState(initialUiFields());
  });
  const flush = () => new Promise((r) => setTimeout(r, 0));

  it.each([
    [true, 1],
    [false, 0],
  ])("a GO answered %s leaves the fader at %s", async (reply, level) => {
    bridge.replies.execGo = async () => reply;
    useUiStore.setState({ execSel: [2, 12] });
    useUiStore.getState().execGo();
    await flush();
    expect(bridge.calls.map((c) => [c.cmd, ...c.args])).toEqual([
      ["execGo", 2],
      ["execGo", 12],
    ]);
    const rows = useUiStore.getState().executors;
    expect([rows[1]!.level, rows[11]?.level ?? 0]).toEqual([level, level]);
  });

  it("fires the cue only once exec_cue answered, and patches the status at once", async () => {
    let answer: (v: unknown) => void = () => {};
    bridge.replies.execCue = () => new Promise((r) => (answer = r));
    bridge.replies.execGo = async () => true;
    useUiStore.setState({ status: { executors: [{ id: 3, current: null, next: 0, progress: 1, active: false, level: 0, out: 0 }] } as never });
    useUiStore.getState().execFire(3, 2);
    expect(useUiStore.getState().status!.executors[0]!.next).toBe(2);
    await flush();
    expect(bridge.calls.map((c) => c.cmd)).toEqual(["execCue"]);
    answer(null);
    await flush();
    expect(bridge.calls.map((c) => c.cmd)).toEqual(["execCue", "execGo"]);
    expect(useUiStore.getState().executors[2]!.level).toBe(1);
  });

  it("a refused blackout goes back and says why; a refused fader is kept", async () => {
    bridge.replies.setBlackout = async () => {
      throw "moteur absent";
    };
    bridge.replies.execLevel = async () => {
      throw "non";
    };
    useUiStore.getState().toggleBlackout();
    expect(useUiStore.getState().blackout).toBe(true);
    useUiStore.getState().setExecLevel(4, 0.7);
    await flush();
    expect(useUiStore.getState().blackout).toBe(false);
    expect(useUiStore.getState().toast?.text).toBe("Commande refusée par le moteur : moteur absent");
    expect(useUiStore.getState().executors[3]!.level).toBe(0.7);
  });

  it("swaps rows, choice and status rows, and resets to ten cells", () => {
    useUiStore.setState({
      execSel: [1, 3],
      mainExec: 3,
      status: { executors: [{ id: 1, current: 0, next: 1, progress: 1, active: true, level: 1, out: 1 }, { id: 3, current: null, next: 0, progress: 1, active: false, level: 0, out: 0 }] } as never,
    });
    useUiStore.getState().setExecLevel(1, 0.5);
    useUiStore.getState().swapExecs(1, 3);
    const s = useUiStore.getState();
    expect([s.executors[0]!.level, s.executors[2]!.level]).toEqual([0, 0.5]);
    expect([s.execSel, s.mainExec]).toEqual([[3, 1], 1]);
    expect(s.status!.executors.map((e) => [e.id, e.active])).toEqual([
      [1, false],
      [3, true],
    ]);
    bridge.calls.length = 0;
    useUiStore.getState().resetExecutors();
    expect(bridge.calls.map((c) => [c.cmd, ...c.args])).toEqual([["execRelease", 3]]);
    expect(useUiStore.getState()).toMatchObject({ mainExec: 1, execSel: [1] });
  });

  it("tap sends the tempo from the second tap on", () => {
    useUiStore.getState().tap(1000);
    useUiStore.getState().tap(1500);
    expect(useUiStore.getState().bpm).toBe(120);
    expect(bridge.calls.map((c) => [c.cmd, ...c.args])).toEqual([["setBpm", 120]]);
  });
});
