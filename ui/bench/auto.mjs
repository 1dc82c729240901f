// The automatic page on a large rig: placeAutoPage for 200 fixtures in 5 zones with tube looks on
// (target < 150 ms), then the set_show it makes: its size and the real core's time to take it.
// Prints figures, asserts nothing.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { build, createServer } from "vite";
import { median } from "./support/page.mjs";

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

// 140 pars and 60 beams spread over the room, 40 in each of 5 zones.
function zonedRig() {
  const fixtures = [];
  for (let i = 0; i < 200; i += 1) {
    const beam = i % 10 >= 7;
    fixtures.push({
      id: i + 1,
      name: `${beam ? "Beam" : "Par"} ${i + 1}`,
      profile: beam ? "shehds-beam-350-17r" : "projecteur-rgbwa-uv-10",
      mode: beam ? "16" : "10",
      universe: 1 + Math.floor(i / 20),
      address: 1 + (i % 20) * 16,
      x: (i + 0.5) / 200,
      y: beam ? 0.1 : 0.35,
    });
  }
  const zones = Array.from({ length: 5 }, (_, z) => ({
    id: z + 1,
    name: `Zone ${z + 1}`,
    color: "#FF5A00",
    x: (z + 0.5) / 5,
    y: 0.7,
    fixtures: fixtures.slice(z * 40, z * 40 + 40).map((f) => f.id),
  }));
  return { version: 1, name: "Grande salle", fixtures, zones };
}

const vite = await createServer({ root: uiRoot, logLevel: "warn", server: { middlewareMode: true }, appType: "custom" });
let payload;
try {
  const { placeAutoPage } = await vite.ssrLoadModule("/src/auto/place.ts");
  const { defaultAutoSettings } = await vite.ssrLoadModule("/src/auto/generate.ts");
  const { compileShow } = await vite.ssrLoadModule("/src/show/compile.ts");
  const show = zonedRig();
  const time = (settings, fresh) => {
    const runs = [];
    let placed;
    for (let i = 0; i < 15; i += 1) {
      const t0 = performance.now();
      placed = placeAutoPage(show, settings, true, fresh);
      runs.push(performance.now() - t0);
    }
    return { runs, placed };
  };
  const whole = time(defaultAutoSettings, true);
  const zone = time({ ...defaultAutoSettings, zone: 3 }, false);
  const r = whole.placed.result;
  console.log(`placeAutoPage, 200 fixtures in 5 zones, tube looks on: ${r.count} executors, ${r.scenes} scenes`);
  console.log(`  whole-show page: median ${median(whole.runs).toFixed(1)} ms, first run ${whole.runs[0].toFixed(1)} ms (target < 150 ms)`);
  console.log(`  one zone page:   median ${median(zone.runs).toFixed(1)} ms`);
  const tables = compileShow(whole.placed.show, 64);
  payload = { show: whole.placed.show, fixtures: tables.fixtures, executors: tables.executors, aim: tables.aim };
  console.log(`  set_show payload: ${(JSON.stringify(payload).length / 1024).toFixed(0)} KiB`);
} finally {
  await vite.close();
}

const host = process.env.TEMBRIN_HOST ?? join(uiRoot, "../build/tembrin-core-host");
if (!existsSync(host)) {
  console.log(`core set_show: no host at ${host} (build it, or set TEMBRIN_HOST)`);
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
    const times = await page.evaluate(async (args) => {
      const out = [];
      for (let i = 0; i < 10; i += 1) {
        const t0 = performance.now();
        await window.__TEMBRIN__.invoke("set_show", args);
        out.push(performance.now() - t0);
      }
      return out;
    }, payload);
    console.log(`core set_show of that page over HTTP: median ${median(times).toFixed(1)} ms, first ${times[0].toFixed(1)} ms`);
    await browser.close();
  } finally {
    child.stdin.end();
    child.kill();
    rmSync(pages, { recursive: true, force: true });
    rmSync(data, { recursive: true, force: true });
  }
}
