// Adding fixtures in Chromium over the recording fake shell: the library list, a refused profile, the add.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { fakeShell, type FakeShellCall } from "./support/fakeShell";
import { servedInChromium } from "./support/pages";

const served = servedInChromium();
const hits = [
  { id: "lib:neo", maker: "Neo", model: "Neo Spot 60", kind: "spot", modes: "11/14", parts: false },
  { id: "lib:dup", maker: "shehds", model: "Beam 350W 17R", kind: "beam", modes: "16", parts: false },
];

async function open(): Promise<Page> {
  const page = await served.browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.addInitScript(fakeShell, {
    show: { version: 1, name: "Concert", fixtures: [] },
    replies: {
      library_status: { available: true, count: 12345, built: "", dir: "", sources: [], message: "" },
      library_search: hits,
      library_profile: { nope: true },
      get_artnet_config: { nodes: [{ id: "lumieres", name: "Lumières", enabled: true, mode: "unicast", ip: "", broadcast: "", universeStart: 1, universeCount: 1, artnetStart: 0, port: 6454 }], fps: 40, usb: {} },
    },
  });
  await page.goto(served.site.origin + "/");
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 10_000 });
  return page;
}
const calls = (page: Page, cmd: string) =>
  page.evaluate((c) => (window as unknown as { __calls: FakeShellCall[] }).__calls.filter((x) => x.cmd === c), cmd);

describe("add fixtures", () => {
  it("lists the library without duplicates, reports a bad profile, refuses a block past 512, then adds", async () => {
    const page = await open();
    try {
      await page.keyboard.press("Control+Shift+A");
      const dialog = page.getByRole("dialog", { name: "Ajouter des appareils" });
      await expect.poll(() => dialog.locator(".lib__heading").textContent()).toBe("BIBLIOTHÈQUE · 12\u202f345 APPAREILS");
      await expect.poll(async () => (await calls(page, "library_search")).at(-1)?.args).toEqual({ query: "", kinds: [], limit: 150 });
      await expect.poll(() => dialog.locator(".lib__entry").allTextContents()).toContainEqual(expect.stringContaining("Neo Spot 60"));
      expect((await dialog.locator(".lib__entry").allTextContents()).filter((t) => t.startsWith("Beam 350W 17R"))).toHaveLength(1);

      await dialog.locator(".lib__entry", { hasText: "Neo Spot 60" }).click();
      await expect.poll(() => page.locator(".toast").textContent()).toContain("Impossible de lire Neo Spot 60 : ");

      await dialog.getByLabel("Nombre").fill("20");
      await dialog.getByLabel("1re adresse").fill("200");
      await expect.poll(() => dialog.locator(".lib__error").textContent()).toBe("Le dernier appareil finirait au canal 519 (maximum 512).");
      expect(await dialog.getByRole("button", { name: "Ajouter 20 appareils" }).isDisabled()).toBe(true);

      await dialog.getByLabel("Nombre").fill("2");
      await dialog.getByLabel("1re adresse").fill("1");
      await expect.poll(() => dialog.getByText("→ Beam 1…").count()).toBe(1);
      await dialog.getByRole("button", { name: "Ajouter 2 appareils" }).click();
      await expect.poll(() => page.locator(".toast").textContent()).toBe(
        "2 × Beam 350W 17R ajoutés (univers 1, canaux 1 à 32). Ils sont sélectionnés.",
      );
      await expect.poll(async () => ((await calls(page, "set_show")).at(-1)?.args as { show: { fixtures: unknown[] } })?.show.fixtures.length).toBe(2);
      const sent = (await calls(page, "set_show")).at(-1)!.args as { show: { fixtures: { name: string; address: number }[]; profiles?: unknown[] } };
      expect(sent.show.fixtures.map((f) => [f.name, f.address])).toEqual([["Beam 1", 1], ["Beam 2", 17]]);
      expect(sent.show.profiles ?? []).toEqual([]);
    } finally {
      await page.close();
    }
  });
});
