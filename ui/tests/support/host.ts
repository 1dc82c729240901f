// The real core for page tests: tembrin-core-host in HTTP mode inside its own network namespace,
// and a Chromium that joins that namespace.
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, expect } from "vitest";
import { buildPages, chromiumPath, launchChromium, openConsole, removeFolder, uiRoot } from "./pages";

export const hostPath = process.env.TEMBRIN_HOST ?? resolve(uiRoot, "../build/tembrin-core-host");

/** Why host-backed tests cannot run here, or null: the host's network namespace needs root. */
export const hostSkipReason =
  process.getuid?.() === 0 ? null : "the host runs inside its own network namespace, which needs root";

export class HostProcess {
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
      if (this.child.exitCode !== null) throw new Error(`the host ended (${this.child.exitCode}) before serving`);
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

// Chromium in the host's namespace, so 127.0.0.1 is the host's loopback and nothing else.
export async function chromiumBeside(host: HostProcess): Promise<{ browser: Browser; folder: string }> {
  const folder = mkdtempSync(join(tmpdir(), "tembrin-chromium-"));
  const wrapper = join(folder, "chromium");
  writeFileSync(wrapper, `#!/bin/sh\nexec nsenter -t ${host.child.pid} -n ${chromiumPath()} "$@"\n`);
  chmodSync(wrapper, 0o755);
  return { browser: await launchChromium(wrapper), folder };
}

/**
 * For a whole test file: the built pages served by the host over a fresh data folder (holding
 * `show` as its working show when given), and a Chromium beside it. Nothing starts without root.
 */
export function servedByHost(show?: unknown): {
  readonly host: HostProcess;
  readonly browser: Browser;
  readonly origin: string;
} {
  let pages = "";
  let dataHome = "";
  let chromiumFolder = "";
  let origin = "";
  let host: HostProcess | undefined;
  let browser: Browser | undefined;
  beforeAll(async () => {
    if (hostSkipReason) return;
    expect(existsSync(hostPath), `no host at ${hostPath} (build it, or set TEMBRIN_HOST)`).toBe(true);
    pages = await buildPages();
    dataHome = mkdtempSync(join(tmpdir(), "tembrin-data-"));
    if (show !== undefined) {
      const folder = join(dataHome, "fr.tembrin.dmx");
      mkdirSync(folder, { recursive: true });
      writeFileSync(join(folder, "show.json"), JSON.stringify(show));
    }
    host = new HostProcess(pages, dataHome);
    origin = `http://127.0.0.1:${await host.port()}`;
    ({ browser, folder: chromiumFolder } = await chromiumBeside(host));
  });
  afterAll(async () => {
    await browser?.close();
    await host?.close();
    for (const folder of [pages, dataHome, chromiumFolder]) if (folder) removeFolder(folder);
  });
  return {
    get host() {
      if (!host) throw new Error("the host did not start");
      return host;
    },
    get browser() {
      if (!browser) throw new Error("Chromium did not start");
      return browser;
    },
    get origin() {
      return origin;
    },
  };
}

/** A new 1440 × 900 page on the console the host serves, once the splash is gone. */
export function openOnHost(served: { readonly browser: Browser; readonly origin: string }): Promise<Page> {
  return openConsole(served.browser, served.origin, [], 15_000);
}
