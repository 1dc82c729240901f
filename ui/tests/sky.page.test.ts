// The sky view in Chromium over the recording fake shell, with the page's clock frozen.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { fakeShell } from "./support/fakeShell";
import { servedInChromium, shellCalls } from "./support/pages";
import { beam, par } from "./support/rig";
import { drag, screen } from "./support/sky";

const served = servedInChromium();

// A 10 m × 10 m room: the sky is 1000 × 1000 units.
const rig = {
  version: 1,
  name: "Salle",
  plan: { w: 10, d: 10, items: [] },
  points: [{ id: 1, name: "Centre", x: 0.5, y: 0.8 }],
  zones: [{ id: 2, name: "Piste", color: "#00B4FF", x: 0.3, y: 0.6, fixtures: [3] }],
  fixtures: [par(1, 0.2, 0.4), par(2, 0.4, 0.4), beam(3, 0.7, 0.2)],
};

async function open(show: unknown = rig, replies: Record<string, unknown> = {}): Promise<Page> {
  const page = await served.browser.newPage({ viewport: { width: 1440, height: 900 } });
  page.setDefaultTimeout(5000);
  await page.clock.install();
  await page.addInitScript(fakeShell, { show, replies });
  await page.goto(served.site.origin + "/");
  await page.clock.runFor(500);
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 10_000 });
  return page;
}

const calls = shellCalls;

// A fixture's drawn place in sky units, to 0.1.
const at = async (page: Page, id: number) => {
  const t = (await page.locator(`[data-fixture="${id}"]`).getAttribute("transform")) ?? "";
  const m = /translate\(([-\d.e]+) ([-\d.e]+)\)/.exec(t);
  return m ? [Math.round(Number(m[1]) * 10) / 10, Math.round(Number(m[2]) * 10) / 10] : null;
};
const head = (page: Page, name: string) => page.locator(".skyhead").getByRole("button", { name, exact: true });
const count = (page: Page) => page.locator(".skyhead__count").textContent();

async function lastShow(page: Page): Promise<{ fixtures: { id: number; x: number; y: number }[]; points: { x: number; y: number }[] }> {
  await page.clock.runFor(400);
  const sent = await calls(page, "set_show");
  return (sent.at(-1)!.args as { show: never }).show;
}

