// The tube front view with 64 tubes of 170 LEDs, all lit and new colours on every preview answer:
// the page's frame rate and one redraw's time; then the real core's tube_preview round trip over
// its HTTP mode. Prints figures, asserts nothing.
import { hostPath, startHost } from "./support/host.mjs";
import { inOwnNetwork } from "./support/network.mjs";
import { launchChromium, median, openConsole, p95, startPage } from "./support/page.mjs";

inOwnNetwork(import.meta.url);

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

// Runs in the page: the tube table, and a preview with new colours on every answer.
function tubeShell(config) {
  const n = config.tubes.reduce((s, t) => s + t.led, 0) * 3;
  let seed = 1;
  const base = window.__TEMBRIN__.invoke;
  window.__TEMBRIN__.invoke = (cmd, args) => {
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
    return base(cmd, args);
  };
}

const site = await startPage();
try {
  const page = await openConsole(site.browser, site.origin, { scripts: [[tubeShell, tubes]] });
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
  console.log(`tube view, ${kTubes} × ${kLeds} LEDs: ${fps.toFixed(1)} frames/s over 5 s, ${draws.length} redraws`);
  console.log(`  redraw: median ${median(draws).toFixed(2)} ms, p95 ${p95(draws).toFixed(2)} ms`);
  await page.close();
} finally {
  await site.close();
}

// The real core: the same table installed, tube_preview through the HTTP bridge from the page.
const core = await startHost();
if (!core) {
  console.log(`core tube_preview: no host at ${hostPath} (build it, or set TEMBRIN_HOST)`);
} else {
  try {
    const browser = await launchChromium();
    const page = await openConsole(browser, core.origin);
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
    console.log(`core tube_preview over HTTP (${times.size} bytes): median ${median(times.out).toFixed(2)} ms, p95 ${p95(times.out).toFixed(2)} ms`);
    await browser.close();
  } finally {
    core.close();
  }
}
