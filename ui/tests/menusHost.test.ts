// Saving and opening a show file through the real core's HTTP mode.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { hostSkipReason as why, servedByHost } from "./support/host";
import { removeFolder } from "./support/pages";

const served = servedByHost();

describe("show files against the core", () => {
  it("saves a new show under the file's name, then opens it back with the core's file state", async (ctx) => {
    if (why) ctx.skip(why);
    const folder = mkdtempSync(join(tmpdir(), "tembrin-shows-"));
    const page = await served.browser.newPage();
    try {
      await page.goto(served.origin + "/");
      await page.waitForFunction(() => !document.getElementById("splash") && window.__tembrinFiles, undefined, { timeout: 15_000 });
      const path = join(folder, "Gala.TEMBRIN");
      const status = await page.evaluate((p) => window.__tembrinFiles!.saveShowTo(p), path);
      expect(status).toMatchObject({ dirty: false });
      expect(status.path).toContain("Gala");
      await expect.poll(() => page.locator(".topbar__name").textContent()).toBe("Gala");
      await expect.poll(() => page.locator(".topbar__name").getAttribute("title")).toBe(`Fichier : ${status.fileName}.tembrin`);
      await expect.poll(() => page.locator(".toast").textContent()).toBe(`Show enregistré dans ${status.fileName}.tembrin`);

      await page.evaluate((p) => window.__tembrinFiles!.openShowPath(p), status.path!);
      await expect.poll(() => page.locator(".toast").textContent()).toBe("Show « Gala » ouvert.");
      expect(await page.locator(".topbar__dirty").count()).toBe(0);
      await expect(page.evaluate(() => window.__tembrinFiles!.openShowPath("/nowhere/none.tembrin"))).rejects.toThrow();
      expect(await page.locator(".topbar__name").textContent()).toBe("Gala");
    } finally {
      await page.close();
      removeFolder(folder);
    }
  });

  it("adds built-in fixtures through the dialog; the core holds them and outputs their channels", async (ctx) => {
    if (why) ctx.skip(why);
    const page = await served.browser.newPage({ viewport: { width: 1440, height: 900 } });
    try {
      await page.goto(served.origin + "/");
      await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 15_000 });
      await page.locator(".menubar__btn", { hasText: /^Appareils$/ }).click();
      await page.getByRole("menuitem", { name: /^Ajouter des appareils/ }).click();
      const dialog = page.getByRole("dialog", { name: "Ajouter des appareils" });
      await dialog.locator(".lib__entry", { hasText: "NanoKolor" }).click();
      await dialog.getByLabel("Nombre").fill("3");
      await dialog.getByRole("button", { name: "Ajouter 3 appareils" }).click();
      await expect.poll(() => page.locator(".toast").textContent()).toContain("3 × NanoKolor ajoutés (univers 1, canaux 1 à ");
      await expect
        .poll(() =>
          page.evaluate(async () => {
            const show = (await window.__TEMBRIN__!.invoke("get_show")) as { fixtures: { name: string }[] };
            return show.fixtures.map((f) => f.name);
          }),
        )
        .toEqual(["NanoKolor 1", "NanoKolor 2", "NanoKolor 3"]);
      const output = await page.evaluate(() => window.__TEMBRIN__!.invoke("get_output"));
      expect(output).not.toBeNull();
    } finally {
      await page.close();
    }
  });
});
