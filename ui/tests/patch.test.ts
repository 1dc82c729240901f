// The patch dialog in Chromium over the recording fake shell: checks, a preset, an address edit, a removal.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { fakeShell, type FakeShellCall } from "./support/fakeShell";
import { servedInChromium } from "./support/pages";

const served = servedInChromium();
const beam = (id: number, address: number) => ({ id, name: `Beam ${id}`, profile: "shehds-beam-350-17r", mode: "16", universe: 1, address, x: 0, y: 0 });

async function open(): Promise<Page> {
  const page = await served.browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.addInitScript(fakeShell, { show: { version: 1, name: "Concert", fixtures: [beam(1, 1), beam(2, 17), beam(3, 20), beam(4, 49)] } });
  await page.goto(served.site.origin + "/");
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 10_000 });
  return page;
}
const lastShow = async (page: Page) => {
  const all = await page.evaluate(() => (window as unknown as { __calls: FakeShellCall[] }).__calls.filter((c) => c.cmd === "set_show"));
  return (all.at(-1)?.args as { show: { fixtures: { id: number; address: number; autoUse?: string[] }[] } } | undefined)?.show;
};

describe("patch dialog", () => {
  it("reports overlaps, applies a preset to a Shift range, stores an address edit, asks before removing", async () => {
    const page = await open();
    try {
      await page.keyboard.press("Control+p");
      const dialog = page.getByRole("dialog", { name: "Patch DMX" });
      await expect.poll(() => dialog.locator(".dialog__sub").textContent()).toBe("4 appareils · 2 à corriger");
      expect(await dialog.locator("tr[data-fixture='2'] .patch__problem").textContent()).toBe(" · chevauche Beam 3");

      await dialog.getByLabel("Cocher Beam 2").click();
      await dialog.getByLabel("Cocher Beam 4").click({ modifiers: ["Shift"] });
      await expect.poll(() => dialog.locator(".patch__bar").textContent()).toContain("3 cochés");
      await dialog.locator(".patch__bar").getByRole("button", { name: "Ambiance" }).click();
      await expect
        .poll(async () => (await lastShow(page))?.fixtures.map((f) => f.autoUse ?? null))
        .toEqual([null, ["intensity"], ["intensity"], ["intensity"]]);

      await dialog.locator("tr[data-fixture='3'] td:nth-child(6) input").fill("33");
      await expect.poll(async () => (await lastShow(page))?.fixtures.find((f) => f.id === 3)?.address).toBe(33);
      await expect.poll(() => dialog.locator(".dialog__sub").textContent()).toBe("4 appareils · 3 réglés à part pour la page auto");

      await dialog.getByLabel("Retirer Beam 4").click();
      await expect.poll(() => page.locator(".confirm__text").textContent()).toBe("Retirer Beam 4 du show ?");
      await page.getByRole("button", { name: "Retirer", exact: true }).click();
      await expect.poll(async () => (await lastShow(page))?.fixtures.map((f) => f.id)).toEqual([1, 2, 3]);
    } finally {
      await page.close();
    }
  });

  it("opens the auto-use menu inside a small window, for the checked rows, and Escape closes only the menu", async () => {
    const page = await open();
    try {
      await page.setViewportSize({ width: 900, height: 500 });
      await page.keyboard.press("Control+p");
      const dialog = page.getByRole("dialog", { name: "Patch DMX" });
      await dialog.getByLabel("Cocher Beam 1").click();
      await dialog.getByLabel("Cocher Beam 2").click();
      await dialog.locator("tr[data-fixture='2']").getByRole("button", { name: /Tout ▾/ }).click();
      const menu = page.getByRole("menu", { name: "PAGE AUTO · 2 appareils" });
      const box = (await menu.boundingBox())!;
      expect(box.x).toBeGreaterThanOrEqual(4);
      expect(box.x + 290).toBeLessThanOrEqual(900);
      expect(box.y).toBeLessThanOrEqual(500 - 330);
      await menu.getByLabel("Couleur").click();
      await expect
        .poll(async () => (await lastShow(page))?.fixtures.slice(0, 2).map((f) => f.autoUse))
        .toEqual([["intensity", "position", "beam", "effects"], ["intensity", "position", "beam", "effects"]]);
      expect(await menu.getByLabel("Couleur").isChecked()).toBe(false);
      await page.keyboard.press("Escape");
      await expect.poll(() => menu.count()).toBe(0);
      expect(await dialog.count()).toBe(1);
    } finally {
      await page.close();
    }
  });
});
