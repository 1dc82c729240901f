// Benchmarks' page: the built pages served on loopback, Debian's Chromium, and a recording shell.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { build } from "vite";

const uiRoot = fileURLToPath(new URL("../..", import.meta.url));
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".woff": "font/woff", ".woff2": "font/woff2" };

// Debian's Chromium kept quiet on the network; `args` adds to its switches.
export function launchChromium({ headless = true, args = [] } = {}) {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless,
    args: ["--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync", ...args],
  });
}

// `input`: another HTML entry under ui/ to build instead of the console's page.
export async function startPage(input) {
  const outDir = mkdtempSync(join(tmpdir(), "tembrin-bench-"));
  const rollupOptions = input ? { input: join(uiRoot, input) } : undefined;
  await build({ root: uiRoot, logLevel: "warn", build: { outDir, emptyOutDir: true, rollupOptions } });
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent((req.url ?? "/").split("?")[0]));
    const file = join(outDir, path === "/" ? "index.html" : path);
    let body;
    try {
      body = readFileSync(file);
    } catch {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" });
    res.end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const browser = await launchChromium();
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    browser,
    async close() {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
      rmSync(outDir, { recursive: true, force: true });
    },
  };
}

// Runs inside the page before a bench's own shell script, which replaces `invoke` and falls back on it.
function baseShell() {
  window.__TEMBRIN__ = {
    invoke: (cmd) => Promise.resolve(cmd === "get_tubes_config" ? { nodeId: "tubes", tubes: [] } : null),
    listen: () => () => {},
    version: "0.2.0",
    os: "linux",
    setTitle: () => Promise.resolve(),
    isFullscreen: () => Promise.resolve(false),
    setFullscreen: () => Promise.resolve(),
  };
}

// Runs inside the page: answers get_show with the given show and logs every call with its time.
export function recordingShell(show) {
  const calls = [];
  window.__calls = calls;
  const base = window.__TEMBRIN__.invoke;
  window.__TEMBRIN__.invoke = (cmd, args) => {
    calls.push({ cmd, t: performance.now(), n: Array.isArray(args?.changes) ? args.changes.length : 0 });
    if (cmd === "get_show") return Promise.resolve(show);
    return base(cmd, args);
  };
}

// Runs inside the page: logs every call with its time, answers get_show with `doc` and each get_status with
// executors 1 to `rows` all active; `row` is the source of (id, tick, phase) => { current, next, progress },
// the tick counting the reports and the output level falling with the phase.
export function pollingShell({ doc, rows, row }) {
  const calls = [];
  window.__calls = calls;
  const rowOf = new Function(`return ${row}`)();
  let tick = 0;
  const status = () => {
    tick += 1;
    const executors = [];
    for (let id = 1; id <= rows; id += 1) {
      const phase = ((tick + id) % 20) / 20;
      executors.push({ id, ...rowOf(id, tick, phase), active: true, level: 1, out: 1 - phase });
    }
    return { master: 1, blackout: false, artnetBound: true, artnetOk: true, nodes: [], usb: { state: "off", message: "", port: null, kind: "pro", fps: 0 }, tests: [], tubeTest: null, executors, frozen: false, file: { path: null, fileName: null, dirty: false, savedAt: 0 } };
  };
  const base = window.__TEMBRIN__.invoke;
  window.__TEMBRIN__.invoke = (cmd, args) => {
    calls.push({ cmd, t: performance.now() });
    if (cmd === "get_show") return Promise.resolve(doc);
    if (cmd === "get_status") return Promise.resolve(status());
    return base(cmd, args);
  };
}

// A new page on the console at `origin`, once its splash is gone. `scripts`: [function, argument] pairs run in
// the page, in order, over the base shell; none on a page served by the host, which brings its own bridge.
export async function openConsole(browser, origin, { scripts = [], viewport = { width: 1440, height: 900 }, ...options } = {}) {
  const page = await browser.newPage({ viewport, ...options });
  if (scripts.length) await page.addInitScript(baseShell);
  for (const [script, arg] of scripts) await page.addInitScript(script, arg);
  await page.goto(origin + "/");
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 30_000 });
  return page;
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

export function p95(values) {
  return [...values].sort((a, b) => a - b)[Math.floor(values.length * 0.95)];
}
