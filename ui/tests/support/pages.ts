// Builds the pages once per test file, serves them on loopback and opens Debian's Chromium.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type Page } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll } from "vitest";
import type { FakeShellCall } from "./fakeShell";

export const uiRoot = fileURLToPath(new URL("../..", import.meta.url));

const kTypes: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
};

export const kChromiumArgs = [
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export function chromiumPath(): string {
  return process.env.CHROMIUM ?? "/usr/bin/chromium";
}

export async function buildPages(): Promise<string> {
  const outDir = mkdtempSync(join(tmpdir(), "tembrin-frame-"));
  await build({ root: uiRoot, logLevel: "warn", build: { outDir, emptyOutDir: true } });
  return outDir;
}

/** The shared pieces alone, on the page tests/harness/index.html of the output folder. */
export async function buildHarness(): Promise<string> {
  const outDir = mkdtempSync(join(tmpdir(), "tembrin-harness-"));
  await build({
    root: uiRoot,
    logLevel: "warn",
    build: { outDir, emptyOutDir: true, rollupOptions: { input: join(uiRoot, "tests/harness/index.html") } },
  });
  return outDir;
}

export interface StaticSite {
  origin: string;
  close(): Promise<void>;
}

export async function serveFolder(folder: string): Promise<StaticSite> {
  const server: Server = createServer((req, res) => {
    const path = normalize(decodeURIComponent((req.url ?? "/").split("?")[0]!));
    const file = join(folder, path === "/" ? "index.html" : path);
    try {
      const body = readFileSync(file);
      res.writeHead(200, { "content-type": kTypes[extname(file)] ?? "application/octet-stream" });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  const port = typeof address === "object" && address ? address.port : 0;
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

export function launchChromium(executablePath = chromiumPath()): Promise<Browser> {
  return chromium.launch({ executablePath, headless: true, args: kChromiumArgs });
}

export function removeFolder(folder: string): void {
  if (folder) rmSync(folder, { recursive: true, force: true });
}

/** For a whole test file: the pages `make` builds, served on loopback, and one Chromium. */
export function servedInChromium(make: () => Promise<string> = buildPages): {
  readonly browser: Browser;
  readonly site: StaticSite;
} {
  let outDir = "";
  let site: StaticSite | undefined;
  let browser: Browser | undefined;
  beforeAll(async () => {
    outDir = await make();
    site = await serveFolder(outDir);
    browser = await launchChromium();
  });
  afterAll(async () => {
    await browser?.close();
    await site?.close();
    if (outDir) removeFolder(outDir);
  });
  return {
    get browser() {
      if (!browser) throw new Error("Chromium did not start");
      return browser;
    },
    get site() {
      if (!site) throw new Error("the pages are not served");
      return site;
    },
  };
}

/** A script run in the page before the console's own, with its argument. */
export type PageScript = readonly [script: (arg: any) => unknown, arg?: unknown];

/** A new 1440 × 900 page on the console at `origin`, `scripts` run first in order, once the splash is gone. */
export async function openConsole(browser: Browser, origin: string, scripts: readonly PageScript[] = [], timeout = 10_000): Promise<Page> {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  for (const [script, arg] of scripts) await page.addInitScript(script, arg);
  await page.goto(origin + "/");
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout });
  return page;
}

/** The fake shell's record of the calls of `cmd`. */
export const shellCalls = (page: Page, cmd: string) =>
  page.evaluate((c) => (window as unknown as { __calls: FakeShellCall[] }).__calls.filter((x) => x.cmd === c), cmd);
