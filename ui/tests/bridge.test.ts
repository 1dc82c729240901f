// The shell's injected page scripts (bridge and dialog plug-in) run against a fake message handler.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import vm from "node:vm";
import { describe, expect, it } from "vitest";

const scripts = fileURLToPath(new URL("../../src/shell/scripts/", import.meta.url));
const bridgeSource = readFileSync(scripts + "bridge.js", "utf8")
  .replace("__TEMBRIN_KEY__", JSON.stringify("k".repeat(20)))
  .replace("__TEMBRIN_OS__", JSON.stringify("linux"))
  .replace("__TEMBRIN_VERSION__", JSON.stringify("0.2.0"));
const dialogSource = readFileSync(scripts + "dialog.js", "utf8");

interface Sent {
  key: string;
  cmd: string;
  args: string;
}

// A window whose handler answers each request with `answer(request)` (an envelope text).
function makeWindow(answer: (m: Sent) => string | Promise<string>, top = true) {
  const sent: Sent[] = [];
  const win: Record<string, unknown> = {
    webkit: {
      messageHandlers: {
        tembrin: {
          postMessage(m: Sent) {
            sent.push(m);
            return Promise.resolve(answer(m));
          },
        },
      },
    },
    atob: (s: string) => Buffer.from(s, "base64").toString("latin1"),
    alert: () => {
      throw new Error("native alert");
    },
    confirm: () => true,
    setTimeout,
  };
  win.window = win;
  win.top = top ? win : {};
  const context = vm.createContext(win);
  vm.runInContext(bridgeSource, context);
  vm.runInContext(dialogSource, context);
  return { win: win as any, sent };
}

describe("bridge script", () => {
  it("sends the key, the name and the arguments as JSON text, and reads the envelope", async () => {
    const { win, sent } = makeWindow((m) =>
      m.cmd === "get_status" ? '{"ok":{"master":1.0,"b":[1]}}' : '{"err":"Command ' + m.cmd + ' not found"}',
    );
    const shell = win.__TEMBRIN__;
    expect(shell.version).toBe("0.2.0");
    expect(shell.os).toBe("linux");
    expect(Object.isFrozen(shell)).toBe(true);
    expect(Object.keys(shell)).not.toContain("key");
    await expect(shell.invoke("get_status")).resolves.toEqual({ master: 1, b: [1] });
    await expect(shell.invoke("nope", { a: 1 })).rejects.toBe("Command nope not found");
    expect(sent[0]).toEqual({ key: "k".repeat(20), cmd: "get_status", args: "{}" });
    expect(sent[1]!.args).toBe('{"a":1}');
  });

  it("hands raw bytes to the page as a Uint8Array", async () => {
    const { win } = makeWindow(() => '{"bytes":"AAH+/w=="}');
    const bytes = await win.__TEMBRIN__.invoke("tube_preview");
    expect(bytes.constructor.name).toBe("Uint8Array");
    expect(Array.from(bytes)).toEqual([0, 1, 254, 255]);
  });

  it("listens once per event name and unlistens with the last callback", async () => {
    const { win, sent } = makeWindow(() => '{"ok":null}');
    const seen: unknown[] = [];
    const off1 = win.__TEMBRIN__.listen("update-progress", (p: unknown) => seen.push(["a", p]));
    const off2 = win.__TEMBRIN__.listen("update-progress", (p: unknown) => seen.push(["b", p]));
    win.__TEMBRIN_EVENT__("update-progress", [10, null]);
    win.__TEMBRIN_EVENT__("other", 1);
    off1();
    off1();
    win.__TEMBRIN_EVENT__("update-progress", [20, 40]);
    off2();
    win.__TEMBRIN_EVENT__("update-progress", [30, 40]);
    expect(seen).toEqual([["a", [10, null]], ["b", [10, null]], ["b", [20, 40]]]);
    expect(sent.map((m) => [m.cmd, m.args])).toEqual([
      ["plugin:event|listen", '{"event":"update-progress"}'],
      ["plugin:event|unlisten", '{"event":"update-progress"}'],
    ]);
  });

  it("sets the title and full screen through the shell's operations", async () => {
    const { win, sent } = makeWindow((m) => (m.cmd === "plugin:window|is_fullscreen" ? '{"ok":true}' : '{"ok":null}'));
    await expect(win.__TEMBRIN__.setTitle("Tembrin DMX — Gala")).resolves.toBeUndefined();
    await expect(win.__TEMBRIN__.isFullscreen()).resolves.toBe(true);
    await win.__TEMBRIN__.setFullscreen(1);
    expect(sent.map((m) => [m.cmd, m.args])).toEqual([
      ["plugin:window|set_title", '{"title":"Tembrin DMX — Gala"}'],
      ["plugin:window|is_fullscreen", "{}"],
      ["plugin:window|set_fullscreen", '{"fullscreen":true}'],
    ]);
  });

  it("is absent from frames other than the top one", () => {
    const { win } = makeWindow(() => '{"ok":null}', false);
    expect(win.__TEMBRIN__).toBeUndefined();
    expect(() => win.alert("x")).toThrow("native alert");
  });
});

describe("dialog plug-in script", () => {
  it("alert returns at once and confirm answers a promise of a boolean", async () => {
    let release: (v: string) => void = () => {};
    const { win, sent } = makeWindow((m) =>
      m.cmd === "plugin:dialog|confirm"
        ? new Promise<string>((resolve) => (release = resolve))
        : '{"ok":null}',
    );
    expect(win.alert(42)).toBeUndefined();
    expect(sent.at(-1)).toMatchObject({ cmd: "plugin:dialog|message", args: '{"message":"42"}' });
    win.alert();
    expect(sent.at(-1)).toMatchObject({ args: '{"message":""}' });

    const pending = win.confirm("Effacer ?");
    expect(typeof pending.then).toBe("function");
    expect(sent.at(-1)).toMatchObject({ cmd: "plugin:dialog|confirm", args: '{"message":"Effacer ?"}' });
    release('{"ok":true}');
    await expect(pending).resolves.toBe(true);
  });
});
