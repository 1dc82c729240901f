// The menu bar, the window keys and the file workflows in Chromium, over the recording fake shell.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { fakeShell, type FakeShellCall, type FakeShellOptions } from "./support/fakeShell";
import { failing } from "./support/pageScripts";
import { openConsole, servedInChromium, shellCalls } from "./support/pages";

const served = servedInChromium();
const saved = { path: "/x/Concert.tembrin", fileName: "Concert", dirty: false, savedAt: 2 };

const open = (options: FakeShellOptions = {}, refused: Record<string, string> = {}): Promise<Page> =>
  openConsole(served.browser, served.site.origin, [
    [fakeShell, { replies: { save_show_file: saved, mark_show_clean: saved }, ...options }],
    [failing, refused],
  ]);

const calls = shellCalls;
const menuButton = (page: Page, name: string) => page.locator(".menubar__btn", { hasText: new RegExp(`^${name}$`) });
const item = (page: Page, name: string | RegExp) => page.getByRole("menuitem", { name });

describe("menu bar", () => {
  it("opens on press, switches on hover, closes on Escape and outside press; Show refreshes its lists", async () => {
    const page = await open({ replies: { recent_shows: [{ path: "/g/Gala.tembrin", name: "Gala", exists: false }] } });
    try {
      await menuButton(page, "Show").click();
      await expect.poll(async () => (await calls(page, "recent_shows")).length).toBe(1);
      expect((await calls(page, "list_templates")).length).toBe(1);
      await item(page, /^Shows récents/).hover();
      await expect.poll(() => page.getByRole("menuitem", { name: /Gala \(introuvable\)/ }).getAttribute("aria-disabled")).toBe("true");
      await menuButton(page, "Live").hover();
      await expect.poll(() => item(page, /^GO \(exécuteur 1\)/).isVisible()).toBe(true);
      expect(await item(page, /^Flash/).textContent()).toContain("bientôt");
      await page.keyboard.press("Escape");
      await expect.poll(() => page.getByRole("menu").count()).toBe(0);
      await menuButton(page, "Affichage").click();
      await page.mouse.click(700, 500);
      await expect.poll(() => page.getByRole("menu").count()).toBe(0);
      // A press on an entry closes the menus, then runs it.
      await menuButton(page, "Réglages").click();
      await item(page, /^Liste des raccourcis/).click();
      await expect.poll(() => page.getByRole("dialog").textContent()).toContain("Sur Mac, Ctrl devient ⌘.");
      expect(await page.getByRole("menu").count()).toBe(0);
    } finally {
      await page.close();
    }
  });
});

describe("window keys", () => {
  it("ignores Ctrl+S while a menu is open, saves to the show's file once it is closed", async () => {
    const page = await open();
    try {
      await menuButton(page, "Show").click();
      await page.keyboard.press("Control+s");
      await page.waitForTimeout(100);
      expect(await calls(page, "save_show_file")).toEqual([]);
      await page.keyboard.press("Escape");
      await page.keyboard.press("Control+s");
      await expect.poll(async () => (await calls(page, "save_show_file")).length).toBe(1);
      expect(((await calls(page, "save_show_file"))[0]!.args as { path: unknown }).path).toBeNull();
      await expect.poll(() => page.locator(".toast").textContent()).toBe("Show enregistré dans Concert.tembrin");
      // The show was sent just before it was written.
      const log = await page.evaluate(() => (window as unknown as { __calls: FakeShellCall[] }).__calls.map((c) => c.cmd));
      expect(log.lastIndexOf("set_show")).toBeLessThan(log.lastIndexOf("save_show_file"));
    } finally {
      await page.close();
    }
  });

  it("Space types in a field and fires GO elsewhere", async () => {
    const page = await open();
    try {
      await page.evaluate(() => {
        const input = document.createElement("input");
        input.id = "probe";
        document.body.append(input);
      });
      await page.focus("#probe");
      await page.keyboard.press("Space");
      expect(await page.inputValue("#probe")).toBe(" ");
      await page.waitForTimeout(50);
      expect(await calls(page, "exec_go")).toEqual([]);
      await page.locator("#probe").blur();
      await page.keyboard.press("Space");
      await expect.poll(async () => (await calls(page, "exec_go")).length).toBe(1);
    } finally {
      await page.close();
    }
  });

  it("Ctrl+O on a changed show asks first; a cancelled chooser opens nothing", async () => {
    const page = await open();
    try {
      await page.keyboard.press("Control+o");
      const question = page.locator(".confirm__text");
      await expect
        .poll(() => question.textContent())
        .toBe(
          "Le show « Concert » a des modifications non enregistrées dans Concert.tembrin. Ouvrir quand même ? Une copie reste dans les sauvegardes automatiques.",
        );
      expect(await calls(page, "choose_show_path")).toEqual([]);
      await page.getByRole("button", { name: "Ouvrir", exact: true }).click();
      await expect.poll(async () => (await calls(page, "choose_show_path")).length).toBe(1);
      expect((await calls(page, "choose_show_path"))[0]!.args).toEqual({ save: false, name: null });
      await page.waitForTimeout(50);
      expect(await calls(page, "open_show_file")).toEqual([]);
    } finally {
      await page.close();
    }
  });
});

