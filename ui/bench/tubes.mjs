// The tube front view with 64 tubes of 170 LEDs, all lit and new colours on every preview answer:
// the page's frame rate and one redraw's time; then the real core's tube_preview round trip over
// its HTTP mode. Prints figures, asserts nothing.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { build } from "vite";
import { median, startPage } from "./support/page.mjs";

const self = fileURLToPath(import.meta.url);
const uiRoot = fileURLToPath(new URL("..", import.meta.url));

// The host broadcasts at start: everything below runs in a network namespace of its own.
if (!process.env.TEMBRIN_BENCH_NS) {
  const run = spawnSync("unshare", ["-n", "sh", "-c", 'ip link set lo up && exec "$@"', "bench", process.execPath, self], {
    stdio: "inherit",
    env: { ...process.env, TEMBRIN_BENCH_NS: "1" },
  });
  process.exit(run.status ?? 1);
}

const kTubes = 64;
const kLeds = 170;
const tubes = {
  nodeId: "tubes",
  brightness: 1,
  colorOrder: "RGB",
  gamma: 1,
  pxPerUniverse: 170,
  generator: { count: kTubes, led: kLeds, order: "leftToRight", dir: "up", extraCount: 0, extraLed: 120, extraDir: "up", addressing: "continuous", universe: 0, address: 1 },
  tubes: Array.from({ length: kTubes }, (_, i) => ({ name: `Tube ${i + 1}`, zone: "matrix", pos: i + 1, led: kLeds, dir: "up", universe: i, address: 1 })),
};

function tubeShell(config) {
  const n = config.tubes.reduce((s, t) => s + t.led, 0) * 3;
  let seed = 1;
  window.__TEMBRIN__ = {
    invoke: (cmd) => {
      if (cmd === "get_show") return Promise.resolve({ version: 1, name: "Banc", fixtures: [] });
      if (cmd === "get_tubes_config") return Promise.resolve(config);
      if (cmd === "tube_preview") {
        const bytes = new Uint8Array(n);
        for (let i = 0; i < n; i += 1) {
          seed = (seed * 1103515245 + 12345) & 0x7fffffff;
          bytes[i] = 1 + (seed >> 16) % 255;
        }
        return Promise.resolve(bytes);
      }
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

const site = await startPage();
try {
  const page = await site.browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.addInitScript(tubeShell, tubes);
  await page.goto(site.origin + "/");
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 20_000 });
  await page.getByRole("tab", { name: "Matrice LED" }).click();
  await page.locator(".ledview__canvas").waitFor();
  const figures = await page.evaluate(async () => {
    // One redraw: from its clearRect to the end of that task.
    const draws = [];
    const proto = CanvasRenderingContext2D.prototype;
    const clear = proto.clearRect;
    proto.clearRect = function (...args) {
      const t0 = performance.now();
      queueMicrotask(() => draws.push(performance.now() - t0));
      return clear.apply(this, args);
    };
    const frames = [];
    await new Promise((done) => {
      const start = performance.now();
      const step = (t) => {
        frames.push(t);
        if (t - start < 5000) requestAnimationFrame(step);
        else done();
      };
      requestAnimationFrame(step);
    });
    proto.clearRect = clear;
    return { frames, draws };
  });
  const { frames, draws } = figures;
  const fps = ((frames.length - 1) * 1000) / (frames.at(-1) - frames[0]);
  const sorted = [...draws].sort((a, b) => a - b);
  console.log(`tube view, ${kTubes} × ${kLeds} LEDs: ${fps.toFixed(1)} frames/s over 5 s, ${draws.length} redraws`);
  console.log(`  redraw: median ${median(draws).toFixed(2)} ms, p95 ${sorted[Math.floor(sorted.length * 0.95)].toFixed(2)} ms`);
  await page.close();
} finally {
  await site.close();
}

// The real core: the same table installed, tube_preview through the HTTP bridge from the page.
const host = process.env.TEMBRIN_HOST ?? join(uiRoot, "../build/tembrin-core-host");
if (!existsSync(host)) {
  console.log(`core tube_preview: no host at ${host} (build it, or set TEMBRIN_HOST)`);
} else {
  const pages = mkdtempSync(join(tmpdir(), "tembrin-bench-pages-"));
  const data = mkdtempSync(join(tmpdir(), "tembrin-bench-data-"));
  await build({ root: uiRoot, logLevel: "warn", build: { outDir: pages, emptyOutDir: true } });
  const child = spawn(host, ["--http", "0", "--http-root", pages], { env: { ...process.env, XDG_DATA_HOME: data }, stdio: "pipe" });
  try {
    const port = await new Promise((resolve, reject) => {
      let text = "";
      child.stdout.on("data", (d) => {
        text += d;
        const m = /\{"event":"http","payload":(\d+)\}/.exec(text);
        if (m) resolve(Number(m[1]));
      });
      child.once("exit", () => reject(new Error("the host ended")));
    });
    const browser = await chromium.launch({
      executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
      headless: true,
      args: ["--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
    });
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${port}/`);
    await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 20_000 });
    const times = await page.evaluate(async (config) => {
      const shell = window.__TEMBRIN__;
      await shell.invoke("set_tubes_config", { config });
      const out = [];
      let size = 0;
      for (let i = 0; i < 300; i += 1) {
        const t0 = performance.now();
        const reply = await shell.invoke("tube_preview");
        out.push(performance.now() - t0);
        size = reply.length ?? reply.byteLength;
      }
      return { out, size };
    }, tubes);
    const sorted = [...times.out].sort((a, b) => a - b);
    console.log(
      `core tube_preview over HTTP (${times.size} bytes): median ${median(times.out).toFixed(2)} ms, p95 ${sorted[Math.floor(sorted.length * 0.95)].toFixed(2)} ms`,
    );
    await browser.close();
  } finally {
    child.stdin.end();
    child.kill();
    rmSync(pages, { recursive: true, force: true });
    rmSync(data, { recursive: true, force: true });
  }
}
