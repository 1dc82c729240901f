// The 3D view in Debian's Chromium with software WebGL (SwiftShader), under Xvfb when it is there:
// the reference rig (both prisms on the beams, 64 × 170 LEDs, haze 0.5, crowd on) at 1440 × 900 — JS
// time per frame without the drawing, draw calls, heap over the run and the frame rate — then a club rig
// (4 beams, 8 pars, crowd, no tubes) at 960 × 600. Prints figures, asserts nothing.
import { inOwnNetwork } from "./support/network.mjs";
import { launchChromium, median, openConsole, p95, startPage } from "./support/page.mjs";
import { referenceRig, rigOutput, rigTubes } from "./support/referenceRig.mjs";

const kSeconds = Number(process.env.TEMBRIN_BENCH_SECONDS ?? 60);

// Chromium stays on loopback, and draws on an X server of its own when there is one.
const headed = inOwnNetwork(import.meta.url, { screen: true });

// Runs in the page: the show, the output of a running show, a tube preview with new colours each time.
function viewShell({ show, output, tubes, withTubes }) {
  const rigOutput = new Function(`return ${output}`)();
  const leds = tubes.tubes.reduce((n, t) => n + t.led, 0);
  let seed = 1;
  localStorage.setItem("tembrin-left", "3d");
  localStorage.setItem("tembrin-3d", '{"haze":0.5,"people":true}');
  window.__tembrin3dTest = {};
  const status = {
    master: 1,
    blackout: false,
    artnetBound: true,
    artnetOk: true,
    nodes: [{ id: "tubes", state: "sending", message: "", fps: 40, detected: null }],
    usb: { state: "off", message: "", port: null, kind: null, fps: 0 },
    tests: [],
    tubeTest: null,
    executors: [],
    frozen: false,
    file: { path: null, fileName: null, dirty: false, savedAt: null },
  };
  const base = window.__TEMBRIN__.invoke;
  window.__TEMBRIN__.invoke = (cmd, args) => {
    if (cmd === "get_show") return Promise.resolve(show);
    if (cmd === "get_status") return Promise.resolve(status);
    if (cmd === "get_output") {
      const out = rigOutput(show, performance.now() / 1000);
      for (const f of show.fixtures) {
        if (f.profile !== "shehds-beam-350-17r") continue;
        out[`${f.id}.prism1`] = 65535;
        out[`${f.id}.prism2`] = 65535;
      }
      return Promise.resolve(out);
    }
    if (cmd === "get_tubes_config" && withTubes) return Promise.resolve(tubes);
    if (cmd === "tube_preview") {
      const bytes = new Uint8Array(leds * 3);
      for (let i = 0; i < bytes.length; i += 1) {
        seed = (seed * 1103515245 + 12345) & 0x7fffffff;
        bytes[i] = 1 + ((seed >> 16) % 255);
      }
      return Promise.resolve(bytes);
    }
    return base(cmd, args);
  };
}

async function openView(browser, origin, viewport, show, withTubes) {
  const page = await openConsole(browser, origin, {
    scripts: [[viewShell, { show, output: rigOutput.toString(), tubes: rigTubes, withTubes }]],
    viewport,
    deviceScaleFactor: 1,
  });
  await page.getByRole("img", { name: "Vue 3D de la salle" }).waitFor({ timeout: 30_000 });
  await page.waitForFunction(() => (window.__tembrin3dTest.frames ?? 0) > 5, undefined, { timeout: 60_000 });
  return page;
}

// Frames for `seconds`: JS time of each frame without the drawing, draw calls, and the frame times.
function sampleFrames(page, seconds) {
  return page.evaluate(
    (ms) =>
      new Promise((done) => {
        const probe = window.__tembrin3dTest;
        const js = [];
        const calls = new Set();
        const stamps = [];
        const start = performance.now();
        const step = (t) => {
          stamps.push(t);
          js.push(probe.jsMs);
          calls.add(probe.calls());
          if (t - start < ms) requestAnimationFrame(step);
          else done({ js, calls: [...calls], stamps });
        };
        requestAnimationFrame(step);
      }),
    seconds * 1000,
  );
}

const fps = (stamps) => ((stamps.length - 1) * 1000) / (stamps.at(-1) - stamps[0]);

const site = await startPage();
const browser = headed
  ? await launchChromium({ headless: false, args: ["--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"] })
  : site.browser;
try {
  const show = referenceRig();
  const page = await openView(browser, site.origin, { width: 1440, height: 900 }, show, true);
  const cdp = await page.context().newCDPSession(page);
  const heap = async () => {
    await cdp.send("HeapProfiler.collectGarbage");
    return (await cdp.send("Runtime.getHeapUsage")).usedSize / 1e6;
  };
  const heaps = [await heap()];
  const js = [];
  const stamps = [];
  const calls = new Set();
  for (let s = 0; s < kSeconds; s += 10) {
    const part = await sampleFrames(page, Math.min(10, kSeconds - s));
    js.push(...part.js);
    part.calls.forEach((c) => calls.add(c));
    stamps.push(fps(part.stamps));
    heaps.push(await heap());
  }
  console.log(`3D view, reference rig (${show.fixtures.length} fixtures, 64 × 170 LEDs, crowd) at 1440 × 900${headed ? " under Xvfb" : " headless"}:`);
  console.log(`  JS per frame without render(): median ${median(js).toFixed(2)} ms, p95 ${p95(js).toFixed(2)} ms over ${js.length} frames`);
  const spread = [...calls];
  console.log(`  draw calls per frame: ${Math.min(...spread)} to ${Math.max(...spread)} (beams hidden and shown as the show plays)`);
  console.log(`  software frame rate: ${stamps.map((f) => f.toFixed(1)).join(", ")} frames/s (per 10 s)`);
  console.log(`  heap after GC over ${kSeconds} s: ${heaps.map((h) => h.toFixed(1)).join(" → ")} MB`);
  await page.close();

  const club = {
    version: 1,
    name: "Club",
    fixtures: [
      ...[0.3, 0.43, 0.57, 0.7].map((x, i) => ({ id: i + 1, name: `Beam ${i + 1}`, profile: "shehds-beam-350-17r", mode: "16", universe: 1, address: 1 + i * 16, x, y: 0.28 })),
      ...Array.from({ length: 8 }, (_, i) => ({ id: 5 + i, name: `Par ${i + 1}`, profile: "projecteur-rgbwa-uv-10", mode: "10", universe: 2, address: 1 + i * 10, x: 0.2 + i * 0.085, y: 0.28 })),
    ],
  };
  const small = await openView(browser, site.origin, { width: 960, height: 600 }, club, false);
  const run = await sampleFrames(small, 10);
  console.log(`3D view, club rig (4 beams, 8 pars, crowd, no tubes) at 960 × 600: ${fps(run.stamps).toFixed(1)} frames/s, JS per frame median ${median(run.js).toFixed(2)} ms`);
  await small.close();
} finally {
  if (headed) await browser.close();
  await site.close();
}
