// The live page: 20 cards of 12 scene buttons redrawn by status reports every 100 ms in which every card's
// output level changes, and the assignment mode's badge pass over 300 marked buttons. Prints figures.
import { largeRig } from "./support/rig.mjs";
import { median, startPage } from "./support/page.mjs";

const kSeconds = Number(process.env.BENCH_SECONDS ?? 20);
const kCards = 20;
const kButtons = 12;

function show() {
  const doc = largeRig(40, 20);
  const scenes = [];
  const executors = [];
  for (let e = 1; e <= kCards; e += 1) {
    const cues = [];
    for (let b = 0; b < kButtons; b += 1) {
      const id = (e - 1) * kButtons + b + 1;
      const values = {};
      // Colour cards, level cards and plain lists, as a generated page has them.
      if (e % 3 === 0) values[`${(id % 40) + 1}.dimmer`] = (id * 997) % 65536;
      else if (e % 3 === 1) values[`${(id % 40) + 1}.red`] = (id * 997) % 65536;
      else values[`${(id % 40) + 1}.gobo`] = (b + 1) * 256;
      scenes.push({ id, name: `Page · Scène ${b + 1} · ${e}`, fade: 0, values, effects: [], ...(e % 3 === 1 ? { swatch: "#FF5A00" } : {}) });
      cues.push(id);
    }
    executors.push({ id: e, name: `Exécuteur ${e}`, named: true, cues });
  }
  return { ...doc, scenes, executors, execCount: kCards };
}

// Runs inside the page: every get_status has all rows active, a moving current cue and a new output level.
function pollingShell(doc) {
  const calls = [];
  window.__calls = calls;
  let tick = 0;
  const status = () => {
    tick += 1;
    const executors = [];
    for (let id = 1; id <= 20; id += 1) {
      const phase = ((tick + id) % 20) / 20;
      executors.push({ id, current: Math.floor(tick / 10 + id) % 12, next: Math.floor(tick / 10 + id + 1) % 12, progress: 1, active: true, level: 1, out: 1 - phase });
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
}

async function livePage() {
  const site = await startPage();
  try {
    const page = await site.browser.newPage({ viewport: { width: 1440, height: 900 } });
    await page.addInitScript(pollingShell, show());
    await page.goto(site.origin + "/");
    await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 30_000 });
    await page.getByRole("tab", { name: "LIVE" }).click();
    await page.waitForFunction((n) => document.querySelectorAll(".lcard__scene").length === n, kCards * kButtons, { timeout: 30_000 });
    await page.waitForTimeout(1000);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
    const polls0 = await page.evaluate(() => window.__calls.filter((c) => c.cmd === "get_status").length);
    await cdp.send("Profiler.start");
    await page.waitForTimeout(kSeconds * 1000);
    const { profile } = await cdp.send("Profiler.stop");
    const polls = (await page.evaluate(() => window.__calls.filter((c) => c.cmd === "get_status").length)) - polls0;

    // Sampled script time of the console's bundle in each 100 ms window, one status report each.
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
    console.log(`${polls} status reports in ${kSeconds} s, ${kCards} cards × ${kButtons} buttons, every card's level changing`);
    console.log(
      `console script per report (100 ms window): median ${pick(0.5).toFixed(2)} ms (target < 5 ms), p95 ${pick(0.95).toFixed(2)} ms, max ${pick(1).toFixed(2)} ms`,
    );
  } finally {
    await site.close();
  }
}

async function badgePass() {
  const site = await startPage("bench/support/badges.html");
  try {
    const page = await site.browser.newPage({ viewport: { width: 1440, height: 900 } });
    await page.goto(site.origin + "/bench/support/badges.html");
    await page.waitForFunction(() => typeof window.runBadges === "function", undefined, { timeout: 30_000 });
    const [first] = await page.evaluate(() => window.runBadges(1, false));
    const steady = await page.evaluate(() => window.runBadges(200, false));
    const moved = await page.evaluate(() => window.runBadges(200, true));
    console.log(`badge pass over 300 marked buttons: first ${first.toFixed(2)} ms (creates the badges)`);
    console.log(`  nothing moved: median ${median(steady).toFixed(3)} ms (target < 3 ms); every button moved (after the page's layout): median ${median(moved).toFixed(3)} ms`);
  } finally {
    await site.close();
  }
}

await livePage();
await badgePass();
