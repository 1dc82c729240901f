// Scenes, executor cells and the big GO in Chromium, over the recording fake shell and a small executor emulation.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { fakeShell } from "./support/fakeShell";
import { emulateExecutors } from "./support/pageScripts";
import { openConsole, servedInChromium, shellCalls } from "./support/pages";
import { par } from "./support/rig";

const served = servedInChromium();

const scene = (id: number, name: string) => ({ id, name, fade: 0, values: { "1.dimmer": 65535 }, effects: [] });

const open = (show: unknown): Promise<Page> =>
  openConsole(served.browser, served.site.origin, [[fakeShell, { show }], [emulateExecutors]]);

const calls = shellCalls;
const lastArgs = async (page: Page, cmd: string) => (await calls(page, cmd)).at(-1)?.args as Record<string, unknown> | undefined;
const toast = (page: Page) => page.locator(".toast").textContent();
const cell = (page: Page, id: number) => page.locator(`.exec[data-exec="${id}"]`);
const sentExecutors = async (page: Page) => ((await lastArgs(page, "set_show"))?.show as { executors?: unknown[] }).executors;

const rig = { version: 1, name: "Salle", fixtures: [par(1, 0.2), par(2, 0.7)] };

describe("scenes and executors", () => {
  it("a recorded scene dragged onto a cell plays with GO", async () => {
    const page = await open(rig);
    await page.locator('[data-sc="pool:group:Tous"]').click();
    await page.locator('[data-sc="pool:color:Rouge"]').click();
    await page.getByRole("button", { name: "Enregistrer…" }).click();
    const dialog = page.getByRole("dialog", { name: "Enregistrer la scène" });
    expect(await dialog.locator(".dialog__sub").textContent()).toBe("12 réglages sur 2 appareils");
    expect(await dialog.locator("input").first().inputValue()).toBe("Scène 1");
    await dialog.getByRole("button", { name: "Enregistrer", exact: true }).click();
    expect(await toast(page)).toBe("« Scène 1 » enregistrée dans l'onglet Scènes : glisse-la sur un exécuteur.");
    await page.getByRole("tab", { name: "Scènes (1)" }).click();
    expect(await page.locator(".scene .scene__execs").textContent()).toBe("sur aucun exécuteur");

    await page.locator(".scene").dragTo(cell(page, 2));
    expect(await toast(page)).toBe("« Scène 1 » ajoutée à l'exécuteur 2 (scène 1).");
    await expect.poll(() => sentExecutors(page)).toEqual([{ id: 2, name: "", cues: [1] }]);
    expect(await page.locator(".scene .scene__execs").textContent()).toBe("EXÉ 2");

    await page.locator('[data-sc="exec:1:go"]').click();
    expect(await toast(page)).toBe("L'exécuteur 1 est vide : glisse une scène dessus depuis l'onglet Scènes.");
    await page.locator('[data-sc="exec:2:go"]').click();
    expect(await lastArgs(page, "exec_go")).toEqual({ id: 2 });
    await expect.poll(() => cell(page, 2).locator(".exec__pct").textContent()).toBe("100 %");
    await expect.poll(() => cell(page, 2).locator(".exec__scene").textContent()).toBe("Scène 1");
    // Playing, the second button stops the executor.
    await cell(page, 2).getByRole("button", { name: "Couper l'exécuteur 2" }).click();
    expect(await lastArgs(page, "exec_release")).toEqual({ id: 2 });
    await page.close();
  });

  it("a long press lists the cues and a release on one puts it in cue", async () => {
    const page = await open({ ...rig, scenes: [scene(1, "Intro"), scene(2, "Refrain"), scene(3, "Final")], executors: [{ id: 1, name: "", cues: [1, 2, 3] }] });
    await page.clock.install();
    const button = cell(page, 1).locator(".exec__cue");
    await expect.poll(() => button.textContent()).toBe("▸ 1/3Intro");
    const box = (await button.boundingBox())!;
    await page.mouse.move(box.x + 10, box.y + 10);
    await page.mouse.down();
    await page.clock.runFor(200);
    expect(await page.locator(".cuepop").count()).toBe(0);
    await page.clock.runFor(200);
    expect(await page.locator(".cuepop__title").textContent()).toBe("EXÉ 1 · relâche sur une scène pour la mettre en cue");
    const row = (await page.locator('.cuepop__row[data-cue-row="2"]').boundingBox())!;
    await page.mouse.move(row.x + 20, row.y + row.height / 2);
    await page.mouse.up();
    expect(await lastArgs(page, "exec_cue")).toEqual({ id: 1, index: 2 });
    expect(await page.locator(".cuepop").count()).toBe(0);
    expect(await button.textContent()).toBe("▸ 3/3Final");
    // A short click puts the following one in cue, wrapping to the first.
    await button.click();
    expect(await lastArgs(page, "exec_cue")).toEqual({ id: 1, index: 0 });
    await page.close();
  });

  it("a Ctrl-drag swaps two cells in the engine and in the document", async () => {
    const page = await open({ ...rig, scenes: [scene(1, "Intro")], executors: [{ id: 1, name: "Face", named: true, cues: [1] }] });
    const from = (await cell(page, 1).boundingBox())!;
    const to = (await cell(page, 3).boundingBox())!;
    await page.keyboard.down("Control");
    await page.mouse.move(from.x + 40, from.y + 20);
    await page.mouse.down();
    await page.mouse.move(from.x + 60, from.y + 20);
    await page.mouse.move(to.x + 40, to.y + 20);
    expect(await page.locator(".swaplabel").textContent()).toBe("EXÉ 1 ⇄ 3");
    await page.mouse.up();
    await page.keyboard.up("Control");
    expect(await lastArgs(page, "exec_swap")).toEqual({ a: 1, b: 3 });
    expect(await toast(page)).toBe("Exécuteurs 1 et 3 échangés.");
    await expect.poll(() => sentExecutors(page)).toEqual([{ id: 3, name: "Face", named: true, cues: [1] }]);
    expect(await cell(page, 3).locator(".exec__name").textContent()).toBe("· Face");
    await page.close();
  });

  it("the cell menu opens the cue order, where ▶ plays a cue and ▼ reorders; emptying asks first", async () => {
    const page = await open({ ...rig, scenes: [scene(1, "Intro"), scene(2, "Refrain")], executors: [{ id: 4, name: "", cues: [1, 2, 7] }] });
    await cell(page, 4).locator(".exec__pct").click({ button: "right" });
    const menu = page.getByRole("menu");
    expect(await menu.locator(".execmenu__title").textContent()).toBe("EXÉ 4 · 3 scènes · clic : mettre en cue");
    expect(await menu.locator(".execmenu__name").allTextContents()).toEqual(["Intro", "Refrain", "scène supprimée"]);
    await menu.getByRole("button", { name: "Ordre des scènes…" }).click();
    const dialog = page.getByRole("dialog", { name: "Exécuteurs" });
    expect(await dialog.getByRole("textbox", { name: "Nom de l'exécuteur" }).getAttribute("placeholder")).toBe("Exé 4");
    await dialog.getByTitle("Aller à cette scène").nth(1).click();
    expect(await lastArgs(page, "exec_goto")).toEqual({ id: 4, index: 1 });
    expect(await lastArgs(page, "exec_level")).toEqual({ id: 4, level: 1 });
    expect(await dialog.getByRole("button", { name: "Piloté par le grand GO" }).count()).toBe(1);
    await dialog.getByRole("button", { name: "▼" }).first().click();
    await expect.poll(async () => ((await sentExecutors(page)) as { cues: number[] }[] | undefined)?.[0]?.cues).toEqual([2, 1, 7]);
    await dialog.getByRole("button", { name: "Fermer", exact: true }).last().click();

    await cell(page, 4).locator(".exec__pct").click({ button: "right" });
    await page.getByRole("menu").getByRole("button", { name: "Vider l'exécuteur" }).click();
    expect(await page.getByText("Retirer toutes les scènes de l'exécuteur 4 ? Elles restent dans l'onglet Scènes.").count()).toBe(1);
    await page.getByRole("button", { name: "Vider", exact: true }).click();
    expect(await lastArgs(page, "exec_release")).toEqual({ id: 4 });
    await expect.poll(async () => ((await sentExecutors(page)) as { cues: number[] }[] | undefined)?.[0]?.cues).toEqual([]);
    await page.close();
  });

  it("TAP sets the tempo and a refused blackout stays off with the reason", async () => {
    const page = await open(rig);
    await page.clock.install({ time: 0 });
    await page.clock.pauseAt(1000);
    await page.locator('[data-sc="tap"]').click();
    await page.clock.runFor(500);
    await page.locator('[data-sc="tap"]').click();
    expect(await lastArgs(page, "set_bpm")).toEqual({ bpm: 120 });
    await page.locator('[data-sc="tap"]').click();
    await page.clock.runFor(2500);
    await page.locator('[data-sc="tap"]').click();
    await page.clock.runFor(400);
    await page.locator('[data-sc="tap"]').click();
    expect(await lastArgs(page, "set_bpm")).toEqual({ bpm: 150 });
    expect(await page.locator(".biggo__bpm").textContent()).toBe("150.0");

    const blackout = page.locator('[data-sc="blackout"]');
    await blackout.click();
    expect(await blackout.textContent()).toBe("BLACKOUT ACTIF");
    await blackout.click();
    await page.evaluate(() => ((window as unknown as Record<string, unknown>).__refuseBlackout = true));
    await blackout.click();
    await expect.poll(() => toast(page)).toBe("Commande refusée par le moteur : Moteur occupé");
    expect(await blackout.textContent()).toBe("BLACKOUT");
    await page.close();
  });
});
