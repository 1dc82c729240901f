// The frame in Chromium: start-up in the browser preview, and against a recording fake shell.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { fakeShell, type FakeShellCall } from "./support/fakeShell";
import { servedInChromium } from "./support/pages";

const served = servedInChromium();

interface SplashEntry {
  what: "step" | "fade" | "removed";
  text?: string;
  width?: string;
  t: number;
}

// Records every change of the splash from the first parsed byte on.
function recordSplash() {
  const log: SplashEntry[] = [];
  (window as unknown as { __splashLog: SplashEntry[] }).__splashLog = log;
  let attached = false;
  const attach = () => {
    const splash = document.getElementById("splash");
    const step = document.getElementById("splash-step");
    const fill = document.getElementById("splash-fill");
    if (attached || !splash || !step || !fill) return;
    attached = true;
    new MutationObserver(() =>
      log.push({ what: "step", text: step.textContent ?? "", width: fill.style.width, t: performance.now() }),
    ).observe(step, { childList: true, characterData: true, subtree: true });
    new MutationObserver(() => {
      if (splash.classList.contains("splash--out") && !log.some((e) => e.what === "fade")) {
        log.push({ what: "fade", t: performance.now() });
      }
    }).observe(splash, { attributes: true, attributeFilter: ["class"] });
    new MutationObserver(() => {
      if (!document.getElementById("splash") && !log.some((e) => e.what === "removed")) {
        log.push({ what: "removed", t: performance.now() });
      }
    }).observe(document, { childList: true, subtree: true });
  };
  new MutationObserver(attach).observe(document, { childList: true, subtree: true });
}

async function splashLog(page: Page): Promise<SplashEntry[]> {
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 10_000 });
  return page.evaluate(() => (window as unknown as { __splashLog: SplashEntry[] }).__splashLog);
}

describe("browser preview", () => {
  it("walks the splash steps, then shows the frame over the preview core", async () => {
    const page = await served.browser.newPage({ viewport: { width: 1440, height: 900 } });
    await page.addInitScript(recordSplash);
    await page.goto(served.site.origin + "/");
    const log = await splashLog(page);

    const steps = log.filter((e) => e.what === "step");
    expect(steps.map((e) => [e.text, e.width])).toEqual([
      ["Chargement du show…", "62%"],
      ["Sortie Art-Net…", "86%"],
      ["Prêt", "100%"],
    ]);
    // The schedule itself is the fake-timer test's; a loaded browser only keeps the order and
    // never runs a step early.
    const fade = log.find((e) => e.what === "fade")!;
    const removed = log.find((e) => e.what === "removed")!;
    const times = [...steps.map((e) => e.t), fade.t, removed.t];
    expect(times).toEqual([...times].sort((a, b) => a - b));
    expect(steps[0]!.t).toBeGreaterThanOrEqual(255);
    expect(fade.t).toBeGreaterThanOrEqual(1145);

    await expect.poll(() => page.locator(".topbar__show").textContent()).toBe("Nouveau show · 0 appareil");
    const pill = page.locator(".topbar__pill");
    await expect.poll(() => pill.textContent()).toBe("Art-Net · 0/2 boîtiers · à configurer");
    expect(await pill.getAttribute("class")).toContain("pill--warn");
    expect(await pill.getAttribute("title")).toBe("Réglages des sorties DMX (Art-Net et USB)");
    expect(await page.title()).toBe("Tembrin DMX — Nouveau show");
    expect(await page.locator("[role=tablist][aria-label=Mode] [role=tab]").allTextContents()).toEqual([
      "PROGRAMMATION",
      "LIVE",
    ]);
    expect(await page.locator(".app").getAttribute("class")).toBe("app app--prog");
    await page.getByRole("tab", { name: "LIVE" }).click();
    expect(await page.locator(".app").getAttribute("class")).toBe("app app--live");
    await page.close();
  });

  it("drags a dialog by its head inside the window and puts it back on a double-click", async () => {
    const page = await served.browser.newPage({ viewport: { width: 1200, height: 800 } });
    await page.goto(served.site.origin + "/");
    await page.waitForFunction(() => !document.getElementById("splash"));
    await page.evaluate(() => {
      const overlay = document.createElement("div");
      overlay.className = "overlay";
      overlay.innerHTML =
        '<div class="dialog dialog--small" style="width:400px;height:300px">' +
        '<div class="dialog__head"><div class="dialog__title">Essai</div><button class="btn">✕</button></div></div>';
      document.body.appendChild(overlay);
    });
    const facts = () =>
      page.evaluate(() => {
        const dialog = document.querySelector<HTMLElement>(".overlay .dialog")!;
        const r = dialog.getBoundingClientRect();
        return {
          transform: dialog.style.transform,
          moved: dialog.closest(".overlay")!.classList.contains("overlay--moved"),
          left: Math.round(r.left),
          top: Math.round(r.top),
        };
      });
    const start = await facts();
    expect(start).toMatchObject({ transform: "", moved: false, left: 400, top: 250 });
    const title = page.locator(".overlay .dialog__title");
    const box = (await title.boundingBox())!;
    const x = box.x + 10;
    const y = box.y + 5;

    // Under 3 px nothing moves; then the dialog follows the pointer.
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 2, y);
    expect((await facts()).transform).toBe("");
    await page.mouse.move(x + 100, y + 50);
    expect(await facts()).toMatchObject({ transform: "translate(100px, 50px)", moved: true, left: 500, top: 300 });
    // Never past the window's edges, and the head stays reachable at the bottom.
    await page.mouse.move(x + 2000, y + 2000);
    const head = await page.locator(".overlay .dialog__head").evaluate((h) => h.getBoundingClientRect().height);
    expect(await facts()).toMatchObject({ left: 800, top: Math.round(800 - head) });
    await page.mouse.move(x - 2000, y - 2000);
    expect(await facts()).toMatchObject({ left: 0, top: 0 });
    await page.mouse.up();

    // A press on the head's button is not a drag.
    await page.mouse.move(x, y);
    const button = (await page.locator(".overlay .dialog__head button").boundingBox())!;
    await page.mouse.move(button.x + 5, button.y + 5);
    await page.mouse.down();
    await page.mouse.move(button.x + 200, button.y + 200);
    await page.mouse.up();
    expect(await facts()).toMatchObject({ left: 0, top: 0 });

    await title.dblclick();
    expect(await facts()).toMatchObject({ transform: "", moved: false, left: 400, top: 250 });
    await page.close();
  });

  it("keeps the context menu and text selection to fields", async () => {
    const page = await served.browser.newPage();
    await page.goto(served.site.origin + "/");
    const prevented = await page.evaluate(() => {
      const input = document.createElement("input");
      document.body.appendChild(input);
      const fire = (target: Element, type: string) => {
        const event = new Event(type, { bubbles: true, cancelable: true });
        target.dispatchEvent(event);
        return event.defaultPrevented;
      };
      const bar = document.querySelector(".topbar")!;
      return [fire(bar, "contextmenu"), fire(bar, "selectstart"), fire(input, "contextmenu"), fire(input, "selectstart")];
    });
    expect(prevented).toEqual([true, true, false, false]);
    await page.close();
  });
});

