// Every bridge method's command and argument object, its reply handling, and the preview switch.
import { afterEach, describe, expect, it } from "vitest";
import { kMissingBridgeText } from "../shell/pageMode";
import { resetBrowserPreview } from "./browserPreview";
import { coreBridge } from "./coreBridge";

interface Sent {
  cmd: string;
  args: unknown;
}

function withShell(answer: (cmd: string) => unknown = () => null): Sent[] {
  const sent: Sent[] = [];
  const invoke = (cmd: string, args?: unknown) => {
    sent.push({ cmd, args });
    const reply = answer(cmd);
    return reply instanceof Error ? Promise.reject(reply.message) : Promise.resolve(reply);
  };
  (globalThis as Record<string, unknown>).window = { __TEMBRIN__: { invoke } };
  return sent;
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>).window;
});

const show = { version: 1, name: "S", fixtures: [] };
const masters = { speed: 1, size: 0.5, phase: 0.25, fade: 2 };
const config = { nodes: [], fps: 40, usb: { enabled: true, port: "", kind: "auto", universe: 1 } };
const tubes = { nodeId: "tubes", tubes: [] };
const generator = { count: 2, led: 10 };

// [method, arguments, command, argument object]
const table: [keyof typeof coreBridge, unknown[], string, unknown][] = [
  ["setMaster", [0.5], "set_master", { value: 0.5 }],
  ["setBlackout", [true], "set_blackout", { on: true }],
  ["getShow", [], "get_show", {}],
  ["setShow", [show, [1], [2], { a: 1 }], "set_show", { show, fixtures: [1], executors: [2], aim: { a: 1 } }],
  ["setPoints", [[{ id: 1 }]], "set_points", { points: [{ id: 1 }] }],
  ["getOutput", [], "get_output", {}],
  ["setEffects", [[]], "set_effects", { effects: [] }],
  ["setMatrix", [null], "set_matrix", { look: null }],
  ["setMasters", [masters], "set_masters", { masters }],
  ["setBpm", [128], "set_bpm", { bpm: 128 }],
  ["setFrozen", [true], "set_frozen", { frozen: true }],
  ["execGo", [3], "exec_go", { id: 3 }],
  ["execBack", [3], "exec_back", { id: 3 }],
  ["execGoto", [3, 2], "exec_goto", { id: 3, index: 2 }],
  ["execSwap", [1, 4], "exec_swap", { a: 1, b: 4 }],
  ["execCue", [3, 1], "exec_cue", { id: 3, index: 1 }],
  ["execLevel", [3, 0.7], "exec_level", { id: 3, level: 0.7 }],
  ["execFlash", [3, false], "exec_flash", { id: 3, on: false }],
  ["execRelease", [3], "exec_release", { id: 3 }],
  ["setValues", [[{ fixture: 1, attr: "dimmer", value: null }]], "set_values", {
    changes: [{ fixture: 1, attr: "dimmer", value: null }],
  }],
  ["clearValues", [null], "clear_values", { fixtures: null }],
  ["pulseAttr", [[1, 2], "dimmer", 65535, 200], "pulse_attr", { fixtures: [1, 2], attr: "dimmer", value: 65535, ms: 200 }],
  ["setTest", ["tubes", null], "set_test", { nodeId: "tubes", pattern: null }],
  ["getArtnetConfig", [], "get_artnet_config", {}],
  ["setArtnetConfig", [config], "set_artnet_config", { config }],
  ["usbPorts", [], "usb_ports", {}],
  ["networkInterfaces", [], "network_interfaces", {}],
  ["artnetDiscover", [], "artnet_discover", {}],
  ["artnetNodes", [], "artnet_nodes", {}],
  ["getStatus", [], "get_status", {}],
  ["updateCheck", [], "update_check", {}],
  ["updateInstall", [], "update_install", {}],
  ["showFileStatus", [], "show_file_status", {}],
  ["chooseShowPath", [true], "choose_show_path", { save: true, name: null }],
  ["saveShowFile", [undefined, show], "save_show_file", { path: null, show }],
  ["openShowFile", ["/a.tembrin"], "open_show_file", { path: "/a.tembrin" }],
  ["markShowClean", [show], "mark_show_clean", { show }],
  ["forgetShowFile", [], "forget_show_file", {}],
  ["recentShows", [], "recent_shows", {}],
  ["clearRecentShows", [], "clear_recent_shows", {}],
  ["listTemplates", [], "list_templates", {}],
  ["saveTemplate", ["Bal", show], "save_template", { name: "Bal", show }],
  ["loadTemplate", ["Bal"], "load_template", { name: "Bal" }],
  ["deleteTemplate", ["Bal"], "delete_template", { name: "Bal" }],
  ["backupShow", ["avant-modele"], "backup_show", { reason: "avant-modele" }],
  ["listBackups", [], "list_backups", {}],
  ["restoreBackup", ["b1"], "restore_backup", { id: "b1" }],
  ["getPlans", [], "get_plans", {}],
  ["setPlans", [[{ w: 1 }]], "set_plans", { plans: [{ w: 1 }] }],
  ["libraryStatus", [], "library_status", {}],
  ["librarySearch", ["par", ["par"]], "library_search", { query: "par", kinds: ["par"], limit: 200 }],
  ["libraryProfile", ["x"], "library_profile", { id: "x" }],
  ["getTubesConfig", [], "get_tubes_config", {}],
  ["setTubesConfig", [tubes], "set_tubes_config", { config: tubes }],
  ["checkTubes", [tubes], "check_tubes", { config: tubes }],
  ["generateTubes", [generator, 170], "generate_tubes", { generator, pxPerUniverse: 170 }],
  ["setTubeTest", [{ type: "chase" }], "set_tube_test", { test: { type: "chase" } }],
  ["tubePreview", [], "tube_preview", undefined],
];

