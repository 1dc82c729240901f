// The formation pad with 40 calibrated moving heads, all selected, dragged at 60 moves a second:
// the console's script per move and the set_values calls per move. Prints figures.
import { inOwnNetwork } from "./support/network.mjs";
import { median, openConsole, recordingShell, startPage } from "./support/page.mjs";
import { bundleTimer } from "./support/profile.mjs";

inOwnNetwork(import.meta.url);

function formationRig(heads = 40) {
  const fixtures = [];
  const calibration = {};
  for (let i = 0; i < heads; i += 1) {
    const id = i + 1;
    fixtures.push({
      id,
      name: `Beam ${id}`,
      profile: "shehds-beam-350-17r",
      mode: "16",
      universe: 1 + Math.floor(i / 32),
      address: 1 + (i % 32) * 16,
      x: (i + 0.5) / heads,
      y: 0.1,
    });
    calibration[id] = { panC: 30000 + i * 40, tiltC: 40000, calX: 0.5, calY: 0.72, window: [2000, 63000, 2000, 63000] };
  }
  return { version: 1, name: "Formation", fixtures, calibration };
}

const site = await startPage();
try {
  const page = await openConsole(site.browser, site.origin, { scripts: [[recordingShell, formationRig(40)]] });
  await page.locator('[data-sc="pool:group:Tous"]').click();
  await page.getByRole("tab", { name: /Position/ }).click();
  await page.getByRole("button", { name: "Formation" }).click();
  const pad = page.getByRole("application", { name: "Formation" });
  const box = await pad.boundingBox();

  const cdp = await page.context().newCDPSession(page);
  const bundleMs = await bundleTimer(cdp);
  const setValuesCount = () => page.evaluate(() => window.__calls.filter((c) => c.cmd === "set_values").length);

  const moves = 120;
  const perMoveCalls = [];
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  const ms = await bundleMs(async () => {
    for (let i = 1; i <= moves; i += 1) {
      const before = await setValuesCount();
      const a = (i / moves) * Math.PI * 2;
      await page.mouse.move(box.x + box.width * (0.5 + 0.3 * Math.cos(a)), box.y + box.height * (0.5 + 0.3 * Math.sin(a)));
      await page.waitForTimeout(1000 / 60);
      perMoveCalls.push((await setValuesCount()) - before);
    }
  });
  await page.mouse.up();
  const changes = await page.evaluate(() => window.__calls.filter((c) => c.cmd === "set_values").at(-1)?.n ?? 0);
  console.log(`formation drag, 40 heads, ${moves} moves at 60/s: ${(ms / moves).toFixed(2)} ms of the console's script per move`);
  console.log(
    `set_values per move: median ${median(perMoveCalls)}, min ${Math.min(...perMoveCalls)}, max ${Math.max(...perMoveCalls)}; ${changes} changes in the last one`,
  );
} finally {
  await site.close();
}
