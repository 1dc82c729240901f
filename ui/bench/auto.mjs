// The automatic page on a large rig: placeAutoPage for 200 fixtures in 5 zones with tube looks on
// (target < 150 ms), then the set_show it makes: its size and the real core's time to take it.
// Prints figures, asserts nothing.
import { fileURLToPath } from "node:url";
import { createServer } from "vite";
import { hostPath, startHost } from "./support/host.mjs";
import { inOwnNetwork } from "./support/network.mjs";
import { launchChromium, median, openConsole } from "./support/page.mjs";

const uiRoot = fileURLToPath(new URL("..", import.meta.url));

inOwnNetwork(import.meta.url);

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

const core = await startHost();
if (!core) {
  console.log(`core set_show: no host at ${hostPath} (build it, or set TEMBRIN_HOST)`);
} else {
  try {
    const browser = await launchChromium();
    const page = await openConsole(browser, core.origin);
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
    core.close();
  }
}
