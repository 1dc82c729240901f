// The programmer with a large rig (200 RGBWA+UV pars and 100 beams, all selected): how long a colour
// tile takes to reach set_values and to redraw, and the script time of an encoder drag. Prints figures.
import { inOwnNetwork } from "./support/network.mjs";
import { median, openConsole, recordingShell, startPage } from "./support/page.mjs";
import { bundleTimer } from "./support/profile.mjs";
import { largeRig } from "./support/rig.mjs";

inOwnNetwork(import.meta.url);

const site = await startPage();
try {
  const page = await openConsole(site.browser, site.origin, { scripts: [[recordingShell, largeRig(200, 100)]] });
  await page.locator('[data-sc="pool:group:Gauche"]').click();
  await page.locator('[data-sc="pool:group:Droite"]').click({ modifiers: ["Shift"] });
  const count = await page.evaluate(() => document.querySelector(".phead__chips")?.textContent ?? "");
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  // The console's own script only: sampled time inside the pages' bundle.
  const bundleMs = await bundleTimer(cdp);
  // All script the page runs, the driver's injected helpers included.
  const scriptSeconds = async () =>
    (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "ScriptDuration").value;

  // A colour tile: from the click to the set_values call, and the script of the click and redraw.
  const toCall = [];
  const script = [];
  for (let i = 0; i < 20; i += 1) {
    const name = i % 2 === 0 ? "Rouge" : "Bleu";
    const before = await scriptSeconds();
    const ms = await page.evaluate(async (sc) => {
      const calls = window.__calls;
      const seen = calls.length;
      const t0 = performance.now();
      document.querySelector(`[data-sc="${sc}"]`).click();
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      const call = calls.slice(seen).find((c) => c.cmd === "set_values");
      return call ? call.t - t0 : NaN;
    }, `pool:color:${name}`);
    script.push(((await scriptSeconds()) - before) * 1000);
    toCall.push(ms);
  }

  // An encoder drag at 60 moves a second.
  const knob = page.locator(".enc__knob").first();
  const box = await knob.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  const moves = 60;
  const before = await scriptSeconds();
  const dragBundle = await bundleMs(async () => {
    for (let i = 1; i <= moves; i += 1) {
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 - i * 2);
      await page.waitForTimeout(1000 / 60);
    }
  });
  const dragScript = ((await scriptSeconds()) - before) * 1000;
  await page.mouse.up();
  const sent = await page.evaluate(() => window.__calls.filter((c) => c.cmd === "set_values").at(-1)?.n ?? 0);

  console.log(`selection: ${count.slice(0, 60)}…`);
  console.log(`colour tile → set_values: median ${median(toCall).toFixed(2)} ms, max ${Math.max(...toCall).toFixed(2)} ms (20 clicks)`);
  console.log(`colour tile click and redraw, script: median ${median(script).toFixed(2)} ms, max ${Math.max(...script).toFixed(2)} ms`);
  console.log(
    `encoder drag, per move: ${(dragBundle / moves).toFixed(2)} ms of the console's script, ` +
      `${(dragScript / moves).toFixed(2)} ms of all page script with the driver's (${moves} moves at 60/s, ${sent} changes per set_values)`,
  );
} finally {
  await site.close();
}
