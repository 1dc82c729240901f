// The preview core: its status report, executor emulation, files, templates and LED tubes.
import { describe, expect, it } from "vitest";
import { BrowserPreview, type PlanStorage } from "./browserPreview";
import { generateTubeList, kPreviewGenerator, summarizeTubes, testColour } from "./previewTubes";
import type { Generator, Tube } from "./types";

function preview(now = 5000) {
  let clock = now;
  const p = new BrowserPreview({ now: () => clock });
  return { p, advance: (ms: number) => (clock += ms) };
}

function cues(p: BrowserPreview, counts: Record<number, number>) {
  p.setShow(
    { version: 1 },
    [],
    Object.entries(counts).map(([id, n]) => ({ id: Number(id), cues: Array.from({ length: n }, () => ({})) })),
  );
}

describe("status report", () => {
  it("reads the default nodes as waiting for an address, USB as not plugged", () => {
    const { p } = preview();
    const report = p.getStatus();
    expect(Object.keys(report)).toEqual([
      "master", "blackout", "artnetBound", "artnetOk", "nodes", "usb", "tests", "tubeTest", "executors", "frozen", "file",
    ]);
    expect(report.nodes).toEqual([
      { id: "lumieres", state: "unconfigured", message: "Renseigner l'adresse IP du boîtier", fps: 0, detected: null },
      { id: "tubes", state: "unconfigured", message: "Renseigner l'adresse IP du boîtier", fps: 0, detected: null },
    ]);
    expect(report.usb).toEqual({
      state: "unconfigured", message: "Aucun boîtier DMX USB branché", port: null, kind: null, fps: 0,
    });
    expect(report).toMatchObject({ master: 1, blackout: false, artnetBound: true, artnetOk: true, tests: [], tubeTest: null });
    expect(report.executors.map((e) => e.id)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
    expect(report.file).toEqual({ path: null, fileName: null, dirty: false, savedAt: null });
  });

  it("follows the configuration: off, broadcast card, sending with the detected example node", () => {
    const { p } = preview();
    const config = p.getArtnetConfig();
    config.fps = 25;
    config.nodes[0] = { ...config.nodes[0]!, ip: " 2.0.0.10 " };
    config.nodes[1] = { ...config.nodes[1]!, mode: "broadcast", broadcast: "  " };
    config.nodes.push({ ...config.nodes[0]!, id: "x", enabled: false });
    config.nodes.push({ ...config.nodes[0]!, id: "y", mode: "broadcast", broadcast: "2.255.255.255" });
    config.usb.enabled = false;
    expect(p.setArtnetConfig(config)).toEqual([]);
    const report = p.getStatus();
    expect(report.nodes).toEqual([
      { id: "lumieres", state: "sending", message: "Envoi vers 2.0.0.10:6454", fps: 25, detected: "Node Lumières" },
      { id: "tubes", state: "unconfigured", message: "Renseigner la carte réseau", fps: 0, detected: null },
      { id: "x", state: "off", message: "Désactivé", fps: 0, detected: null },
      { id: "y", state: "sending", message: "Envoi vers 2.255.255.255:6454", fps: 25, detected: null },
    ]);
    expect(report.usb).toMatchObject({ state: "off", message: "Désactivé" });
    // The stored configuration is a copy.
    config.fps = 1;
    expect(p.getArtnetConfig().fps).toBe(25);
  });

  it("lists running tests and the flags it stores", () => {
    const { p } = preview();
    p.setTest("tubes", "rainbow");
    p.setTest("lumieres", "white");
    p.setTest("tubes", "chase");
    p.setTest("lumieres", null);
    p.setBlackout(true);
    p.setFrozen(true);
    p.setTubeTest({ type: "identify", tube: 2 });
    expect(p.getStatus()).toMatchObject({
      tests: [["tubes", "chase"]],
      blackout: true,
      frozen: true,
      tubeTest: { type: "identify", tube: 2 },
    });
  });
});

describe("executor emulation", () => {
  const row = (p: BrowserPreview, id: number) => p.getStatus().executors[id - 1];

  it("go walks the cues round and raises a stopped executor", () => {
    const { p } = preview();
    expect(p.execGo(1)).toBe(false);
    cues(p, { 1: 3 });
    expect(row(p, 1)).toEqual({ id: 1, current: null, next: 0, progress: 1, active: false, level: 0, out: 0 });
    expect(p.execGo(1)).toBe(true);
    expect(row(p, 1)).toEqual({ id: 1, current: 0, next: 1, progress: 1, active: true, level: 1, out: 1 });
    expect(p.execGo(1)).toBe(false);
    expect(p.execGo(1)).toBe(false);
    expect(row(p, 1)).toMatchObject({ current: 2, next: 0 });
    expect(p.execGo(1)).toBe(false);
    expect(row(p, 1)).toMatchObject({ current: 0, next: 1 });
  });

  it("back, goto and cue move the pointers", () => {
    const { p } = preview();
    cues(p, { 2: 4 });
    p.execBack(2);
    expect(row(p, 2)).toMatchObject({ current: null, next: 0 });
    p.execGo(2);
    p.execBack(2);
    expect(row(p, 2)).toMatchObject({ current: 3, next: 0 });
    p.execGoto(2, 1);
    expect(row(p, 2)).toMatchObject({ current: 1, next: 2 });
    p.execCue(2, 3);
    expect(row(p, 2)).toMatchObject({ next: 3 });
    p.execCue(2, 4);
    expect(row(p, 2)).toMatchObject({ next: 3 });
    p.execGoto(5, 0);
    expect(row(p, 5)).toMatchObject({ current: null, next: null });
  });

  it("a fader rise starts the next cue, flash plays it without moving next", () => {
    const { p } = preview();
    cues(p, { 3: 2, 4: 2 });
    p.execCue(3, 1);
    p.execLevel(3, 0.5);
    expect(row(p, 3)).toMatchObject({ current: 1, next: 0, active: true, level: 0.5, out: 0.5 });
    p.execLevel(3, 0.8);
    expect(row(p, 3)).toMatchObject({ current: 1, level: 0.8 });
    p.execFlash(4, true);
    expect(row(p, 4)).toMatchObject({ current: 0, next: 0, active: true, level: 0, out: 1 });
    p.execFlash(4, false);
    expect(row(p, 4)).toMatchObject({ current: null, active: false, out: 0 });
    // With the fader up, letting go of flash keeps the cue.
    p.execFlash(3, true);
    p.execFlash(3, false);
    expect(row(p, 3)).toMatchObject({ current: 1, out: 0.8 });
  });

  it("release parks the current cue as next; swap exchanges whole records", () => {
    const { p } = preview();
    cues(p, { 1: 3, 2: 5 });
    p.execGo(1);
    p.execGo(1);
    p.execRelease(1);
    expect(row(p, 1)).toMatchObject({ current: null, next: 1, level: 0, active: false });
    p.execGo(2);
    p.execSwap(1, 2);
    expect(row(p, 1)).toMatchObject({ current: 0, next: 1, level: 1 });
    expect(row(p, 2)).toMatchObject({ current: null, next: 1, level: 0 });
    p.execSwap(2, 2);
    expect(row(p, 2)).toMatchObject({ next: 1 });
  });
});

describe("files, templates, plans", () => {
  it("save names the file after the path, keeps it for the next save, forget empties it", () => {
    const { p, advance } = preview(1234);
    expect(p.saveShowFile("/home/a/Gala.tembrin")).toEqual({
      path: "/home/a/Gala.tembrin", fileName: "Gala", dirty: false, savedAt: 1234,
    });
    advance(10);
    expect(p.saveShowFile(null)).toMatchObject({ path: "/home/a/Gala.tembrin", savedAt: 1244 });
    expect(p.saveShowFile("C:\\shows\\bal.json")).toMatchObject({ fileName: "bal.json" });
    expect(p.markShowClean()).toMatchObject({ dirty: false, fileName: "bal.json" });
    expect(p.forgetShowFile()).toEqual({ path: null, fileName: null, dirty: false, savedAt: null });
  });

  it("keeps templates under the trimmed name, counted", () => {
    const { p } = preview(77);
    const show = { version: 1, fixtures: [1, 2], scenes: [1], executors: [1, 2, 3] };
    expect(p.saveTemplate("  Mariage ", show)).toBe("Mariage");
    show.fixtures.push(3);
    expect(p.listTemplates()).toEqual([{ name: "Mariage", fixtures: 2, scenes: 1, executors: 3, time: 77 }]);
    expect(p.loadTemplate("Mariage")).toEqual({ version: 1, fixtures: [1, 2], scenes: [1], executors: [1, 2, 3] });
    expect(p.loadTemplate("Autre")).toBeNull();
    p.deleteTemplate("Mariage");
    expect(p.listTemplates()).toEqual([]);
  });

  it("gets the last show back as a copy", () => {
    const { p } = preview();
    expect(p.getShow()).toBeNull();
    const show = { version: 1, name: "A", fixtures: [] as number[] };
    p.setShow(show, [], []);
    show.fixtures.push(1);
    expect(p.getShow()).toEqual({ version: 1, name: "A", fixtures: [] });
  });

  it("plans live in the storage; anything but a list reads as none", () => {
    const items = new Map<string, string>();
    const storage: PlanStorage = { getItem: (k) => items.get(k) ?? null, setItem: (k, v) => void items.set(k, v) };
    const p = new BrowserPreview({ storage: () => storage });
    expect(p.getPlans()).toEqual([]);
    p.setPlans([{ name: "Salle" }]);
    expect(items.get("tembrin-plans")).toBe('[{"name":"Salle"}]');
    expect(p.getPlans()).toEqual([{ name: "Salle" }]);
    items.set("tembrin-plans", "{oops");
    expect(p.getPlans()).toEqual([]);
    items.set("tembrin-plans", '{"a":1}');
    expect(p.getPlans()).toEqual([]);
  });
});

function gen(patch: Partial<Generator>): Generator {
  return { ...kPreviewGenerator, ...patch };
}

const places = (tubes: Tube[]) => tubes.map((t) => [t.name, t.pos, t.dir, t.universe, t.address]);

describe("tube generator", () => {
  it("builds the default table: 26 tubes of 120 LEDs from universe 0", () => {
    const tubes = generateTubeList(kPreviewGenerator, 170);
    expect(tubes).toHaveLength(26);
    expect(tubes[0]).toEqual({ name: "Tube 1", zone: "matrix", pos: 1, led: 120, dir: "up", universe: 0, address: 1 });
    expect(places([tubes[1]!, tubes[2]!, tubes[3]!, tubes[25]!])).toEqual([
      ["Tube 2", 2, "up", 0, 361],
      ["Tube 3", 3, "up", 1, 211],
      ["Tube 4", 4, "up", 2, 61],
      ["Tube 26", 26, "up", 17, 331],
    ]);
    const config = { ...new BrowserPreview().getTubesConfig() };
    expect(summarizeTubes(config)).toEqual({ tubes: 26, leds: 3120, universes: [0, 18], warnings: [] });
  });

  it("right to left, serpentine, then tubes apart", () => {
    const tubes = generateTubeList(
      gen({ count: 3, order: "rightToLeft", dir: "serpentine", extraCount: 2, extraLed: 60, extraDir: "down" }),
      170,
    );
    expect(places(tubes)).toEqual([
      ["Tube 3", 3, "up", 0, 1],
      ["Tube 2", 2, "down", 0, 361],
      ["Tube 1", 1, "up", 1, 211],
      ["À part 1", 1, "down", 2, 61],
      ["À part 2", 2, "down", 2, 241],
    ]);
    expect(tubes.map((t) => t.zone)).toEqual(["matrix", "matrix", "matrix", "apart", "apart"]);
  });

  it.each([
    ["one per universe, spilling", gen({ count: 3, led: 200, addressing: "onePerUniverse", universe: 5, address: 10 }), 170,
      [[5, 10], [7, 10], [9, 10]]],
    ["a full universe moves on", gen({ count: 2, led: 100 }), 100, [[0, 1], [1, 1]]],
    ["address beyond 512, continuous", gen({ count: 2, led: 10, universe: 4, address: 600 }), 170, [[5, 1], [5, 31]]],
    ["address beyond 512, one per universe", gen({ count: 2, led: 10, universe: 4, address: 600, addressing: "onePerUniverse" }),
      170, [[4, 512], [6, 512]]],
    ["no LEDs keep universe 0 address 1", gen({ count: 2, led: 0, universe: 7, address: 9 }), 170, [[0, 1], [0, 1]]],
    ["0 LEDs per universe count as 1", gen({ count: 2, led: 2 }), 0, [[0, 1], [2, 1]]],
  ])("%s", (_name, generator, px, expected) => {
    expect(generateTubeList(generator, px).map((t) => [t.universe, t.address])).toEqual(expected);
  });

  it("makes only the tubes apart when the row is empty, nothing when both are", () => {
    expect(places(generateTubeList(gen({ count: 0, extraCount: 2, extraLed: 10 }), 170))).toEqual([
      ["À part 1", 1, "up", 0, 1],
      ["À part 2", 2, "up", 0, 31],
    ]);
    expect(generateTubeList(gen({ count: 0 }), 170)).toEqual([]);
  });

  it("summarises a table without LEDs with no universe range", () => {
    const config = new BrowserPreview().getTubesConfig();
    config.tubes = [];
    expect(summarizeTubes(config)).toEqual({ tubes: 0, leds: 0, universes: null, warnings: [] });
  });
});

describe("tube preview", () => {
  const three: Tube[] = generateTubeList(gen({ count: 3, led: 4 }), 170);

  it("colours each test the way the tubes show it", () => {
    const id = { type: "identify", tube: 1 } as const;
    expect([0, 1, 2, 3].map((i) => testColour(id, three, 1, i, 0))).toEqual([
      [255, 0, 0], [60, 60, 60], [60, 60, 60], [0, 0, 255],
    ]);
    expect(testColour(id, three, 0, 0, 0)).toEqual([0, 0, 0]);
    expect(testColour(id, [{ ...three[0]!, led: 1 }, { ...three[0]!, led: 1 }], 1, 0, 0)).toEqual([255, 0, 0]);
    expect([0, 1, 2, 3].map((i) => testColour({ type: "gradient" }, three, 0, i, 0))).toEqual([
      [255, 0, 0], [170, 0, 85], [85, 0, 170], [0, 0, 255],
    ]);
    const chase = (s: number) => [0, 1, 2].map((t) => testColour({ type: "chase" }, three, t, 0, s)[0]);
    expect(chase(0)).toEqual([200, 0, 0]);
    expect(chase(0.7)).toEqual([0, 200, 0]);
    expect(chase(2.1)).toEqual([200, 0, 0]);
    expect(testColour({ type: "color", rgb: [1, 2, 3] }, three, 2, 3, 0)).toEqual([1, 2, 3]);
    expect(testColour(null, three, 0, 0, 0)).toEqual([0, 0, 0]);
  });

  it("scales by brightness and master, to the nearest whole number; black under blackout", () => {
    const { p, advance } = preview();
    const config = p.getTubesConfig();
    config.tubes = three;
    config.brightness = 0.5;
    p.setTubesConfig(config);
    p.setMaster(0.5);
    expect([...p.tubePreview()]).toEqual(new Array(36).fill(0));
    p.setTubeTest({ type: "color", rgb: [255, 101, 0] });
    expect([...p.tubePreview().slice(0, 3)]).toEqual([64, 25, 0]);
    p.setTubeTest({ type: "chase" });
    advance(700);
    const bytes = p.tubePreview();
    expect(bytes[0]).toBe(0);
    expect(bytes[12]).toBe(50);
    p.setBlackout(true);
    expect([...p.tubePreview()].every((b) => b === 0)).toBe(true);
  });
});
