// Saved plans against the real core: saved through "MES PLANS", read back with get_plans, recalled into the show.
import { describe, expect, it } from "vitest";
import { hostSkipReason, servedByHost } from "./support/host";
import { beam } from "./support/rig";

const served = servedByHost({ version: 1, name: "Salle", fixtures: [beam(3, 0.3), beam(4, 0.7)] });

type Plans = { name?: string; plan?: { w: number; items: unknown[] }; fixtures?: { name: string }[] }[];
const plansInCore = async () => (await served.host.call("get_plans")).ok as Plans;
const itemsInCore = async () => ((await served.host.call("get_show")).ok as { plan?: { items: unknown[] } }).plan?.items.length;

describe("saved plans over the core", () => {
  it("saves in French order beside entries it cannot read, then recalls a plan into the show", async (ctx) => {
    if (hostSkipReason) ctx.skip(hostSkipReason);
    const foreign = { name: "Autre console", layout: [1, 2] };
    expect((await served.host.call("set_plans", { plans: [foreign] })).err).toBeUndefined();

    const page = await served.browser.newPage({ viewport: { width: 1440, height: 900 } });
    page.setDefaultTimeout(8000);
    try {
      await page.goto(served.origin + "/");
      await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 15_000 });
      await page.locator(".menubar__btn", { hasText: /^Appareils$/ }).click();
      await page.getByRole("menuitem", { name: "Plan de la salle…" }).click();
      const d = page.getByRole("dialog", { name: "Plan de la salle" });
      const name = d.getByLabel("Nom du plan");
      for (const text of ["  Zénith ", "Église"]) {
        await name.fill(text);
        await name.press("Enter");
        await expect.poll(() => page.locator(".toast").textContent()).toBe(`Plan « ${text.trim()} » enregistré.`);
      }
      await expect.poll(async () => (await plansInCore()).map((p) => p.name)).toEqual(["Église", "Zénith", "Autre console"]);
      const saved = (await plansInCore())[0]!;
      expect([saved.plan?.w, saved.plan?.items.length, saved.fixtures?.map((f) => f.name)]).toEqual([15, 4, ["Beam 3", "Beam 4"]]);
      expect((await plansInCore())[2]).toEqual(foreign);

      await d.getByRole("button", { name: "Totem" }).click();
      await expect.poll(itemsInCore, { timeout: 8000 }).toBe(5);
      await d.locator(".pe-saved__item", { hasText: "Église" }).getByRole("button", { name: "Rappeler" }).click();
      await page.getByRole("alertdialog").getByRole("button", { name: "Rappeler" }).click();
      await expect.poll(() => page.locator(".toast").textContent()).toBe("Plan « Église » rappelé.");
      await expect.poll(itemsInCore, { timeout: 8000 }).toBe(4);

      // Reopened: the list is asked for again and shown.
      await d.getByRole("button", { name: "Fermer", exact: true }).first().click();
      await page.locator(".menubar__btn", { hasText: /^Appareils$/ }).click();
      await page.getByRole("menuitem", { name: "Plan de la salle…" }).click();
      await expect.poll(() => d.locator(".pe-saved__name").allTextContents()).toEqual(["Église", "Zénith"]);
    } finally {
      await page.close();
    }
  });
});