describe("sky view", () => {
  it("draws the rig in order, counts, and selects from the head", async () => {
    const page = await open();
    const svg = page.locator("svg.sky");
    expect(await svg.locator("[data-fixture]").count()).toBe(3);
    expect(await svg.locator(".fx title").first().textContent()).toBe("Par 1");
    expect(await svg.locator('[data-fixture="3"] title').textContent()).toBe("Beam 3 · zone Piste");
    expect(await svg.locator(".zonept title").textContent()).toBe("Centre de la zone Piste : ses lyres le visent au repos");
    expect(await count(page)).toBe("3 appareils");
    await head(page, "Pairs").click();
    expect(await count(page)).toBe("3 appareils · 1 sélectionné");
    await head(page, "Impairs").click();
    expect(await count(page)).toBe("3 appareils · 2 sélectionnés");
    await head(page, "Aucun").click();
    expect(await count(page)).toBe("3 appareils");
    await head(page, "Tout").click();
    expect(await count(page)).toBe("3 appareils · 3 sélectionnés");
    await page.close();
  });

  it("moves a group only past 5 units and on release in programming mode", async () => {
    const page = await open();
    // Shift-click adds Par 2 to Par 1.
    await page.locator('[data-fixture="1"]').click();
    await page.locator('[data-fixture="2"]').click({ modifiers: ["Shift"] });
    expect(await count(page)).toBe("3 appareils · 2 sélectionnés");
    const before = await calls(page, "set_show");

    await drag(page, [200, 400], [203, 401]);
    expect(await at(page, 1)).toEqual([200, 400]);
    await page.clock.runFor(400);
    expect(await calls(page, "set_show")).toHaveLength(before.length);

    // Pressing a selected fixture keeps the group; the preview moves both, the show only on release.
    await drag(page, [400, 400], [450, 500], { release: false });
    expect(await at(page, 1)).toEqual([250, 500]);
    expect(await at(page, 2)).toEqual([450, 500]);
    await page.clock.runFor(400);
    expect(await calls(page, "set_show")).toHaveLength(before.length);
    await page.mouse.up();
    const show = await lastShow(page);
    expect(show.fixtures.find((f) => f.id === 1)).toMatchObject({ x: expect.closeTo(0.25, 5), y: expect.closeTo(0.5, 5) });
    expect(show.fixtures.find((f) => f.id === 2)).toMatchObject({ x: expect.closeTo(0.45, 5), y: expect.closeTo(0.5, 5) });
    expect(await count(page)).toBe("3 appareils · 2 sélectionnés");
    await page.close();
  });

  it("moves nothing in live mode, while aim points still follow the pointer live", async () => {
    const page = await open();
    await page.getByRole("tab", { name: "LIVE" }).click();
    await drag(page, [200, 400], [300, 450]);
    expect(await at(page, 1)).toEqual([200, 400]);
    expect(await count(page)).toBe("3 appareils · 1 sélectionné");

    const sentPoints = (await calls(page, "set_points")).length;
    await drag(page, [500, 800], [600, 700], { release: false });
    const live = await calls(page, "set_points");
    expect(live.length).toBeGreaterThan(sentPoints);
    expect((live.at(-1)!.args as { points: { id: number; x: number; y: number }[] }).points[0]).toMatchObject({ id: 1, x: expect.closeTo(6, 5), y: expect.closeTo(7, 5) });
    await page.mouse.up();
    const show = await lastShow(page);
    expect(show.points[0]).toMatchObject({ x: expect.closeTo(0.6, 5), y: expect.closeTo(0.7, 5) });
    await page.close();
  });

  it("selects with a band, adds with Shift, and clears on a background click", async () => {
    const page = await open();
    await drag(page, [150, 350], [450, 450]);
    expect(await count(page)).toBe("3 appareils · 2 sélectionnés");
    expect(await page.locator('[data-fixture="1"] .fx__name--on').count()).toBe(1);
    await drag(page, [650, 150], [750, 250], { shift: true });
    expect(await count(page)).toBe("3 appareils · 3 sélectionnés");
    const p = await screen(page, 900, 900);
    await page.mouse.click(p.x, p.y);
    expect(await count(page)).toBe("3 appareils");
    await page.close();
  });

  it("opens the automatic-use menu with zones on a right click, for the selection holding the fixture", async () => {
    const page = await open();
    await head(page, "Tout").click();
    await page.locator('[data-fixture="2"]').click({ button: "right" });
    const menu = page.getByRole("menu", { name: "PAGE AUTO · 3 appareils" });
    await menu.waitFor();
    expect(await count(page)).toBe("3 appareils · 3 sélectionnés");
    await page.keyboard.press("Escape");
    await head(page, "Aucun").click();
    await page.locator('[data-fixture="2"]').click({ button: "right" });
    await page.getByRole("menu", { name: "PAGE AUTO · Par 2" }).waitFor();
    await page.close();
  });

  it("shows output values, keeping the last answer when the poll fails", async () => {
    const page = await open(rig, { get_output: { "1.dimmer": 65535, "1.red": 65535, "1.green": 0, "1.blue": 0, "1.white": 0 } });
    await page.clock.runFor(200);
    const beams = page.locator(".sky__light polygon");
    expect(await beams.count()).toBe(1);
    expect(await beams.first().getAttribute("fill")).toBe("#FF0000");
    await page.evaluate(() => {
      const shell = (window as unknown as { __TEMBRIN__: { invoke: (cmd: string) => Promise<unknown> } }).__TEMBRIN__;
      const invoke = shell.invoke;
      shell.invoke = (cmd: string) => (cmd === "get_output" ? Promise.reject(new Error("hors ligne")) : invoke(cmd));
    });
    await page.clock.runFor(400);
    expect(await beams.count()).toBe(1);
    await page.close();
  });

  it("offers to add fixtures when the show has none", async () => {
    const page = await open({ version: 1, name: "Vide", fixtures: [] });
    expect(await page.getByText("Aucun appareil pour l'instant").count()).toBe(1);
    expect(await page.locator(".skyhead").count()).toBe(0);
    await page.locator(".skyempty").getByRole("button", { name: "Ajouter des appareils…" }).click();
    await page.getByRole("dialog").first().waitFor();
    await page.close();
  });

  it("draws damaged records without failing", async () => {
    const odd = {
      id: "odd-profile",
      maker: "X",
      model: "Bizarre",
      kind: "laser",
      modes: [{ id: "m", name: "m", channels: [{ attr: "laserColor" }, { attr: "strobe" }, {}] }],
      defaultMode: "m",
      defaults: { laserColor: "x" },
      intensity: "dimmer",
      controls: [
        { tab: "laser", controls: [{ type: "modes", attr: "laserColor", label: 5, modes: [{ label: null, from: "a", to: 3 }, 7] }] },
        { tab: "strobe", controls: [{ type: "modes", attr: "strobe", modes: "x" }] },
      ],
      beam3d: { deg: "x", prisms: [1], zoom: "y", lenses: 5, rays: "z" },
    };
    const page = await open({
      version: 1,
      name: "Bizarre",
      profiles: [odd, { ...odd, id: "odd-par", kind: "par" }, { ...odd, id: "odd-fx", kind: "effect" }],
      plan: { w: 10, d: 10, items: [] },
      points: [{ id: 1, name: { n: 1 }, x: "a", y: null }],
      zones: [{ id: 2, name: 7, color: "red; background: url(x)", x: 0.5, y: 0.5, fixtures: "all" }],
      fixtures: [
        { id: 1, name: { odd: true }, profile: "odd-profile", mode: "m", universe: 1, address: 1, x: 0.5, y: 0.5, mount: { face: "up" } },
        { id: 2, name: "P", profile: "odd-par", mode: "m", universe: 1, address: 5, x: "x", y: 2 },
        { id: 3, name: "E", profile: "odd-fx", mode: "zz", universe: 1, address: 9, x: 0.1, y: 0.1 },
        { id: 4, name: "Inconnu", profile: "nulle-part", mode: "1", universe: 1, address: 20, x: 0.3, y: 0.3 },
      ],
    });
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.clock.runFor(500);
    expect(await page.locator("[data-fixture]").count()).toBe(4);
    expect(await page.locator(".region-failed").count()).toBe(0);
    expect(await page.locator(".zonept circle").nth(1).getAttribute("stroke")).toMatch(/^#[0-9A-F]{6}$/i);
    await head(page, "Tout").click();
    expect(await count(page)).toBe("4 appareils · 4 sélectionnés");
    expect(await page.locator('[data-fixture="1"] title').textContent()).toBe("#1");
    expect(errors).toEqual([]);
    await page.close();
  });
});
