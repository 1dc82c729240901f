// 255 executors of 3 cues each, with status reports every 100 ms in which every row's progress and out
// change: the console's script per 100 ms window (one poll each) over 30 s, and the long tasks. Prints figures.
import { inOwnNetwork } from "./support/network.mjs";
import { openConsole, pollingShell, startPage } from "./support/page.mjs";
import { profileFor, scriptPerWindow } from "./support/profile.mjs";
import { largeRig } from "./support/rig.mjs";

inOwnNetwork(import.meta.url);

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

// Every row on its own cue with a new progress on each report.
const fading = (id, tick, phase) => ({ current: id % 3, next: (id + 1) % 3, progress: phase });

// Runs inside the page: the long tasks, from the start.
function watchLongTasks() {
  window.__long = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__long.push(e.duration);
  }).observe({ type: "longtask", buffered: true });
}

const site = await startPage();
try {
  const page = await openConsole(site.browser, site.origin, { scripts: [[pollingShell, { doc: show(), rows: 255, row: fading.toString() }], [watchLongTasks]] });
  await page.waitForFunction(() => document.querySelectorAll(".exec[data-exec]").length === 255, undefined, { timeout: 30_000 });
  await page.waitForTimeout(1000);
  await page.evaluate(() => (window.__long.length = 0));
  const cdp = await page.context().newCDPSession(page);
  const polls0 = await page.evaluate(() => window.__calls.filter((c) => c.cmd === "get_status").length);
  const profile = await profileFor(page, cdp, kSeconds * 1000);
  const polls = (await page.evaluate(() => window.__calls.filter((c) => c.cmd === "get_status").length)) - polls0;
  const longTasks = await page.evaluate(() => window.__long.slice());
  const { perWindow, pick } = scriptPerWindow(profile);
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
