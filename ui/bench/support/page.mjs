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
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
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

// Runs inside the page: answers get_show with the given show and logs every call with its time.
export function recordingShell(show) {
  const calls = [];
  window.__calls = calls;
  window.__TEMBRIN__ = {
    invoke: (cmd, args) => {
      calls.push({ cmd, t: performance.now(), n: Array.isArray(args?.changes) ? args.changes.length : 0 });
      if (cmd === "get_show") return Promise.resolve(show);
      if (cmd === "get_tubes_config") return Promise.resolve({ nodeId: "tubes", tubes: [] });
      return Promise.resolve(null);
    },
    listen: () => () => {},
    version: "0.2.0",
    os: "linux",
    setTitle: () => Promise.resolve(),
    isFullscreen: () => Promise.resolve(false),
    setFullscreen: () => Promise.resolve(),
  };
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
