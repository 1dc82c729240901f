// Keeping the core in step with the document: loading, the 250 ms debounce, flush, refusals.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { connectShowStore } from "../src/show/core";
import { kNotAShow } from "../src/show/document";
import { resetShowStore, showStore } from "../src/show/showStore";
import { resetSyncState } from "../src/show/sync";
import { fakeCore } from "./support/fakeCore";

const state = () => showStore.getState();
const doc = (extra: Record<string, unknown> = {}) => ({
  version: 1,
  name: "Salle",
  fixtures: [{ id: 1, name: "Par", profile: "starway-nanokolor", mode: "4", universe: 1, address: 1, x: 0.5, y: 0.5 }],
  ...extra,
});

let fake: ReturnType<typeof fakeCore>;
let toasts: string[];

beforeEach(() => {
  vi.useFakeTimers();
  resetShowStore();
  resetSyncState();
  fake = fakeCore();
  toasts = [];
  connectShowStore({ core: fake.core, toast: (t) => toasts.push(t) });
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  resetShowStore();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function loaded(document: unknown = doc()) {
  fake.answers.getShow = async () => document;
  await state().load();
  fake.calls.length = 0;
}

describe("the debounce", () => {
  it("turns twenty edits within 250 ms into one set_show carrying the last document", async () => {
    await loaded();
    for (let i = 0; i < 20; i += 1) {
      state().setShowInfo({ name: `Show ${i}` });
      await vi.advanceTimersByTimeAsync(12);
    }
    expect(fake.of("setShow")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(249);
    expect(fake.of("setShow")).toHaveLength(1);
    const [show, fixtures, executors, aim] = fake.of("setShow")[0]!.args as [any, any[], any[], any];
    expect(show.name).toBe("Show 19");
    expect(fixtures.map((f) => f.id)).toEqual([1]);
    expect(executors).toEqual([]);
    expect(aim.points).toEqual([{ id: 1, x: 7.5, y: 0.72 * 9 }]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(fake.of("setShow")).toHaveLength(1);
  });

  it("sends nothing before the first load", async () => {
    state().setShowInfo({ name: "Avant" });
    await vi.advanceTimersByTimeAsync(1000);
    expect(fake.of("setShow")).toHaveLength(0);
  });

  it("flush cancels the pending sync and sends the current document at once", async () => {
    await loaded();
    state().setShowInfo({ name: "À sauver" });
    expect(await state().flush()).toBe(true);
    expect(fake.of("setShow").map((c) => (c.args[0] as any).name)).toEqual(["À sauver"]);
    await vi.advanceTimersByTimeAsync(500);
    expect(fake.of("setShow")).toHaveLength(1);
    expect(fake.of("setMatrix")).toHaveLength(0);
  });

  it("follows a set_show with the programmer's look compiled for that document", async () => {
    await loaded();
    state().setMatrix({ pattern: "solid", colors: [[1, 2, 3], [4, 5, 6]], motion: "still", beats: 4, size: 0.5, dir: "right", level: 1, follow: ["all", 1] });
    fake.calls.length = 0;
    state().setShowInfo({ name: "Avec motif" });
    await vi.advanceTimersByTimeAsync(250);
    expect(fake.calls.map((c) => c.cmd)).toEqual(["setShow", "setMatrix"]);
    expect((fake.of("setMatrix")[0]!.args[0] as any).follow).toEqual([[1], [1]]);
  });

  it("resends the show when the tube count changes, with the tube fixtures first", async () => {
    await loaded();
    state().setTubeCount(2);
    state().setTubeCount(2);
    await vi.advanceTimersByTimeAsync(250);
    expect(fake.of("setShow")).toHaveLength(1);
    expect((fake.of("setShow")[0]!.args[1] as any[]).map((f) => f.id)).toEqual([100000, 100001, 1]);
  });

  it("sends aim points at each live move and the document only when the drag ends", async () => {
    await loaded();
    state().movePoint(1, 0.2, 0.3, false);
    state().movePoint(1, 0.25, 0.3, false);
    await vi.advanceTimersByTimeAsync(300);
    expect(fake.of("setPoints")).toHaveLength(2);
    expect(fake.of("setShow")).toHaveLength(0);
    state().movePoint(1, 0.3, 0.3, true);
    await vi.advanceTimersByTimeAsync(250);
    expect(fake.of("setPoints").at(-1)!.args[0]).toEqual([{ id: 1, x: 4.5, y: 0.3 * 9 }]);
    expect(fake.of("setShow")).toHaveLength(1);
  });
});

describe("loading", () => {
  it("migrates the core's document, stores it and sends it at once", async () => {
    fake.answers.getShow = async () => doc();
    await state().load();
    expect(state().loaded).toBe(true);
    expect(state().show.plan?.w).toBe(15);
    expect(fake.calls.map((c) => c.cmd)).toEqual(["getShow", "setShow"]);
  });

  it("takes a null or invalid answer as the empty show", async () => {
    for (const answer of [null, { version: "1", fixtures: [] }]) {
      resetShowStore();
      fake.answers.getShow = async () => answer;
      await state().load();
      expect(state().show).toMatchObject({ version: 1, name: "Nouveau show", fixtures: [] });
      expect(state().show.plan?.items).toHaveLength(4);
    }
  });

  it("after a refused get_show stays unloaded, never syncs an empty show, and retries every second", async () => {
    let answer: () => Promise<unknown> = async () => Promise.reject("Moteur indisponible");
    fake.answers.getShow = () => answer();
    await expect(state().load()).rejects.toBe("Moteur indisponible");
    expect(state().loaded).toBe(false);
    state().setShowInfo({ name: "Tapé trop tôt" });
    await vi.advanceTimersByTimeAsync(2100);
    expect(fake.of("getShow")).toHaveLength(3);
    expect(fake.of("setShow")).toHaveLength(0);
    answer = async () => doc({ name: "Enfin" });
    await vi.advanceTimersByTimeAsync(1000);
    expect(state().loaded).toBe(true);
    expect(state().show.name).toBe("Enfin");
    expect(fake.of("setShow").map((c) => (c.args[0] as any).name)).toEqual(["Enfin"]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(fake.of("getShow")).toHaveLength(4);
  });

  it("a file opened while retrying wins over the late answer", async () => {
    let release!: (v: unknown) => void;
    fake.answers.getShow = () => Promise.reject("pas encore");
    await expect(state().load()).rejects.toBe("pas encore");
    fake.answers.getShow = () => new Promise((resolve) => (release = resolve));
    await vi.advanceTimersByTimeAsync(1000);
    await state().loadFrom(doc({ name: "Fichier" }));
    release(doc({ name: "Ancien" }));
    await vi.advanceTimersByTimeAsync(3000);
    expect(state().show.name).toBe("Fichier");
  });

  it("loadFrom refuses what is not a show and leaves the store as it was", async () => {
    await loaded();
    const before = state().show;
    await expect(state().loadFrom({ version: 1, fixtures: {} })).rejects.toThrow(kNotAShow);
    expect(state().show).toBe(before);
    expect(fake.calls).toHaveLength(0);
  });

  it("loadFrom empties the programmer, cancels the pending sync and sends the new show at once", async () => {
    await loaded();
    state().select([1]);
    state().setValue("dimmer", 65535);
    state().setShowInfo({ name: "Pendant" });
    fake.calls.length = 0;
    const migrated = await state().loadFrom(doc({ name: "Ouvert", executors: [{ id: 1, name: "", cues: [{ name: "A" }] }] }));
    expect(migrated.scenes).toHaveLength(1);
    expect(state()).toMatchObject({ selected: [], values: {}, effects: [], matrix: null, editing: null });
    await vi.advanceTimersByTimeAsync(500);
    expect(fake.calls.map((c) => [c.cmd, c.args[0]])).toEqual([
      ["clearValues", null],
      ["setMatrix", null],
      ["setShow", migrated],
    ]);
  });
});

describe("a refused set_show", () => {
  it("is told to the operator once per distinct error and written to the console", async () => {
    fake.answers.setShow = async () => Promise.reject("Adresse impossible pour l'appareil 1 : univers 70, adresse 1");
    await loaded();
    state().setShowInfo({ name: "a" });
    await vi.advanceTimersByTimeAsync(250);
    fake.answers.setShow = async () => Promise.reject("No space left on device (os error 28)");
    state().setShowInfo({ name: "b" });
    await vi.advanceTimersByTimeAsync(250);
    state().setShowInfo({ name: "c" });
    await vi.advanceTimersByTimeAsync(250);
    expect(toasts).toEqual([
      "Show non transmis au moteur : Adresse impossible pour l'appareil 1 : univers 70, adresse 1",
      "Show non transmis au moteur : No space left on device (os error 28)",
    ]);
    expect(console.error).toHaveBeenCalledWith("[show]", "No space left on device (os error 28)");
    expect(await state().flush()).toBe(false);
  });
});
