// The patch dialog and the fixture browser with a large rig (300 fixtures): the script of one keystroke in an
// address field of the patch table, and the work of drawing 150 library rows once the search answers.
// Prints figures.
import { inOwnNetwork } from "./support/network.mjs";
import { median, openConsole, recordingShell, startPage } from "./support/page.mjs";
import { largeRig } from "./support/rig.mjs";

inOwnNetwork(import.meta.url);

// Runs in the page after the recording shell: a library whose searches wait until the bench answers them.
function heldLibrary() {
  const shell = window.__TEMBRIN__;
  const inner = shell.invoke;
  window.__searches = [];
  shell.invoke = (cmd, args) => {
    if (cmd === "library_status") {
      return Promise.resolve({ available: true, count: 24000, built: "", dir: "", sources: [], message: "" });
    }
    if (cmd === "library_search") {
      inner(cmd, args);
      return new Promise((resolve) => window.__searches.push({ query: args.query, resolve }));
    }
    return inner(cmd, args);
  };
}

const site = await startPage();
try {
  const page = await openConsole(site.browser, site.origin, { scripts: [[recordingShell, largeRig(200, 100)], [heldLibrary]] });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const metrics = async () => {
    const all = (await cdp.send("Performance.getMetrics")).metrics;
    const get = (name) => all.find((m) => m.name === name).value * 1000;
    return { script: get("ScriptDuration"), layout: get("LayoutDuration") + get("RecalcStyleDuration") };
  };
  const frames = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve()))));

  // A keystroke in the address field of the first row: "1" ⇄ "10" keeps the row in place.
  await page.keyboard.press("Control+p");
  const dialog = page.getByRole("dialog", { name: "Patch DMX" });
  await dialog.locator("tbody tr").nth(299).waitFor();
  const rows = await dialog.locator("tbody tr").count();
  const field = dialog.locator("tbody tr").first().locator("td:nth-child(6) input");
  await field.click();
  await page.keyboard.press("End");
  const keyScript = [];
  const keyLayout = [];
  for (let i = 0; i < 40; i += 1) {
    const before = await metrics();
    await page.keyboard.press(i % 2 === 0 ? "0" : "Backspace");
    await frames();
    const after = await metrics();
    keyScript.push(after.script - before.script);
    keyLayout.push(after.layout - before.layout);
  }
  const address = await field.inputValue();
  await page.keyboard.press("Escape");

  // 150 library rows: each answer has new ids, so every row is drawn anew.
  await page.keyboard.press("Control+Shift+A");
  const search = page.getByLabel("Rechercher un appareil");
  await search.waitFor();
  const drawScript = [];
  const drawLayout = [];
  const drawCommit = [];
  const drawFrame = [];
  for (let i = 0; i < 20; i += 1) {
    const query = `zz${i}`;
    await search.fill(query);
    await page.waitForFunction((q) => window.__searches.some((s) => s.query === q), query);
    const before = await metrics();
    const [commit, frame] = await page.evaluate((q) => {
      const hits = Array.from({ length: 150 }, (_, k) => ({
        id: `lib:${q}:${k}`,
        maker: `Marque ${k % 17}`,
        model: `Modèle ${q} ${k}`,
        kind: ["spot", "wash", "par", "bar", "laser"][k % 5],
        modes: "8/12/16",
        parts: k % 9 === 0,
      }));
      // The rows are in the page once React commits; they are drawn by the frame that follows.
      return new Promise((resolve) => {
        let t0 = 0;
        const observer = new MutationObserver(() => {
          if (document.querySelectorAll(`.lib__entry`).length < 150 || !document.body.textContent.includes(`Modèle ${q} 149`)) return;
          observer.disconnect();
          const commit = performance.now() - t0;
          requestAnimationFrame(() => resolve([commit, performance.now() - t0]));
        });
        observer.observe(document.body, { childList: true, characterData: true, subtree: true });
        t0 = performance.now();
        window.__searches.find((s) => s.query === q).resolve(hits);
      });
    }, query);
    const after = await metrics();
    drawScript.push(after.script - before.script);
    drawLayout.push(after.layout - before.layout);
    drawCommit.push(commit);
    drawFrame.push(frame);
  }
  const entries = await page.locator(".lib__entry").count();

  const line = (values) => `median ${median(values).toFixed(2)} ms, max ${Math.max(...values).toFixed(2)} ms`;
  console.log(`patch table: ${rows} rows; address field ends at "${address}"`);
  console.log(`address keystroke, script: ${line(keyScript)} (40 keys); style and layout: ${line(keyLayout)}`);
  console.log(`150 library rows after the answer, script: ${line(drawScript)} (20 answers, ${entries} entries drawn)`);
  console.log(`  style and layout: ${line(drawLayout)}`);
  console.log(`  answer to the rows in the page: ${line(drawCommit)}; to the frame that draws them: ${line(drawFrame)}`);
} finally {
  await site.close();
}