describe("workflows", () => {
  const question = (page: Page) => page.locator(".confirm__text");
  const press = (page: Page, name: string) => page.getByRole("button", { name, exact: true }).click();

  it("empties the executors after asking again when the backup fails, and says no backup was made", async () => {
    const show = { version: 1, name: "Concert", fixtures: [], executors: [{ id: 1, name: "", cues: [1] }], scenes: [{ id: 1, name: "A", fade: 0, values: {}, effects: [] }] };
    const page = await open({ show }, { backup_show: "disque plein" });
    try {
      await menuButton(page, "Programmation").click();
      await item(page, /^Vider tous les exécuteurs/).click();
      await expect.poll(() => question(page).textContent()).toContain("Vider les 1 exécuteur remplis et repartir avec 10 exécuteurs neufs");
      await press(page, "Tout vider");
      await expect.poll(() => question(page).textContent()).toBe("La sauvegarde a échoué : disque plein. Vider quand même ?");
      await press(page, "Tout vider");
      await expect.poll(() => page.locator(".toast").textContent()).toBe("Exécuteurs vidés : 10 exécuteurs neufs.");
      await expect.poll(async () => ((await calls(page, "set_show")).at(-1)?.args as { show: { executors?: unknown[] } }).show.executors ?? []).toEqual([]);
    } finally {
      await page.close();
    }
  });

  it("a template that is not a show leaves the show on its file", async () => {
    const page = await open({ replies: { list_templates: [{ name: "Mariage", fixtures: 0, scenes: 0, executors: 0, time: 0 }], load_template: { nope: 1 } } });
    try {
      await menuButton(page, "Show").click();
      await item(page, /^Modèles/).hover();
      await item(page, "Mariage").click();
      await press(page, "Nouveau show");
      await expect.poll(() => page.locator(".toast").textContent()).toBe("Modèle illisible : Ce fichier n'est pas un show Tembrin DMX.");
      expect(await calls(page, "forget_show_file")).toEqual([]);
      expect(await page.locator(".topbar__name").textContent()).toBe("Concert");
    } finally {
      await page.close();
    }
  });
});

