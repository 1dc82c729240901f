// 255 executors of 3 cues each, with status reports every 100 ms in which every row's progress and out
// change: the console's script per 100 ms window (one poll each) over 30 s, and the long tasks. Prints figures.
import { largeRig } from "./support/rig.mjs";
import { startPage } from "./support/page.mjs";

const kSeconds = Number(process.env.BENCH_SECONDS ?? 30);

function show() {
  const doc = largeRig(100, 40);
  const scenes = [];
  for (let i = 1; i <= 60; i += 1) {
    const values = {};
    for (let f = 1; f <= 20; f += 1) values[`${((i * 7 + f) % 100) + 1}.dimmer`] = (i * 997) % 65536;
    scenes.push({ id: i, name: `Scène ${i}`, fade: 2, values, effects: [] });
  }
  const executors = [];
  for (let id = 1; id <= 255; id += 1) executors.push({ id, name: "", cues: [1 + (id % 60), 1 + ((id + 1) % 60), 1 + ((id + 2) % 60)] });
  return { ...doc, scenes, executors, execCount: 255 };
}

// Runs inside the page: every get_status has all 255 rows active with a new progress and out.
function pollingShell(doc) {
  const calls = [];
  window.__calls = calls;
  let tick = 0;
  const status = () => {
    tick += 1;
    const executors = [];
    for (let id = 1; id <= 255; id += 1) {
      const phase = ((tick + id) % 20) / 20;
      executors.push({ id, current: id % 3, next: (id + 1) % 3, progress: phase, active: true, level: 1, out: 1 - phase });
    }
    return { master: 1, blackout: false, artnetBound: true, artnetOk: true, nodes: [], usb: { state: "off", message: "", port: null, kind: "pro", fps: 0 }, tests: [], tubeTest: null, executors, frozen: false, file: { path: null, fileName: null, dirty: false, savedAt: 0 } };
  };
  window.__TEMBRIN__ = {
    invoke: (cmd) => {
      calls.push({ cmd, t: performance.now() });
      if (cmd === "get_show") return Promise.resolve(doc);
      if (cmd === "get_status") return Promise.resolve(status());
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
  window.__long = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__long.push(e.duration);
  }).observe({ type: "longtask", buffered: true });
}

const site = await startPage();
try {
  const page = await site.browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.addInitScript(pollingShell, show());
  await page.goto(site.origin + "/");
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 30_000 });
  await page.waitForFunction(() => document.querySelectorAll(".exec[data-exec]").length === 255, undefined, { timeout: 30_000 });
  await page.waitForTimeout(1000);
  await page.evaluate(() => (window.__long.length = 0));
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
  const polls0 = await page.evaluate(() => window.__calls.filter((c) => c.cmd === "get_status").length);
  await cdp.send("Profiler.start");
  await page.waitForTimeout(kSeconds * 1000);
  const { profile } = await cdp.send("Profiler.stop");
  const polls = (await page.evaluate(() => window.__calls.filter((c) => c.cmd === "get_status").length)) - polls0;
  const longTasks = await page.evaluate(() => window.__long.slice());

  // Sampled script time of the console's bundle in each 100 ms window of the profile.
  const own = new Set(profile.nodes.filter((n) => /\/assets\/index-[^/]*\.js$/.test(n.callFrame.url)).map((n) => n.id));
  const windows = new Map();
  let t = profile.startTime;
  for (let i = 0; i < profile.samples.length; i += 1) {
    const dt = profile.timeDeltas[i] ?? 0;
    t += dt;
    if (!own.has(profile.samples[i])) continue;
    const w = Math.floor((t - profile.startTime) / 100_000);
    windows.set(w, (windows.get(w) ?? 0) + Math.min(dt, 2000) / 1000);
  }
  const count = Math.ceil((profile.endTime - profile.startTime) / 100_000);
  const perWindow = Array.from({ length: count }, (_, i) => windows.get(i) ?? 0).sort((a, b) => a - b);
  const pick = (q) => perWindow[Math.min(perWindow.length - 1, Math.floor(q * perWindow.length))];
  const total = perWindow.reduce((a, b) => a + b, 0);
  if (process.env.BENCH_TOP) {
    const self = new Map();
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    profile.samples.forEach((id, i) => {
      const n = byId.get(id);
      const k = `${n.callFrame.functionName || "(anon)"} ${n.callFrame.url.split("/").pop()}:${n.callFrame.lineNumber}:${n.callFrame.columnNumber}`;
      self.set(k, (self.get(k) ?? 0) + (profile.timeDeltas[i] ?? 0) / 1000);
    });
    for (const [k, ms] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`${ms.toFixed(0).padStart(7)} ms  ${k}`);
  }
  console.log(`${polls} status polls in ${kSeconds} s, 255 rows changing each time`);
  console.log(
    `console script per 100 ms window: median ${pick(0.5).toFixed(2)} ms, p95 ${pick(0.95).toFixed(2)} ms, max ${pick(1).toFixed(2)} ms; mean per poll ${(total / Math.max(1, polls)).toFixed(2)} ms`,
  );
  console.log(`long tasks over 50 ms: ${longTasks.length}${longTasks.length ? ` (longest ${Math.max(...longTasks).toFixed(0)} ms)` : ""}`);
} finally {
  await site.close();
}
