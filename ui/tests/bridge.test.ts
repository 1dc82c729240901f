// The shell's injected page scripts (bridge and dialog script) run against a fake message handler.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import vm from "node:vm";
import { describe, expect, it } from "vitest";

const scripts = fileURLToPath(new URL("../../src/shell/scripts/", import.meta.url));
const bridgeParts = fileURLToPath(new URL("../../src/assets/bridge/", import.meta.url));
// The common part with one front-end's transport, as the core assembles it.
const bridgeFor = (transport: "webkit" | "http") =>
  readFileSync(bridgeParts + "bridge.js", "utf8")
    .replace("__TEMBRIN_TRANSPORT__", () => readFileSync(bridgeParts + transport + ".js", "utf8"))
    .replace("__TEMBRIN_KEY__", JSON.stringify("k".repeat(20)))
    .replace("__TEMBRIN_OS__", JSON.stringify("linux"))
    .replace("__TEMBRIN_VERSION__", JSON.stringify("0.2.0"));
const bridgeSource = bridgeFor("webkit");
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

interface Posted {
  url: string;
  init: { method: string; headers: Record<string, string>; body: string };
}

// A window of the host's HTTP mode: fetch answers with `answer(body)`, event streams are kept.
function makeHttpWindow(answer: (body: string) => [number, string]) {
  const posts: Posted[] = [];
  const streams: { url: string; onmessage?: (m: { data: string }) => void }[] = [];
  const win: Record<string, unknown> = {
    fetch(url: string, init: Posted["init"]) {
      posts.push({ url, init });
      const [status, text] = answer(init.body);
      return Promise.resolve({ ok: status === 200, status, text: () => Promise.resolve(text) });
    },
    EventSource: function EventSource(this: { url: string }, url: string) {
      this.url = url;
      streams.push(this);
    },
    atob: (s: string) => Buffer.from(s, "base64").toString("latin1"),
    document: { title: "" },
    setTimeout,
  };
  win.window = win;
  win.top = win;
  vm.runInContext(bridgeFor("http"), vm.createContext(win));
  return { win: win as any, posts, streams };
}

describe("bridge script over the host's HTTP mode", () => {
  it("posts the name and the arguments' JSON text with the key, and reads the envelope", async () => {
    const { win, posts } = makeHttpWindow((body) => {
      if (body.includes('"nope"')) return [200, '{"err":"Command nope not found"}'];
      if (body.includes('"refused"')) return [403, "forbidden"];
      if (body.includes('"broken"')) return [500, ""];
      if (body.includes('"tube_preview"')) return [200, '{"bytes":"AAH+/w=="}'];
      return [200, '{"ok":{"fps":40}}'];
    });
    const shell = win.__TEMBRIN__;
    expect([shell.version, shell.os, Object.isFrozen(shell)]).toEqual(["0.2.0", "linux", true]);
    await expect(shell.invoke("get_artnet_config")).resolves.toEqual({ fps: 40 });
    await expect(shell.invoke("nope", { a: 1.5 })).rejects.toBe("Command nope not found");
    await expect(shell.invoke("refused")).rejects.toBe("forbidden");
    await expect(shell.invoke("broken")).rejects.toBe("HTTP 500");
    expect(Array.from(await shell.invoke("tube_preview"))).toEqual([0, 1, 254, 255]);
    expect(posts[0]).toEqual({
      url: "/invoke",
      init: {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Tembrin-Key": "k".repeat(20) },
        body: '{"cmd":"get_artnet_config","args":{}}',
      },
    });
    expect(posts[1]!.init.body).toBe('{"cmd":"nope","args":{"a":1.5}}');
  });

  it("takes every event from one keyed stream and keeps the window to the page", async () => {
    const { win, posts, streams } = makeHttpWindow(() => [200, '{"ok":null}']);
    const seen: unknown[] = [];
    const off = win.__TEMBRIN__.listen("update-progress", (p: unknown) => seen.push(p));
    win.__TEMBRIN__.listen("other", () => {});
    expect(streams.map((s) => s.url)).toEqual(["/events?key=" + "k".repeat(20)]);
    const push = streams[0]!.onmessage!;
    push({ data: '{"event":"update-progress","payload":[10,null]}' });
    push({ data: "not json" });
    off();
    push({ data: '{"event":"update-progress","payload":[20,40]}' });
    expect(seen).toEqual([[10, null]]);

    await expect(win.__TEMBRIN__.setTitle("Tembrin DMX — Gala")).resolves.toBeUndefined();
    expect(win.document.title).toBe("Tembrin DMX — Gala");
    await expect(win.__TEMBRIN__.isFullscreen()).resolves.toBe(false);
    await expect(win.__TEMBRIN__.setFullscreen(true)).resolves.toBeUndefined();
    expect(posts).toEqual([]);
  });
});

describe("dialog script", () => {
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
