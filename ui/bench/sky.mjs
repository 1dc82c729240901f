// The sky view over the reference rig: 20 fixtures dragged at 60 Hz while output answers arrive every
// 80 ms, the page's frame rate and one redraw's time (looks and commit) in Debian's Chromium; then the
// visual model over the whole rig per pass in Node. Prints figures, asserts nothing.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { runnerImport } from "vite";
import { inOwnNetwork } from "./support/network.mjs";
import { median, openConsole, p95, startPage } from "./support/page.mjs";
import { referenceRig, rigOutput } from "./support/referenceRig.mjs";

const uiRoot = fileURLToPath(new URL("..", import.meta.url));

inOwnNetwork(import.meta.url);

const show = referenceRig();
// Runs in the page: the rig, and the output of its running show.
function rigShell({ show, output }) {
  const rigOutput = new Function(`return ${output}`)();
  window.__skyRedraws = [];
  const base = window.__TEMBRIN__.invoke;
  window.__TEMBRIN__.invoke = (cmd, args) => {
    if (cmd === "get_show") return Promise.resolve(show);
    if (cmd === "get_output") return Promise.resolve(rigOutput(show, performance.now() / 1000));
    return base(cmd, args);
  };
}

const site = await startPage();
try {
  const page = await openConsole(site.browser, site.origin, { scripts: [[rigShell, { show, output: rigOutput.toString() }]] });
  await page.locator("[data-fixture]").first().waitFor();
  await page.waitForTimeout(1000);
  // Twenty pars of the first row: one click, then Shift-clicks.
  const ids = show.fixtures.filter((f) => f.profile === "projecteur-rgbwa-uv-10").slice(0, 20).map((f) => f.id);
  for (const [i, id] of ids.entries()) {
    await page.locator(`[data-fixture="${id}"]`).click({ modifiers: i === 0 ? [] : ["Shift"], force: true });
  }
  const start = await page.locator(`[data-fixture="${ids[0]}"]`).boundingBox();
  const x0 = start.x + start.width / 2;
  const y0 = start.y + start.height / 2;
  await page.evaluate(() => {
    window.__skyRedraws.length = 0;
    window.__frames = [];
    const step = (t) => {
      window.__frames.push(t);
      if (!window.__stopFrames) requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
  await page.mouse.move(x0, y0);
  await page.mouse.down();
  const kSeconds = 5;
  const t0 = Date.now();
  for (let i = 0; Date.now() - t0 < kSeconds * 1000; i += 1) {
    const a = (i / 60) * Math.PI;
    await page.mouse.move(x0 + 60 * Math.sin(a), y0 + 40 * Math.sin(2 * a));
    const next = t0 + ((i + 1) * 1000) / 60;
    await new Promise((done) => setTimeout(done, Math.max(0, next - Date.now())));
  }
  const { frames, draws } = await page.evaluate(() => {
    window.__stopFrames = true;
    return { frames: window.__frames, draws: [...window.__skyRedraws] };
  });
  await page.mouse.up();
  const fps = ((frames.length - 1) * 1000) / (frames.at(-1) - frames[0]);
  console.log(`sky view, ${show.fixtures.length} fixtures, 20 dragged at 60 Hz, output every 80 ms: ${fps.toFixed(1)} frames/s over ${kSeconds} s`);
  console.log(`  redraw (looks and commit): median ${median(draws).toFixed(2)} ms, p95 ${p95(draws).toFixed(2)} ms over ${draws.length} redraws`);
  await page.close();
} finally {
  await site.close();
}

// The visual model alone: every fixture's look once per pass, with the rig's show profiles registered.
const folder = mkdtempSync(join(tmpdir(), "tembrin-bench-look-"));
try {
  const entry = join(folder, "pass.ts");
  writeFileSync(
    entry,
    [
      `import { registerProfiles, findProfile } from ${JSON.stringify(join(uiRoot, "src/profiles/registry.ts"))};`,
      `import { expandFixtures } from ${JSON.stringify(join(uiRoot, "src/show/fixtures.ts"))};`,
      `import { computeFixtureLook } from ${JSON.stringify(join(uiRoot, "src/look/fixtureLook.ts"))};`,
      "export function setup(show: { profiles: unknown[] }) { registerProfiles(show.profiles); return expandFixtures(show); }",
      "export function pass(fixtures: { profile: string; id: number; mode: string }[], values: Record<string, number>, t: number) {",
      "  let level = 0;",
      "  for (const f of fixtures) level += computeFixtureLook(findProfile(f.profile), f, values, t).level;",
      "  return level;",
      "}",
    ].join("\n"),
  );
  const { module } = await runnerImport(entry, { root: uiRoot, logLevel: "warn", configFile: false });
  const fixtures = module.setup(show);
  const frames = Array.from({ length: 50 }, (_, i) => rigOutput(show, i * 0.08));
  for (let i = 0; i < 200; i += 1) module.pass(fixtures, frames[i % frames.length], i * 0.08);
  const times = [];
  for (let i = 0; i < 2000; i += 1) {
    const t = performance.now();
    module.pass(fixtures, frames[i % frames.length], i * 0.016);
    times.push(performance.now() - t);
  }
  console.log(
    `computeFixtureLook over the rig (${fixtures.length} fixtures and parts), per pass in Node: median ${median(times).toFixed(3)} ms, p95 ${p95(times).toFixed(3)} ms`,
  );
} finally {
  rmSync(folder, { recursive: true, force: true });
}