describe("coreBridge through the shell", () => {
  it("has one method per command, 58 in all, each in the table", () => {
    expect(Object.keys(coreBridge)).toHaveLength(58);
    expect(new Set(table.map((row) => row[0]))).toEqual(new Set(Object.keys(coreBridge)));
    expect(new Set(table.map((row) => row[2])).size).toBe(58);
  });

  it.each(table)("%s sends %s", async (method, args, cmd, expected) => {
    const sent = withShell();
    await (coreBridge[method] as (...a: unknown[]) => Promise<unknown>)(...args);
    expect(sent).toEqual([{ cmd, args: expected }]);
  });

  it("passes explicit optional arguments through", async () => {
    const sent = withShell();
    await coreBridge.chooseShowPath(false, "Gala");
    await coreBridge.saveShowFile("/s.tembrin", show);
    await coreBridge.librarySearch("lyre", [], 20);
    expect(sent.map((s) => s.args)).toEqual([
      { save: false, name: "Gala" },
      { path: "/s.tembrin", show },
      { query: "lyre", kinds: [], limit: 20 },
    ]);
  });

  it("hands replies on, with plans always a list and the tube preview as bytes", async () => {
    const replies: Record<string, unknown> = { exec_go: true, get_plans: { not: "a list" }, tube_preview: [1, 2, 300] };
    withShell((cmd) => replies[cmd] ?? null);
    expect(await coreBridge.execGo(1)).toBe(true);
    expect(await coreBridge.getPlans()).toEqual([]);
    const bytes = await coreBridge.tubePreview();
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect([...bytes]).toEqual([1, 2, 44]);
    const raw = new Uint8Array([9, 8]);
    withShell(() => raw);
    expect(await coreBridge.tubePreview()).toBe(raw);
  });

  it("rejects with the core's error text", async () => {
    withShell(() => new Error("Adresse impossible"));
    await expect(coreBridge.setShow(show, [], [], null)).rejects.toBe("Adresse impossible");
  });
});

describe("coreBridge without the shell", () => {
  it("answers from the preview", async () => {
    resetBrowserPreview({ now: () => 1000 });
    await coreBridge.setMaster(0.25);
    expect((await coreBridge.getStatus()).master).toBe(0.25);
    expect(await coreBridge.getOutput()).toBeNull();
    expect(await coreBridge.usbPorts()).toEqual([]);
    expect(await coreBridge.updateCheck()).toBeNull();
    expect((await coreBridge.networkInterfaces()).map((i) => `${i.name} ${i.ip}/${i.netmask}`)).toEqual([
      "Ethernet 2.0.0.1/255.0.0.0",
      "Wi-Fi 192.168.1.30/255.255.255.0",
    ]);
    expect(await coreBridge.libraryStatus()).toMatchObject({
      available: false,
      message: "Aperçu dans un navigateur : pas de bibliothèque.",
    });
    await expect(coreBridge.libraryProfile("x")).rejects.toBe("Pas de bibliothèque dans le navigateur.");
    expect((await coreBridge.tubePreview()).length).toBe(26 * 120 * 3);
  });

  it("on the shell's own pages refuses every command instead of faking an output", async () => {
    resetBrowserPreview({ now: () => 1000 });
    (globalThis as Record<string, unknown>).window = { location: { protocol: "tembrin:" } };
    await expect(coreBridge.getStatus()).rejects.toBe(kMissingBridgeText);
    await expect(coreBridge.setMaster(0.25)).rejects.toBe(kMissingBridgeText);
    await expect(coreBridge.getArtnetConfig()).rejects.toBe(kMissingBridgeText);
    // The preview never saw the refused change.
    delete (globalThis as Record<string, unknown>).window;
    expect((await coreBridge.getStatus()).master).toBe(1);
  });
});