describe("with the shell", () => {
  it("starts in order, polls the status every 100 ms and titles the window", async () => {
    const page = await served.browser.newPage();
    await page.addInitScript(fakeShell);
    // The page's timers run on a fake clock, so the poll rates below hold on a busy machine.
    await page.clock.install();
    await page.goto(served.site.origin + "/");
    await page.clock.runFor(1500);
    const calls = await page.evaluate(() => (window as unknown as { __calls: FakeShellCall[] }).__calls);

    // The show store's own calls ("get_show", "set_show") interleave; the frame's are in this order.
    const showCalls = new Set(["get_show", "set_show"]);
    const frame = calls.filter((c) => !showCalls.has(c.cmd));
    expect(frame.slice(0, 4).map((c) => [c.cmd, c.args])).toEqual([
      ["get_tubes_config", {}],
      ["set_masters", { masters: { speed: 1, size: 1, phase: 0, fade: 0 } }],
      ["set_bpm", { bpm: 120 }],
      ["get_status", {}],
    ]);
    const getShow = calls.findIndex((c) => c.cmd === "get_show");
    expect(getShow).toBeGreaterThanOrEqual(0);
    const setShow = calls.findIndex((c) => c.cmd === "set_show");
    if (setShow >= 0) expect(setShow).toBeGreaterThan(getShow);

    // The poll: one at mount, then one per 100 ms (plus the start-up's single extra request).
    const polls = calls.filter((c) => c.cmd === "get_status").map((c) => c.t);
    const window1s = polls.filter((t) => t >= polls[0]! + 200 && t < polls[0]! + 1200);
    expect(window1s.length).toBeGreaterThanOrEqual(7);
    expect(window1s.length).toBeLessThanOrEqual(12);
    const gaps = polls.slice(3).map((t, i) => t - polls[i + 2]!).sort((a, b) => a - b);
    const median = gaps[Math.floor(gaps.length / 2)];
    expect(median).toBeGreaterThan(85);
    expect(median).toBeLessThan(150);
    // The left view polls the output for the page's whole life, every 80 ms.
    const outputs = calls.filter((c) => c.cmd === "get_output").map((c) => c.t);
    const outputGaps = outputs.slice(1).map((t, i) => t - outputs[i]!).sort((a, b) => a - b);
    expect(outputs.length).toBeGreaterThanOrEqual(5);
    expect(outputGaps[Math.floor(outputGaps.length / 2)]).toBeGreaterThan(65);
    expect(outputGaps[Math.floor(outputGaps.length / 2)]).toBeLessThan(130);

    const titles = await page.evaluate(() => (window as unknown as { __titles: string[] }).__titles);
    expect(titles.at(-1)).toBe("Tembrin DMX — Concert •");
    expect(await page.title()).toBe("Tembrin DMX");
    await expect.poll(() => page.locator(".topbar__show").textContent()).toBe("Concert● · 2 appareils");
    expect(await page.locator(".topbar__dirty").getAttribute("title")).toBe(
      "Modifié depuis le dernier enregistrement dans Concert.tembrin",
    );
    expect(await page.locator(".topbar__name").getAttribute("title")).toBe("Fichier : Concert.tembrin");
    // One node sending, one off, USB sending.
    expect(await page.locator(".topbar__pill").textContent()).toBe("Art-Net · 1 boîtier · USB");
    expect(await page.locator(".topbar__pill").getAttribute("class")).toContain("pill--ok");
    await page.close();
  });
});
