// The plan editor in Chromium over the recording fake shell: keys, pointer mapping, library drops, the wizard.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { fakeShell, type FakeShellCall, type FakeShellOptions } from "./support/fakeShell";
import { servedInChromium } from "./support/pages";
import { beam, par } from "./support/rig";
import type { ShowDocument } from "../src/show/types";

const served = servedInChromium();

const rig = { version: 1, name: "Salle", fixtures: [beam(3, 0.3), beam(4, 0.7), par(1, 0.5, 0.6)] };

async function open(options: FakeShellOptions = { show: rig }): Promise<Page> {
  const page = await served.browser.newPage({ viewport: { width: 1440, height: 900 } });
  page.setDefaultTimeout(5000);
  await page.clock.install();
  await page.addInitScript(fakeShell, options);
  await page.goto(served.site.origin + "/");
  await page.clock.runFor(500);
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 10_000 });
  await page.locator(".menubar__btn", { hasText: /^Appareils$/ }).click();
  await page.getByRole("menuitem", { name: "Plan de la salle…" }).click();
  await dialog(page).waitFor();
  return page;
}

const dialog = (page: Page) => page.getByRole("dialog", { name: "Plan de la salle" });
const calls = (page: Page, cmd: string) =>
  page.evaluate((c) => (window as unknown as { __calls: FakeShellCall[] }).__calls.filter((x) => x.cmd === c), cmd);

const lastShow = async (page: Page) => ((await calls(page, "set_show")).at(-1)?.args as { show: ShowDocument } | undefined)?.show;
const itemAt = (page: Page, id: number) => dialog(page).locator(`[data-item="${id}"]`).getAttribute("transform");

// Screen position of a point of the room given in metres, from where the room rectangle is drawn.
async function screenOf(page: Page, x: number, y: number): Promise<{ x: number; y: number }> {
  const room = (await dialog(page).locator(".pe-room").boundingBox())!;
  const plan = await page.evaluate(() => document.querySelector(".pe-room")!.getAttribute("width"));
  const w = Number(plan) / 100;
  const scale = room.width / w;
  return { x: room.x + x * scale, y: room.y + y * scale };
}

