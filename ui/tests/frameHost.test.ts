// The frame in Chromium against the real core: the host's HTTP mode, both inside one network namespace.
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { chmodSync, existsSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { StatusReport } from "../src/core/types";
import { outputPill } from "../src/frame/outputPill";
import { buildPages, chromiumPath, launchChromium, removeFolder, uiRoot } from "./support/pages";

const hostPath = process.env.TEMBRIN_HOST ?? resolve(uiRoot, "../build/tembrin-core-host");
const asRoot = process.getuid?.() === 0;
const why = !existsSync(hostPath)
  ? `no host at ${hostPath} (build it, or set TEMBRIN_HOST)`
  : !asRoot
    ? "the host runs inside its own network namespace, which needs root"
    : null;

// The host on standard input and output: requests in, reply lines and events out.
class HostProcess {
  readonly child: ChildProcessWithoutNullStreams;
  private readonly replies: string[] = [];
  private readonly waiting: ((line: string) => void)[] = [];
  private readonly events: { event: string; payload: unknown }[] = [];
  private readonly eventWaiters: (() => void)[] = [];

  constructor(pages: string, dataHome: string) {
    this.child = spawn(
      "unshare",
      ["-n", "sh", "-c", 'ip link set lo up && exec "$@"', "host", hostPath, "--http", "0", "--http-root", pages],
      { env: { ...process.env, XDG_DATA_HOME: dataHome }, stdio: "pipe" },
    );
    createInterface({ input: this.child.stdout }).on("line", (line) => {
      if (line.startsWith('{"event":')) {
        this.events.push(JSON.parse(line));
        this.eventWaiters.splice(0).forEach((wake) => wake());
      } else {
        const waiter = this.waiting.shift();
        if (waiter) waiter(line);
        else this.replies.push(line);
      }
    });
  }

  async port(): Promise<number> {
    for (;;) {
      const found = this.events.find((e) => e.event === "http");
      if (found) return found.payload as number;
      await new Promise<void>((wake) => this.eventWaiters.push(wake));
    }
  }

  call(cmd: string, args?: unknown): Promise<{ ok?: unknown; err?: string }> {
    this.child.stdin.write(JSON.stringify(args === undefined ? { cmd } : { cmd, args }) + "\n");
    const queued = this.replies.shift();
    const line = queued ? Promise.resolve(queued) : new Promise<string>((r) => this.waiting.push(r));
    return line.then((text) => JSON.parse(text));
  }

  close(): Promise<void> {
    return new Promise((done) => {
      if (this.child.exitCode !== null) return done();
      this.child.once("exit", () => done());
      this.child.stdin.end();
    });
  }
}

let pages = "";
let dataHome = "";
let wrapperDir = "";
let host: HostProcess | undefined;
let origin = "";
let browser: Browser | undefined;

beforeAll(async () => {
  if (why) return;
  pages = await buildPages();
  dataHome = mkdtempSync(join(tmpdir(), "tembrin-data-"));
  host = new HostProcess(pages, dataHome);
  origin = `http://127.0.0.1:${await host.port()}`;
  // Chromium joins the host's namespace, so 127.0.0.1 is the host's loopback and nothing else.
  wrapperDir = mkdtempSync(join(tmpdir(), "tembrin-chromium-"));
  const wrapper = join(wrapperDir, "chromium");
  writeFileSync(wrapper, `#!/bin/sh\nexec nsenter -t ${host.child.pid} -n ${chromiumPath()} "$@"\n`);
  chmodSync(wrapper, 0o755);
  browser = await launchChromium(wrapper);
});

afterAll(async () => {
  await browser?.close();
  await host?.close();
  removeFolder(pages);
  removeFolder(dataHome);
  removeFolder(wrapperDir);
});

async function openFrame(): Promise<Page> {
  const page = await browser!.newPage();
  await page.goto(origin + "/");
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 15_000 });
  return page;
}

describe("against the core's HTTP mode", () => {
  it("runs on the injected bridge, not the preview", async (ctx) => {
    if (why) ctx.skip(why);
    const page = await openFrame();
    const facts = await page.evaluate(async () => {
      const shell = window.__TEMBRIN__!;
      const config = (await shell.invoke("get_artnet_config")) as { nodes: { id: string }[] };
      const refused = await shell.invoke("nope").then(
        () => "resolved",
        (err: unknown) => err,
      );
      return {
        version: shell.version,
        os: shell.os,
        full: await shell.isFullscreen(),
        nodes: config.nodes.map((n) => n.id),
        refused,
      };
    });
    expect(facts).toEqual({
      version: "0.2.0",
      os: "linux",
      full: false,
      nodes: ["lumieres", "tubes"],
      refused: "Command nope not found",
    });
    expect(await page.title()).toBe("Tembrin DMX — Nouveau show");
    await page.close();
  });

  it("shows the real core's node statuses in the pill", async (ctx) => {
    if (why) ctx.skip(why);
    const probe = await host!.call("get_status");
    if (probe.err !== undefined) {
      const note = `skipped: this core has no "get_status" yet (${probe.err})`;
      console.warn(note);
      ctx.skip(note);
    }
    const page = await openFrame();
    const pill = page.locator(".topbar__pill");
    const expected = async () => outputPill((await host!.call("get_status")).ok as StatusReport);
    const shown = async () => ({
      text: await pill.textContent(),
      tone: ((await pill.getAttribute("class")) ?? "").match(/pill--(\w+)/)?.[1],
    });

    const before = await expected();
    expect(before).toEqual({ tone: "warn", text: "Art-Net · 0/2 boîtiers · à configurer" });
    await expect.poll(shown).toEqual(before);

    // The page changes the core's outputs; the pill follows what the core reports.
    await page.evaluate(async () => {
      const shell = window.__TEMBRIN__!;
      const config = (await shell.invoke("get_artnet_config")) as {
        nodes: { id: string; ip: string; enabled: boolean }[];
      };
      config.nodes[0]!.ip = "127.0.0.1";
      config.nodes[1]!.enabled = false;
      await shell.invoke("set_artnet_config", { config });
    });
    await expect.poll(async () => (await expected()).text, { timeout: 5000 }).not.toBe(before.text);
    const after = await expected();
    await expect.poll(shown).toEqual(after);
    await page.close();
  });
});
