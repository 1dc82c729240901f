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

// Runs in the page after the fake shell: library searches wait until the test answers or refuses them.
function heldSearches() {
  const w = window as unknown as {
    __TEMBRIN__: { invoke: (c: string, a?: unknown) => Promise<unknown> };
    __searches: { query: string; kinds: string[]; answer(v: unknown): void; refuse(e: string): void }[];
  };
  const inner = w.__TEMBRIN__.invoke;
  w.__searches = [];
  w.__TEMBRIN__.invoke = (cmd, args) => {
    const result = inner(cmd, args);
    if (cmd !== "library_search") return result;
    const { query, kinds } = args as { query: string; kinds: string[] };
    return new Promise((answer, refuse) => w.__searches.push({ query, kinds, answer, refuse }));
  };
}

describe("library search", () => {
  type Held = { query: string; kinds: string[] };
  const held = (page: Page) =>
    page.evaluate(() => (window as unknown as { __searches: Held[] }).__searches.map((s) => ({ query: s.query, kinds: s.kinds })));
  const settle = (page: Page, query: string, how: "answer" | "refuse", value: unknown) =>
    page.evaluate(
      ([q, h, v]) => {
        const all = (window as unknown as { __searches: (Held & { answer(v: unknown): void; refuse(e: unknown): void })[] }).__searches;
        const s = all.filter((x) => x.query === q).at(-1)!;
        if (h === "answer") s.answer(v);
        else s.refuse(v);
      },
      [query, how, value] as const,
    );

  it("searches 120 ms after the last change, drops answers overtaken by a newer change, shows and clears errors", async () => {
    const page = await served.browser.newPage({ viewport: { width: 1440, height: 900 } });
    try {
      await page.clock.install();
      await page.addInitScript(fakeShell, {
        show: { version: 1, name: "Concert", fixtures: [] },
        replies: { library_status: { available: true, count: 24000, built: "", dir: "", sources: [], message: "" } },
      });
      await page.addInitScript(heldSearches);
      await page.goto(served.site.origin + "/");
      await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 10_000 });
      // From here on, time moves only when the test says so.
      await page.clock.pauseAt(Date.now() + 60_000);
      await page.keyboard.press("Control+Shift+A");
      const dialog = page.getByRole("dialog", { name: "Ajouter des appareils" });
      await expect.poll(() => dialog.locator(".lib__heading").textContent()).toBe("BIBLIOTHÈQUE · 24\u202f000 APPAREILS");
      await expect
        .poll(async () => {
          await page.clock.runFor(50);
          return (await held(page)).map((s) => s.query);
        })
        .toEqual([""]);
      await settle(page, "", "answer", []);

      const search = dialog.getByLabel("Rechercher un appareil");
      await search.fill("ne");
      await page.clock.runFor(100);
      await search.fill("neo");
      await page.clock.runFor(119);
      expect((await held(page)).map((s) => s.query)).toEqual([""]);
      await page.clock.runFor(1);
      expect((await held(page)).map((s) => s.query)).toEqual(["", "neo"]);

      // Two searches in flight; the older answers last and is dropped.
      await search.fill("neo s");
      await page.clock.runFor(120);
      await search.fill("neo sp");
      await page.clock.runFor(120);
      expect((await held(page)).map((s) => s.query)).toEqual(["", "neo", "neo s", "neo sp"]);
      await settle(page, "neo sp", "answer", [hits[0]]);
      await expect.poll(() => dialog.locator(".lib__entry", { hasText: "Neo Spot 60" }).count()).toBe(1);
      await settle(page, "neo s", "answer", [{ id: "lib:old", maker: "Vieux", model: "Vieux Par", kind: "par", modes: "3", parts: false }]);

      await dialog.getByRole("button", { name: "Lyres" }).click();
      await page.clock.runFor(120);
      expect((await held(page)).at(-1)).toEqual({ query: "neo sp", kinds: ["beam", "spot", "wash"] });
      await settle(page, "neo sp", "refuse", "index de la bibliothèque illisible");
      await expect.poll(() => dialog.locator(".lib__error").textContent()).toBe("index de la bibliothèque illisible");
      expect(await dialog.locator(".lib__entry", { hasText: "Vieux Par" }).count()).toBe(0);

      await search.fill("neo spo");
      await page.clock.runFor(120);
      await settle(page, "neo spo", "answer", [hits[0]]);
      await expect.poll(() => dialog.locator(".lib__error").count()).toBe(0);
      expect(await dialog.locator(".lib__entry", { hasText: "Neo Spot 60" }).count()).toBe(1);
    } finally {
      await page.close();
    }
  });
});
