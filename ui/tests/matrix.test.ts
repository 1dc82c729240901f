// The "Matrice" tab, the tube picker and the LED front view in Chromium, over the recording fake shell.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { fakeShell, type FakeShellCall } from "./support/fakeShell";
import { servedInChromium } from "./support/pages";
import { par } from "./support/rig";

const served = servedInChromium();

const tube = (i: number) => ({ name: `Tube ${i + 1}`, zone: "matrix", pos: i + 1, led: 30, dir: "up", universe: i, address: 1 });
const tubes = {
  nodeId: "tubes",
  brightness: 1,
  colorOrder: "RGB",
  gamma: 1,
  pxPerUniverse: 170,
  generator: { count: 4, led: 30, order: "leftToRight", dir: "up", extraCount: 0, extraLed: 120, extraDir: "up", addressing: "continuous", universe: 0, address: 1 },
  tubes: [0, 1, 2, 3].map(tube),
};

async function open(withTubes = tubes): Promise<Page> {
  const page = await served.browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.addInitScript(fakeShell, { show: { version: 1, name: "Salle", fixtures: [par(1, 0.5), par(2, 0.2), par(3, 0.8)] }, tubes: withTubes });
  await page.goto(served.site.origin + "/");
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 10_000 });
  return page;
}

const calls = (page: Page, cmd: string) =>
  page.evaluate((c) => (window as unknown as { __calls: FakeShellCall[] }).__calls.filter((x) => x.cmd === c), cmd);
const lastArgs = async (page: Page, cmd: string) => (await calls(page, cmd)).at(-1)?.args;
const matrixTab = (page: Page) => page.locator(".ftab", { hasText: "Matrice" }).first().click();

describe("matrix panel", () => {
  it("a first swatch makes the default look with that colour; following and a fixed swatch again", async () => {
    const page = await open();
    await matrixTab(page);
    expect(await page.getByRole("button", { name: "Éteindre le motif", exact: true }).count()).toBe(0);
    expect(await page.locator(".mpattern--on").count()).toBe(0);
    await page.getByRole("button", { name: "Vert en couleur A" }).click();
    expect(await lastArgs(page, "set_matrix")).toEqual({
      look: { pattern: "solid", colors: [[0, 255, 32], [0, 40, 255]], motion: "still", beats: 4, size: 0.5, dir: "right", level: 1, follow: [null, null] },
    });
    expect(await page.locator(".mpattern--on").textContent()).toBe("Uni");

    // Odd in plan order: x 0.2 (fixture 2), then x 0.8 (fixture 3).
    await page.getByRole("combobox", { name: "Couleur A : fixe ou suit des lyres" }).selectOption("odd");
    expect(((await lastArgs(page, "set_matrix")) as { look: { follow: unknown } }).look.follow).toEqual([[2, 3], null]);
    await expect.poll(() => page.locator(".note", { hasText: "A : les impaires · B : fixe." }).count()).toBe(1);
    await page.getByRole("button", { name: "Couleur B" }).click();
    await page.getByRole("button", { name: "Rose en couleur B" }).click();
    await page.getByRole("button", { name: "Couleur A" }).click();
    await page.getByRole("button", { name: "Bleu en couleur A" }).click();
    const look = ((await lastArgs(page, "set_matrix")) as { look: { colors: unknown; follow: unknown } }).look;
    expect(look).toMatchObject({ colors: [[0, 40, 255], [255, 111, 168]], follow: [null, null] });
    await page.getByRole("button", { name: "Éteindre le motif", exact: true }).click();
    expect(await lastArgs(page, "set_matrix")).toEqual({ look: null });
    await page.close();
  });

  it("chooses tubes by group and by the front view, colours them, and gives them back", async () => {
    const page = await open();
    await page.getByRole("tab", { name: "Matrice LED" }).click();
    await page.locator('[data-sc="pool:group:Tous"]').click();
    await matrixTab(page);
    const panel = page.locator(".matrixpanel");
    const chip = (name: string) => panel.getByRole("button", { name, exact: true });
    await chip("Pairs").click();
    expect(await chip("Pairs").getAttribute("aria-pressed")).toBe("true");
    expect(await chip("Tous").getAttribute("aria-pressed")).toBe("false");
    expect(await panel.locator(".label", { hasText: "TUBES CHOISIS" }).textContent()).toBe("TUBES CHOISIS (2) · PAR-DESSUS LE MOTIF");
    await page.getByRole("button", { name: "Tubes choisis en Rouge" }).click();
    expect(await lastArgs(page, "set_values")).toEqual({
      changes: [100001, 100003].flatMap((fixture) =>
        [["red", 65535], ["green", 0], ["blue", 0], ["mix", 65535]].map(([attr, value]) => ({ fixture, attr, value })),
      ),
    });
    await page.getByRole("button", { name: "Rendre au motif" }).click();
    expect(((await lastArgs(page, "set_values")) as { changes: { value: unknown }[] }).changes.every((c) => c.value === null)).toBe(true);

    // A click on tube 1 chooses it alone; Ctrl adds tube 3, a fixture kept by "Aucun".
    const canvas = page.getByRole("img", { name: "Vue de face des tubes LED en direct" });
    const box = (await canvas.boundingBox())!;
    const at = (i: number) => ({ x: 10 + ((box.width - 20) * (i + 0.5)) / 4, y: box.height - 20 });
    await canvas.click({ position: at(0) });
    expect(await panel.locator(".label", { hasText: "TUBES CHOISIS" }).textContent()).toBe("TUBES CHOISIS (1) · PAR-DESSUS LE MOTIF");
    await page.locator('[data-sc="pool:group:Tous"]').click({ modifiers: ["Shift"] });
    await canvas.click({ position: at(2), modifiers: ["Control"] });
    expect(await panel.locator(".label", { hasText: "TUBES CHOISIS" }).textContent()).toBe("TUBES CHOISIS (2) · PAR-DESSUS LE MOTIF");
    await chip("Aucun").click();
    expect(await chip("Aucun").isDisabled()).toBe(true);
    expect(await page.locator(".selchip").allTextContents()).toEqual(["Par 1", "Par 2", "Par 3"]);
    await page.close();
  });

  it("without tubes the LED view says so and offers the tubes dialog", async () => {
    const page = await open({ ...tubes, tubes: [] });
    await page.getByRole("tab", { name: "Matrice LED" }).click();
    expect(await page.locator(".ledview__empty").textContent()).toBe("Aucun tubeAjoute tes tubes avec « Configurer les tubes ».");
    expect(await page.locator(".ftab", { hasText: "Matrice" }).count()).toBe(0);
    await page.getByRole("button", { name: "Configurer les tubes" }).click();
    await expect.poll(() => page.getByRole("dialog", { name: "Tubes LED" }).isVisible()).toBe(true);
    await page.close();
  });
});
