// The screen store: initial fields, the dialog switch, the left view's storage, the question and toast.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

function memoryStorage(initial: Record<string, string> = {}, failWrites = false) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (k: string) => items.get(k) ?? null,
    setItem: (k: string, v: string) => {
      if (failWrites) throw new Error("QuotaExceededError");
      items.set(k, v);
    },
  };
}

async function freshStore() {
  vi.resetModules();
  return import("./uiStore");
}

beforeEach(() => {
  vi.unstubAllGlobals();
});
afterEach(() => {
  vi.unstubAllGlobals();
});

describe("uiStore", () => {
  it("starts with the documented fields", async () => {
    const { useUiStore } = await freshStore();
    const s = useUiStore.getState();
    expect(s).toMatchObject({
      mode: "prog",
      panelTab: "programmer",
      master: 1,
      blackout: false,
      bpm: 120,
      taps: [],
      artnetOpen: false,
      tubesOpen: false,
      addOpen: false,
      patchOpen: false,
      recordOpen: false,
      scenesOpen: false,
      calibOpen: false,
      planOpen: false,
      autoOpen: false,
      tubes: null,
      status: null,
      toast: null,
      info: null,
      confirm: null,
      view: { pools: true, side: true, execs: true },
      posMode: "same",
      leftView: "sky",
      scEdit: false,
      scSel: null,
      showDialog: null,
      masters: { speed: 1, size: 1, phase: 0, fade: 0 },
      mainExec: 1,
      execSel: [1],
      frozen: false,
    });
    expect(s.executors).toHaveLength(10);
    expect(s.executors[9]).toEqual({ id: 10, name: "", level: 0, flash: false });
  });

  it.each([
    [{ "tembrin-left": "leds" }, "leds"],
    [{ "tembrin-left": "3d" }, "3d"],
    [{ "tembrin-left": "plan" }, "sky"],
    [{}, "sky"],
  ])("reads the left view %j as %s", async (stored, view) => {
    vi.stubGlobal("localStorage", memoryStorage(stored));
    const { useUiStore } = await freshStore();
    expect(useUiStore.getState().leftView).toBe(view);
  });

  it("falls back to the sky view when storage cannot be read, and survives a refused write", async () => {
    vi.stubGlobal("localStorage", {
      getItem: () => {
        throw new Error("SecurityError");
      },
    });
    let store = await freshStore();
    expect(store.useUiStore.getState().leftView).toBe("sky");
    const storage = memoryStorage({}, true);
    vi.stubGlobal("localStorage", storage);
    store = await freshStore();
    store.useUiStore.getState().setLeftView("3d");
    expect(store.useUiStore.getState().leftView).toBe("3d");
    const ok = memoryStorage();
    vi.stubGlobal("localStorage", ok);
    store.useUiStore.getState().setLeftView("leds");
    expect(ok.items.get("tembrin-left")).toBe("leds");
  });

  it("open shows one large dialog and closes the eight others", async () => {
    const { useUiStore, isDialogOpen } = await freshStore();
    const s = useUiStore.getState();
    expect(isDialogOpen()).toBe(false);
    s.setTubesOpen(true);
    s.setPlanOpen(true);
    s.open("artnet");
    const flags = useUiStore.getState();
    expect([flags.artnetOpen, flags.tubesOpen, flags.planOpen]).toEqual([true, false, false]);
    expect(isDialogOpen()).toBe(true);
    s.setArtnetOpen(false);
    expect(isDialogOpen()).toBe(false);
    for (const open of [() => s.setShowDialog("backups"), () => s.setInfo("about")]) {
      open();
      expect(isDialogOpen()).toBe(true);
      s.setShowDialog(null);
      s.setInfo(null);
    }
    s.ask({ text: "Sûr ?", ok: "Oui", action: () => {} });
    expect(isDialogOpen()).toBe(true);
    s.closeConfirm();
    expect(isDialogOpen()).toBe(false);
  });

  it("setScEdit clears the chosen element; toggleView flips one area", async () => {
    const { useUiStore } = await freshStore();
    const s = useUiStore.getState();
    s.setScSel("exec:3");
    s.setScEdit(true);
    expect(useUiStore.getState()).toMatchObject({ scEdit: true, scSel: null });
    s.toggleView("side");
    s.toggleView("execs");
    s.toggleView("execs");
    expect(useUiStore.getState().view).toEqual({ pools: true, side: false, execs: true });
  });

  it("each toast gets a new id from the clock", async () => {
    const { useUiStore } = await freshStore();
    vi.spyOn(Date, "now").mockReturnValue(5000);
    useUiStore.getState().showToast("Un");
    useUiStore.getState().showToast("Deux");
    expect(useUiStore.getState().toast).toEqual({ text: "Deux", id: 5001 });
    vi.restoreAllMocks();
  });

  it("setTubes stores the configuration and passes the tube count to the show", async () => {
    const { useUiStore } = await freshStore();
    const { showStore } = await import("../show/showStore");
    const setTubeCount = vi.fn();
    showStore.setState({ setTubeCount });
    const config = { nodeId: "tubes", tubes: [{}, {}, {}] } as never;
    useUiStore.getState().setTubes(config);
    expect(useUiStore.getState().tubes).toBe(config);
    expect(setTubeCount).toHaveBeenCalledWith(3);
  });

  it("setMasters merges a change into the four masters and sends all of them", async () => {
    const { useUiStore } = await freshStore();
    const { coreBridge } = await import("../core/coreBridge");
    const sent = vi.spyOn(coreBridge, "setMasters").mockResolvedValue(null);
    useUiStore.getState().setMasters({ fade: 2.5 });
    useUiStore.getState().setMasters({ speed: Number.NaN, size: 0.5 });
    expect(useUiStore.getState().masters).toEqual({ speed: 1, size: 0.5, phase: 0, fade: 2.5 });
    expect(sent.mock.calls).toEqual([[{ speed: 1, size: 1, phase: 0, fade: 2.5 }], [{ speed: 1, size: 0.5, phase: 0, fade: 2.5 }]]);
    vi.restoreAllMocks();
  });
});

describe("tubesActive", () => {
  it("needs tubes and a status row of their node that is not off", async () => {
    const { tubesActive } = await import("../common/tubesActive");
    const tubes = { nodeId: "tubes", tubes: [{}] } as never;
    const status = (state: string) => ({ nodes: [{ id: "tubes", state }] }) as never;
    expect(tubesActive({ tubes: null, status: status("sending") })).toBe(false);
    expect(tubesActive({ tubes: { nodeId: "tubes", tubes: [] } as never, status: status("sending") })).toBe(false);
    expect(tubesActive({ tubes, status: null })).toBe(false);
    expect(tubesActive({ tubes, status: status("off") })).toBe(false);
    expect(tubesActive({ tubes, status: { nodes: [{ id: "other", state: "sending" }] } as never })).toBe(false);
    expect(tubesActive({ tubes, status: status("unconfigured") })).toBe(true);
    expect(tubesActive({ tubes, status: status("error") })).toBe(true);
  });
});