describe("plan editor", () => {
  it("Escape closes the wizard, then clears the selection, then closes; the dialog reopens as it was left", async () => {
    const page = await open();
    try {
      const d = dialog(page);
      await d.locator('[data-item="1"] .pl__floor').click({ position: { x: 30, y: 30 } });
      await expect.poll(() => d.locator(".pe-right .pe-head").first().textContent()).toBe("PISTE DE DANSE");
      await d.getByRole("button", { name: "Assistant…" }).click();
      await d.getByRole("dialog", { name: "Assistant du plan" }).waitFor();

      await page.keyboard.press("Escape");
      await expect.poll(() => d.getByRole("dialog", { name: "Assistant du plan" }).count()).toBe(0);
      expect(await d.locator(".pl__item--sel").getAttribute("data-item")).toBe("1");
      await page.keyboard.press("Escape");
      await expect.poll(() => d.locator(".pl__item--sel").count()).toBe(0);
      expect(await d.locator(".pe-right").textContent()).toContain("SALLE");
      await page.keyboard.press("Escape");
      await expect.poll(() => dialog(page).count()).toBe(0);

      // Closed with "✕" while something is chosen: it comes back chosen.
      await page.locator(".menubar__btn", { hasText: /^Appareils$/ }).click();
      await page.getByRole("menuitem", { name: "Plan de la salle…" }).click();
      await d.locator('[data-item="2"] .pl__stage').click({ position: { x: 40, y: 20 } });
      await d.getByRole("button", { name: "Fermer", exact: true }).first().click();
      await expect.poll(() => dialog(page).count()).toBe(0);
      await page.locator(".menubar__btn", { hasText: /^Appareils$/ }).click();
      await page.getByRole("menuitem", { name: "Plan de la salle…" }).click();
      expect(await d.locator(".pl__item--sel").getAttribute("data-item")).toBe("2");
      // Typing in a field is not a key for the editor.
      await d.getByLabel("Nom de l'élément").press("Backspace");
      expect(await d.locator('[data-item="2"]').count()).toBe(1);
    } finally {
      await page.close();
    }
  });

  it("maps the pointer to metres in a dialog moved by its head, snapping to 0.5 m, and sends the moved floor", async () => {
    const page = await open();
    try {
      const d = dialog(page);
      const head = (await d.locator(".dialog__title").boundingBox())!;
      await page.mouse.move(head.x + head.width + 40, head.y + 5);
      await page.mouse.down();
      await page.mouse.move(head.x + head.width + 25, head.y + 125, { steps: 4 });
      await page.mouse.up();
      expect(await d.evaluate((el) => (el as HTMLElement).style.transform)).toBe("translate(-15px, 120px)");

      // The floor (centre 7.5, 6.5) pressed at (6, 6) and dragged by (+2.1, +0.9): it lands 2 m right, 1 m down.
      const from = await screenOf(page, 6, 6);
      const to = await screenOf(page, 8.1, 6.9);
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(to.x, to.y, { steps: 5 });
      await page.mouse.up();
      expect(await itemAt(page, 1)).toBe("translate(950 750) rotate(0)");
      await page.clock.runFor(400);
      const floor = (await lastShow(page))?.plan?.items.find((i) => i.id === 1);
      expect([floor?.x, floor?.y]).toEqual([9.5, 7.5]);
    } finally {
      await page.close();
    }
  });

  it("adds a library item where it is dropped, selected; file drops are refused page-wide", async () => {
    const page = await open();
    try {
      const d = dialog(page);
      const at = await screenOf(page, 2.2, 7.8);
      const svg = (await d.locator(".pe-svg").boundingBox())!;
      await d.getByRole("button", { name: "Totem" }).dragTo(d.locator(".pe-svg"), { targetPosition: { x: at.x - svg.x, y: at.y - svg.y } });
      await expect.poll(() => d.locator('[data-item="5"]').count()).toBe(1);
      expect(await itemAt(page, 5)).toBe("translate(200 800) rotate(0)");
      expect(await d.locator(".pl__item--sel").getAttribute("data-item")).toBe("5");
      expect(await d.locator(".pe-right .pe-head").first().textContent()).toBe("TOTEM");

      const refused = await page.evaluate(() => {
        const data = new DataTransfer();
        data.items.add(new File(["{}"], "show.json", { type: "application/json" }));
        const over = new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true });
        const drop = new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true });
        document.querySelector(".pe-svg")!.dispatchEvent(over);
        document.querySelector(".pe-svg")!.dispatchEvent(drop);
        return [over.defaultPrevented, drop.defaultPrevented, data.dropEffect];
      });
      expect(refused).toEqual([true, true, "none"]);
      expect(await d.locator("[data-item]").count()).toBe(5);
    } finally {
      await page.close();
    }
  });

  it("the wizard asks before replacing even the default plan, then builds the plan and places the fixtures", async () => {
    const page = await open();
    try {
      const d = dialog(page);
      await d.getByRole("button", { name: "Assistant…" }).click();
      const wizard = d.getByRole("dialog", { name: "Assistant du plan" });
      expect(await wizard.getByText("3 appareils dans le show.").count()).toBe(1);
      await wizard.getByRole("group", { name: "Taille de la salle" }).getByRole("button", { name: "Petite · 10 × 7 m" }).click();
      await wizard.getByRole("group", { name: "Structure" }).getByRole("button", { name: "Aucune" }).click();
      await wizard.getByRole("button", { name: "Construire le plan" }).click();
      const question = page.getByRole("alertdialog");
      expect(await question.textContent()).toContain("Remplacer le plan actuel par celui de l'assistant ?");
      await question.getByRole("button", { name: "Remplacer" }).click();
      await expect.poll(() => page.locator(".toast").textContent()).toBe("Plan construit : déplace ou retouche ce que tu veux.");
      expect(await wizard.count()).toBe(0);
      expect(await d.locator(".dialog__sub").textContent()).toContain("Salle de 10 m × 7 m");
      await page.clock.runFor(400);
      const sent = await lastShow(page);
      expect(sent?.plan?.items.map((i) => i.name)).toEqual(["Scène", "Régie DJ", "Piste de danse", "Totem 1", "Totem 2"]);
      // No truss: "Sur la structure" falls back on the totems, every fixture facing the audience.
      expect(sent?.fixtures.map((f) => f.mount)).toEqual([{ face: "front" }, { face: "front" }, { face: "front" }]);

      // An empty plan keeps the room and the fixtures' places.
      await d.getByRole("button", { name: "Nouveau plan vide" }).click();
      expect(await question.textContent()).toContain("Repartir d'un plan vide (la salle et une piste de danse) ? Les appareils restent où ils sont.");
      await question.getByRole("button", { name: "Plan vide" }).click();
      await page.clock.runFor(400);
      const empty = await lastShow(page);
      expect(empty?.plan).toEqual({ w: 10, d: 7, items: [{ id: 1, kind: "floor", name: "Piste de danse", x: 5, y: 3.5, w: 8, d: 6, h: 0, rot: 0 }] });
      expect(empty?.fixtures.map((f) => [f.x, f.y])).toEqual(sent?.fixtures.map((f) => [f.x, f.y]));
    } finally {
      await page.close();
    }
  });

  it("a new zone takes fixtures by click, shows its hint, and a metre field drops text without a number", async () => {
    const page = await open();
    try {
      const d = dialog(page);
      await d.getByRole("button", { name: "+ Zone" }).click();
      expect(await d.locator(".pe-hint").textContent()).toBe(" Zone Piste : clique des appareils ou trace un rectangle pour les choisir · Échap pour finir");
      // The plan layer under the zone lets the press through to the fixture.
      await d.locator('[data-fixture="1"]').click();
      await d.locator('[data-fixture="3"]').click();
      await d.locator('[data-fixture="1"]').click();
      await expect.poll(() => d.getByRole("group", { name: "Projecteurs de la zone Piste" }).getByRole("checkbox", { checked: true }).count()).toBe(1);
      expect(await d.locator(".pe-right .pe-head").nth(1).textContent()).toBe("PROJECTEURS (1)");
      await page.clock.runFor(400);
      expect((await lastShow(page))?.zones).toEqual([expect.objectContaining({ name: "Piste", color: "#FF5A00", fixtures: [3] })]);

      // A band started over the dance floor: the items let it through, and it replaces the zone's fixtures.
      const from = await screenOf(page, 7, 4.6);
      const to = await screenOf(page, 8, 6);
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(to.x, to.y, { steps: 4 });
      expect(await d.locator(".pe-band").count()).toBe(1);
      await page.mouse.up();
      await page.clock.runFor(400);
      expect((await lastShow(page))?.zones?.[0]?.fixtures).toEqual([1]);

      await page.keyboard.press("Escape");
      const width = d.getByRole("textbox", { name: "Largeur", exact: true });
      await width.fill("abc");
      await width.press("Enter");
      expect(await width.inputValue()).toBe("15");
      await width.fill("20,456 m");
      await width.blur();
      await expect.poll(() => d.locator(".dialog__sub").textContent()).toContain("Salle de 20,46 m × 9 m");
      await d.getByRole("button", { name: "Profondeur : moins" }).click();
      expect(await d.locator(".dialog__sub").textContent()).toContain("× 8 m");
    } finally {
      await page.close();
    }
  });

  it("saved plans: a replaced name is asked first, '✕' asks, and a failed set_plans says so", async () => {
    const existing = { name: "Bar", saved: "2026-05-01T20:00:00.000Z", plan: { w: 12, d: 8, items: [] }, fixtures: [], points: [], zones: [] };
    const page = await open({ show: rig, replies: { get_plans: [existing] } });
    try {
      const d = dialog(page);
      await expect.poll(() => d.locator(".pe-saved__item").textContent()).toContain("Bar12 m × 8 m · 01/05/2026");
      await page.evaluate(() => {
        const shell = (window as unknown as { __TEMBRIN__: { invoke: (c: string, a?: unknown) => Promise<unknown> } }).__TEMBRIN__;
        const invoke = shell.invoke;
        shell.invoke = (cmd, args) => (cmd === "set_plans" ? invoke(cmd, args).then(() => Promise.reject(new Error("disque plein"))) : invoke(cmd, args));
      });
      const name = d.getByLabel("Nom du plan");
      await name.fill("Bar");
      await d.getByRole("button", { name: "Enregistrer" }).click();
      const question = page.getByRole("alertdialog");
      expect(await question.textContent()).toContain("Remplacer le plan « Bar » déjà enregistré ?");
      await question.getByRole("button", { name: "Remplacer" }).click();
      await expect.poll(() => page.locator(".toast").textContent()).toContain("Plans non enregistrés : ");
      expect(await page.locator(".toast").textContent()).toContain("disque plein");
      const sent = (await calls(page, "set_plans")).at(-1)?.args as { plans: { name: string; plan: { w: number } }[] };
      expect(sent.plans.map((p) => [p.name, p.plan.w])).toEqual([["Bar", 15]]);
      // The shown list is not rolled back.
      expect(await d.locator(".pe-saved__item").textContent()).toContain("15 m × 9 m");

      await d.getByRole("button", { name: "Supprimer le plan Bar" }).click();
      expect(await question.textContent()).toContain("Supprimer le plan « Bar » ?");
      await question.getByRole("button", { name: "Supprimer" }).click();
      await expect.poll(() => d.getByText("Aucun plan enregistré.", { exact: false }).count()).toBe(1);
      expect(((await calls(page, "set_plans")).at(-1)?.args as { plans: unknown[] }).plans).toEqual([]);
    } finally {
      await page.close();
    }
  });
});
