import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NodeConfig, TubesSummary } from "../core/types";
import { ipv4Value, newNode, newNodeId, platformOf, portAddressText, reaches, suggestedAddress } from "./net";
import { makeArm, makeSaver } from "./saver";
import { newTube, rangeShortfall, testKey } from "./TubesDialog";

const card = (ip: string, netmask: string) => ({ name: "en0", ip, netmask, broadcast: "" });
const node = (patch: Partial<NodeConfig>): NodeConfig => ({
  id: "n",
  name: "N",
  enabled: true,
  mode: "unicast",
  ip: "",
  broadcast: "",
  universeStart: 1,
  universeCount: 1,
  artnetStart: 0,
  port: 6454,
  ...patch,
});

describe("addresses", () => {
  it("reads IPv4 texts as unsigned numbers", () => {
    expect(ipv4Value(" 255.255.255.0 ")).toBe(0xffffff00);
    expect(ipv4Value("2.0.0.10")).toBe(0x0200000a);
    for (const bad of ["256.0.0.1", "1.2.3", "1.2.3.4.5", "a.b.c.d", ""]) expect(ipv4Value(bad)).toBeNull();
  });

  it.each([
    ["192.168.1.40", [card("192.168.1.30", "255.255.255.0")], true],
    ["2.0.0.10", [card("192.168.1.30", "255.255.255.0")], false],
    ["2.0.0.10", [card("2.0.0.1", "255.0.0.0")], true],
    ["200.1.1.9", [card("200.1.1.1", "255.255.255.252")], false],
    ["127.0.0.1", [], true],
    ["10.0.0.1", [card("10.0.0.2", "oops")], false],
  ] as const)("%s reached from %j: %s", (ip, cards, want) => {
    expect(reaches(ip, cards)).toBe(want);
  });

  it("suggests the first free host of the node's network", () => {
    const cards = [card("192.168.1.30", "255.255.255.0")];
    expect(suggestedAddress("2.0.0.10", [], cards)).toEqual({ address: "2.0.0.20", mask: "255.0.0.0" });
    const found = [{ ip: "2.0.0.20", shortName: "", longName: "", outputs: [] }];
    expect(suggestedAddress("2.0.0.10", found, cards).address).toBe("2.0.0.21");
    expect(suggestedAddress("192.168.5.20", [], cards)).toEqual({ address: "192.168.5.21", mask: "255.255.255.0" });
  });

  it("names the Linux menus on Linux", () => {
    expect(platformOf("linux", "Mozilla (Macintosh)")).toBe("linux");
    expect(platformOf(undefined, "Mozilla/5.0 (Macintosh; Intel Mac OS X)")).toBe("mac");
    expect(platformOf("windows", "")).toBe("windows");
  });

  it("writes the port address", () => {
    expect(portAddressText(300)).toBe("300 (Net 1 · Sub-Net 2 · Univ. 12)");
  });
});

describe("new records", () => {
  it("gives a new node a free id and the universe after the last one, at most 64", () => {
    const nodes = [node({ id: "boitier-5" }), node({ id: "boitier-5-2", universeStart: 60, universeCount: 5 })];
    expect(newNodeId(nodes, 5)).toBe("boitier-5-3");
    expect(newNodeId(nodes, 6)).toBe("boitier-6");
    expect(newNode(nodes, 7)).toMatchObject({ universeStart: 64, universeCount: 1, name: "Nouveau boîtier", mode: "unicast" });
    expect(newNode([], 7).universeStart).toBe(1);
  });

  it("continues the table with a new tube", () => {
    expect(newTube([])).toEqual({ name: "Tube 1", zone: "matrix", pos: 1, led: 120, dir: "up", universe: 0, address: 1 });
    const t = { name: "X", zone: "apart" as const, pos: 1, led: 30, dir: "down" as const, universe: 4, address: 91 };
    expect(newTube([{ ...t, zone: "matrix" }, t])).toMatchObject({ name: "Tube 2", pos: 2, led: 30, dir: "down", universe: 5 });
  });

  it("finds a node that does not send the table's universes", () => {
    const sum = (min: number, max: number): TubesSummary => ({ tubes: 1, leds: 1, universes: [min, max], warnings: [] });
    const outputs = (artnetStart: number) => ({ fps: 40, usb: { enabled: true, port: "", kind: "auto" as const, universe: 1 }, nodes: [node({ id: "tubes", artnetStart, universeCount: 19 })] });
    expect(rangeShortfall(sum(0, 18), outputs(0), "tubes")).toBeNull();
    expect(rangeShortfall(sum(0, 18), outputs(3), "tubes")).toMatchObject({ first: 3, last: 21, min: 0, max: 18 });
    expect(rangeShortfall(sum(0, 18), outputs(3), "autre")).toBeNull();
  });

  it("compares tests whatever their key order", () => {
    expect(testKey(JSON.parse('{"tube":2,"type":"identify"}'))).toBe(testKey({ type: "identify", tube: 2 }));
    expect(testKey({ type: "color", rgb: [255, 0, 0] })).not.toBe(testKey({ type: "color", rgb: [0, 255, 0] }));
  });
});

describe("timers", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("sends one save, the last edit, after the quiet delay", () => {
    const sent: number[] = [];
    const saver = makeSaver<number>((v) => sent.push(v));
    saver.edit(1, 300);
    vi.advanceTimersByTime(200);
    saver.edit(2, 300);
    vi.advanceTimersByTime(299);
    expect(sent).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(sent).toEqual([2]);
    saver.edit(3, 0);
    vi.advanceTimersByTime(0);
    expect(sent).toEqual([2, 3]);
  });

  it("arms for 4 s, acts on a second press within them, and arms again after", () => {
    const states: boolean[] = [];
    const arm = makeArm(4000, (on) => states.push(on));
    expect(arm.press(true)).toBe(false);
    vi.advanceTimersByTime(3999);
    expect(arm.press(true)).toBe(true);
    expect(arm.press(true)).toBe(false);
    vi.advanceTimersByTime(4000);
    expect(states.at(-1)).toBe(false);
    expect(arm.press(true)).toBe(false);
    expect(arm.press(false)).toBe(true);
  });
});