describe("mended questions and failures", () => {
  const question = (page: Page) => page.locator(".confirm__text");

  // Runs in the page after the fake shell: the core says the show's file holds every change.
  function cleanFile() {
    const w = window as unknown as { __TEMBRIN__: { invoke: (c: string, a?: unknown) => Promise<unknown> } };
    const inner = w.__TEMBRIN__.invoke;
    w.__TEMBRIN__.invoke = (cmd, args) => {
      const result = inner(cmd, args);
      if (cmd !== "get_status") return result;
      return result.then((st) => {
        const status = st as { file: object };
        return { ...status, file: { ...status.file, dirty: false } };
      });
    };
  }

  it("an edit still waiting to be sent when Ctrl+O is pressed is sent first and asked about", async () => {
    const beam = { id: 1, name: "Beam 1", profile: "shehds-beam-350-17r", mode: "16", universe: 1, address: 1, x: 0, y: 0 };
    const page = await served.browser.newPage({ viewport: { width: 1440, height: 900 } });
    try {
      await page.clock.install();
      await page.addInitScript(fakeShell, { show: { version: 1, name: "Concert", fixtures: [beam] } });
      await page.addInitScript(cleanFile);
      await page.goto(served.site.origin + "/");
      await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 10_000 });
      await expect.poll(async () => (await calls(page, "get_status")).length).toBeGreaterThan(0);
      // The show's sync waits on the clock, which moves no more.
      await page.clock.pauseAt(Date.now() + 60_000);
      await page.keyboard.press("Control+p");
      await page.getByRole("dialog", { name: "Patch DMX" }).getByLabel("Nom").fill("Beam A");
      await page.keyboard.press("Escape");
      await expect.poll(() => page.getByRole("dialog").count()).toBe(0);
      const renamed = async () =>
        (await calls(page, "set_show")).filter((c) => (c.args as { show: { fixtures: { name: string }[] } }).show.fixtures[0]?.name === "Beam A");
      expect(await renamed()).toEqual([]);

      await page.keyboard.press("Control+o");
      await expect
        .poll(() => question(page).textContent())
        .toBe(
          "Le show « Concert » a des modifications non enregistrées dans Concert.tembrin. Ouvrir quand même ? Une copie reste dans les sauvegardes automatiques.",
        );
      expect(await renamed()).toHaveLength(1);
      expect(await calls(page, "choose_show_path")).toEqual([]);
    } finally {
      await page.close();
    }
  });

  it("asks before replacing a template whose name differs only in case; a blank name cannot be saved", async () => {
    const page = await open({ replies: { list_templates: [{ name: "Mariage", fixtures: 2, scenes: 1, executors: 0, time: 0 }], save_template: "Mariage" } });
    try {
      await menuButton(page, "Show").click();
      await item(page, /^Modèles/).hover();
      await item(page, /^Enregistrer le show comme modèle/).click();
      const dialog = page.getByRole("dialog", { name: "Enregistrer comme modèle" });
      const field = dialog.getByLabel("Nom du modèle");
      expect(await field.inputValue()).toBe("Concert");
      await field.fill("   ");
      expect(await dialog.getByRole("button", { name: "Enregistrer le modèle" }).isDisabled()).toBe(true);
      await field.fill("mariage");
      await field.press("Enter");
      await expect.poll(() => question(page).textContent()).toBe("Remplacer le modèle « Mariage » déjà enregistré ?");
      expect(await page.getByRole("button", { name: "Remplacer", exact: true }).getAttribute("class")).not.toContain("danger");
      expect(await calls(page, "save_template")).toEqual([]);
      await page.getByRole("button", { name: "Remplacer", exact: true }).click();
      await expect.poll(() => page.locator(".toast").textContent()).toBe("Modèle « Mariage » enregistré.");
      expect(((await calls(page, "save_template"))[0]!.args as { name: string }).name).toBe("mariage");
      expect(await dialog.count()).toBe(0);
    } finally {
      await page.close();
    }
  });

  it("a dialog that fails to draw shows a note that closes like it, and the window keys keep working", async () => {
    const page = await open({ replies: { library_status: { available: true, count: 24317, built: "", dir: "", sources: [], message: "" } } });
    try {
      // Only the add dialog's heading formats this number.
      await page.evaluate(() => {
        const w = window as unknown as { __format: typeof Number.prototype.toLocaleString };
        w.__format = Number.prototype.toLocaleString;
        Number.prototype.toLocaleString = function (this: number, ...rest: []) {
          if (Number(this) === 24317) throw new Error("dessin impossible");
          return w.__format.apply(this, rest);
        };
      });
      await page.keyboard.press("Control+Shift+A");
      const dialog = page.getByRole("dialog", { name: "Ajouter des appareils" });
      await expect.poll(() => dialog.getByRole("alert").textContent()).toBe("Cette partie de l'écran n'a pas pu s'afficher.");
      await page.keyboard.press("Escape");
      await expect.poll(() => dialog.count()).toBe(0);
      await page.keyboard.press("Control+p");
      await expect.poll(() => page.getByRole("dialog", { name: "Patch DMX" }).count()).toBe(1);
      await page.keyboard.press("Escape");

      await page.evaluate(() => {
        Number.prototype.toLocaleString = (window as unknown as { __format: typeof Number.prototype.toLocaleString }).__format;
      });
      await page.keyboard.press("Control+Shift+A");
      await expect.poll(() => dialog.locator(".lib__heading").textContent()).toBe("BIBLIOTHÈQUE · 24\u202f317 APPAREILS");
    } finally {
      await page.close();
    }
  });
});

describe("update banner", () => {
  it("checks silently after start, offers the version, and hides until the next check on « Plus tard »", async () => {
    const page = await served.browser.newPage({ viewport: { width: 1440, height: 900 } });
    try {
      await page.clock.install();
      await page.addInitScript(fakeShell, { replies: { update_check: { version: "0.3.0", current: "0.2.0", notes: "Ligne 1\nLigne 2", date: null } } });
      await page.goto(served.site.origin + "/");
      await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 10_000 });
      expect(await calls(page, "update_check")).toEqual([]);
      await page.clock.fastForward(5000);
      const bar = page.locator(".updatebar");
      await expect.poll(() => bar.locator(".updatebar__line").textContent()).toContain("Tembrin DMX 0.3.0 est disponible (tu as la 0.2.0)");
      await bar.getByRole("button", { name: "Nouveautés" }).click();
      expect(await bar.locator(".updatebar__notes").textContent()).toBe("Ligne 1\nLigne 2");
      await bar.getByRole("button", { name: "Plus tard" }).click();
      expect(await bar.count()).toBe(0);
      await menuButton(page, "Réglages").click();
      await item(page, /^Rechercher une mise à jour/).click();
      await expect.poll(() => bar.count()).toBe(1);
    } finally {
      await page.close();
    }
  });
});
