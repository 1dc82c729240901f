// The automatic programming dialog in Chromium, over the recording fake shell.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { fakeShell, type FakeShellOptions } from "./support/fakeShell";
import { failing } from "./support/pageScripts";
import { openConsole, servedInChromium, shellCalls } from "./support/pages";
import { beam, par } from "./support/rig";

const served = servedInChromium();

const open = (options: FakeShellOptions = {}, refused: Record<string, string> = {}): Promise<Page> =>
  openConsole(served.browser, served.site.origin, [
    [fakeShell, options],
    [failing, refused],
  ]);

const calls = shellCalls;
type SentShow = { executors?: { id: number; auto?: boolean; name: string }[] };
const lastShow = async (page: Page) => ((await calls(page, "set_show")).at(-1)?.args as { show: SentShow } | undefined)?.show;
const question = (page: Page) => page.locator(".confirm__text");
const dialog = (page: Page) => page.getByRole("dialog", { name: "Programmation automatique" });
const answer = (page: Page, name: string) => page.getByRole("alertdialog").getByRole("button", { name, exact: true }).click();

async function openDialog(page: Page): Promise<void> {
  await page.locator(".menubar__btn", { hasText: /^Programmation$/ }).click();
  await page.getByRole("menuitem", { name: /^Programmation automatique…/ }).click();
  await expect.poll(() => dialog(page).isVisible()).toBe(true);
}

const handMadeShow = {
  version: 1,
  name: "Concert",
  fixtures: [par(1, 0.2), par(2, 0.8), beam(3, 0.3), beam(4, 0.7)],
  scenes: [{ id: 1, name: "A la main", fade: 0, values: { "1.dimmer": 65535 }, effects: [] }],
  executors: [{ id: 1, name: "Main", cues: [1] }],
};

describe("automatic programming dialog", () => {
  it("asks before emptying hand-made executors, backs up, generates and then offers to regenerate", async () => {
    const page = await open({ show: handMadeShow });
    try {
      await openDialog(page);
      const fresh = dialog(page).getByRole("switch", { name: "Repartir de zéro" });
      expect(await fresh.getAttribute("aria-checked")).toBe("false");
      expect(await dialog(page).textContent()).toContain("(dont tes 1 exécuteurs faits à la main)");
      expect(await dialog(page).textContent()).toContain("Tous les appareils sont pris en entier (intensité, couleur, position, faisceau, effets).");
      expect(await dialog(page).textContent()).toContain("Matériel pris en compte : 2 × RGBWA + UV, 2 × Beam 350W.");
      await fresh.click();
      await dialog(page).getByRole("button", { name: "Générer", exact: true }).click();
      await expect.poll(() => question(page).textContent()).toBe(
        "Repartir de zéro : tes 1 exécuteurs faits à la main seront vidés aussi (une sauvegarde est faite avant, et tes scènes restent dans l'onglet Scènes). Continuer ?",
      );
      await answer(page, "Repartir de zéro");
      await expect.poll(() => page.locator(".toast").textContent()).toBe(
        "Page de jeu prête : 10 exécuteurs (n° 1 à 10). En Live, chacun est une carte cliquable.",
      );
      expect((await calls(page, "backup_show")).map((c) => c.args)).toEqual([{ reason: "avant-generation" }]);
      expect(await dialog(page).count()).toBe(0);
      await expect.poll(async () => (await lastShow(page))?.executors?.map((e) => e.auto)).toEqual(Array(10).fill(true));

      // Again without starting from zero: the old page is replaced after a plain question.
      await openDialog(page);
      await dialog(page).getByRole("button", { name: "Froid" }).click();
      const again = dialog(page).getByRole("switch", { name: "Repartir de zéro" });
      expect(await again.getAttribute("aria-checked")).toBe("true");
      await again.click();
      await dialog(page).getByRole("button", { name: "Regénérer", exact: true }).click();
      await expect.poll(() => question(page).textContent()).toBe(
        "Remplacer la page générée la dernière fois (10 exécuteurs) ? Tes autres exécuteurs ne bougent pas.",
      );
      await answer(page, "Regénérer");
      await expect.poll(async () => (await calls(page, "backup_show")).length).toBe(2);
      await expect.poll(() => page.locator(".toast").textContent()).toContain("n° 1 à 10");
      await expect.poll(async () => ((await lastShow(page)) as { autoProg?: { theme?: string } } | undefined)?.autoProg?.theme).toBe("froid");
    } finally {
      await page.close();
    }
  });

  it("asks again when the backup fails before emptying, and goes on without asking otherwise", async () => {
    const page = await open({ show: handMadeShow }, { backup_show: "disque plein" });
    try {
      await openDialog(page);
      await dialog(page).getByRole("switch", { name: "Repartir de zéro" }).click();
      await dialog(page).getByRole("button", { name: "Générer", exact: true }).click();
      await answer(page, "Repartir de zéro");
      await expect.poll(() => question(page).textContent()).toBe(
        "La sauvegarde a échoué : disque plein. Rien n'a été vidé. Repartir de zéro quand même ?",
      );
      expect((await lastShow(page))?.executors).toEqual(handMadeShow.executors);
      await answer(page, "Annuler");
      // Declined: the dialog is still there and nothing changed.
      expect(await dialog(page).isVisible()).toBe(true);
      await dialog(page).getByRole("switch", { name: "Repartir de zéro" }).click();
      await dialog(page).getByRole("button", { name: "Générer", exact: true }).click();
      await expect.poll(() => page.locator(".toast").textContent()).toContain("Page de jeu prête : 10 exécuteurs (n° 2 à 11)");
      expect(await question(page).count()).toBe(0);
      await expect.poll(async () => (await lastShow(page))?.executors?.[0]).toEqual(handMadeShow.executors[0]);
    } finally {
      await page.close();
    }
  });

  it("forgets edits on close, disables generation without fixtures and says when nothing is taken", async () => {
    const page = await open({ show: { version: 1, name: "Vide", fixtures: [] } });
    try {
      await openDialog(page);
      expect(await dialog(page).textContent()).toContain(
        "Ajoute d'abord tes appareils (Appareils › Ajouter des appareils) : la programmation se fait d'après eux.",
      );
      expect(await dialog(page).getByRole("button", { name: "Générer", exact: true }).isDisabled()).toBe(true);
      await dialog(page).getByRole("button", { name: "Église" }).click();
      expect(await dialog(page).getByRole("button", { name: "Église" }).getAttribute("aria-pressed")).toBe("true");
      await dialog(page).getByRole("button", { name: "Fermer" }).click();
      await openDialog(page);
      expect(await dialog(page).getByRole("button", { name: "Tembrin" }).getAttribute("aria-pressed")).toBe("true");
      await dialog(page).getByRole("button", { name: "Annuler", exact: true }).click();
      expect(await dialog(page).count()).toBe(0);
    } finally {
      await page.close();
    }
    const none = await open({ show: { version: 1, name: "Rien", fixtures: [{ ...par(1, 0.5), autoUse: [] }] } });
    try {
      await openDialog(none);
      expect(await dialog(none).textContent()).toContain("Tous pris en entier, sauf : 1 hors page auto.");
      await dialog(none).getByRole("button", { name: "Générer", exact: true }).click();
      await expect.poll(() => none.locator(".toast").textContent()).toBe("Rien à générer : aucun appareil pris par la page auto.");
    } finally {
      await none.close();
    }
  });
});
