// The live page: 20 cards of 12 scene buttons redrawn by status reports every 100 ms in which every card's
// output level changes, and the assignment mode's badge pass over 300 marked buttons. Prints figures.
import { inOwnNetwork } from "./support/network.mjs";
import { median, openConsole, pollingShell, startPage } from "./support/page.mjs";
import { profileFor, scriptPerWindow } from "./support/profile.mjs";
import { largeRig } from "./support/rig.mjs";

inOwnNetwork(import.meta.url);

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

// Every card's current cue moves on each second.
const movingCue = (id, tick) => ({ current: Math.floor(tick / 10 + id) % 12, next: Math.floor(tick / 10 + id + 1) % 12, progress: 1 });

async function livePage() {
  const site = await startPage();
  try {
    const page = await openConsole(site.browser, site.origin, { scripts: [[pollingShell, { doc: show(), rows: kCards, row: movingCue.toString() }]] });
    await page.getByRole("tab", { name: "LIVE" }).click();
    await page.waitForFunction((n) => document.querySelectorAll(".lcard__scene").length === n, kCards * kButtons, { timeout: 30_000 });
    await page.waitForTimeout(1000);
    const cdp = await page.context().newCDPSession(page);
    const polls0 = await page.evaluate(() => window.__calls.filter((c) => c.cmd === "get_status").length);
    const profile = await profileFor(page, cdp, kSeconds * 1000);
    const polls = (await page.evaluate(() => window.__calls.filter((c) => c.cmd === "get_status").length)) - polls0;
    // One status report in each 100 ms window.
    const { pick } = scriptPerWindow(profile);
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
