// The live page's cards and the show's keyboard shortcuts in Chromium, over the recording fake shell and an
// executor emulation that follows exec_* like the engine.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { fakeShell, type FakeShellCall } from "./support/fakeShell";
import { emulateExecutors } from "./support/pageScripts";
import { openConsole, servedInChromium } from "./support/pages";
import { beam, par } from "./support/rig";

const served = servedInChromium();

const scene = (id: number, name: string, values: Record<string, number>, effects: unknown[] = []) => ({ id, name, fade: 0, values, effects });

const rig = {
  version: 1,
  name: "Salle",
  fixtures: [par(1, 0.2), par(2, 0.7), beam(3, 0.5)],
  scenes: [
    scene(1, "Rouge · Face", { "1.dimmer": 65535, "1.red": 65535, "1.green": 0, "1.blue": 0, "1.white": 0, "1.amber": 0, "1.uv": 0 }),
    { ...scene(2, "Bleu · Face", { "1.dimmer": 65535, "1.blue": 65535 }), swatch: "#0028FF" },
    scene(3, "Plein", { "1.dimmer": 65535 }),
    scene(4, "Demi", { "1.dimmer": 32768 }),
    scene(5, "Cercle", {}, [{ kind: "circle", fixtures: [3], beats: 4, size: 0.5 }]),
    scene(6, "Public", { "3.pan": 30000, "3.tilt": 20000 }),
    scene(7, "Gobo 1", { "3.gobo": 256 }),
    scene(8, "Gobo 2", { "3.gobo": 512 }),
  ],
  executors: [
    { id: 1, name: "", cues: [1, 2] },
    { id: 2, name: "Face", cues: [3, 4] },
    { id: 3, name: "", cues: [5, 6] },
    { id: 4, name: "", cues: [7, 8], live: "color" },
    { id: 5, name: "Vide", cues: [99] },
    { id: 6, name: "", cues: [99, 7] },
  ],
};

const open = (show: unknown): Promise<Page> =>
  openConsole(served.browser, served.site.origin, [[fakeShell, { show }], [emulateExecutors]]);

async function openLive(show: unknown): Promise<Page> {
  const page = await open(show);
  await page.getByRole("tab", { name: "LIVE" }).click();
  await page.locator(".livepage").waitFor();
  return page;
}

const calls = (page: Page, ...cmds: string[]) =>
  page.evaluate(
    (c) => (window as unknown as { __calls: FakeShellCall[] }).__calls.filter((x) => c.includes(x.cmd)).map((x) => [x.cmd, x.args]),
    cmds,
  );
const forget = (page: Page) => page.evaluate(() => ((window as unknown as { __calls: FakeShellCall[] }).__calls.length = 0));
const toast = (page: Page) => page.locator(".toast").textContent();
const card = (page: Page, id: number) => page.locator(`.lcard[data-live="${id}"]`);
const lastShow = async (page: Page) => ((await calls(page, "set_show")).at(-1)?.[1] as { show: Record<string, unknown> } | undefined)?.show;
const playback = ["exec_cue", "exec_go", "exec_flash", "exec_release"];

describe("live page", () => {
  it("shows one card per filled executor, laid out by what its scenes change", async () => {
    const page = await openLive(rig);
    expect(await page.locator(".lcard").evaluateAll((els) => els.map((e) => [(e as HTMLElement).dataset.live, (e as HTMLElement).dataset.kind]))).toEqual([
      ["1", "color"],
      ["2", "dimmer"],
      ["3", "move"],
      ["4", "color"],
      ["6", "list"],
    ]);
    const texts = (id: number) => card(page, id).locator(".lcard__scene").allTextContents();
    expect(await card(page, 1).locator(".lcard__head").textContent()).toBe("EXÉ 1Rouge · FaceCouleurs■");
    expect(await texts(1)).toEqual(["Rouge", "Bleu"]);
    expect(await card(page, 1).locator(".lcard__scene").first().getAttribute("title")).toBe("Rouge · Face : lancer");
    expect(await card(page, 1).locator(".lcard__scene").evaluateAll((els) => els.map((e) => (e as HTMLElement).style.background))).toEqual([
      "rgb(255, 0, 0)",
      "rgb(0, 40, 255)",
    ]);
    // Scenes without colour on a colour card: the neutral field and a "?".
    expect(await texts(4)).toEqual(["?Gobo 1", "?Gobo 2"]);
    expect(await card(page, 2).locator(".lcard__title").textContent()).toBe("Face");
    expect(await card(page, 2).locator(".lcard__pct").textContent()).toBe("0 %");
    expect(await texts(2)).toEqual(["Plein", "Demi"]);
    expect(await texts(3)).toEqual(["◯Cercle", "◎Public"]);
    expect(await texts(6)).toEqual(["Gobo 1"]);
    expect(await card(page, 6).locator(".lcard__stop").isDisabled()).toBe(true);

    await forget(page);
    await card(page, 1).getByRole("button", { name: "Bleu" }).click();
    await expect.poll(() => calls(page, ...playback)).toEqual([
      ["exec_cue", { id: 1, index: 1 }],
      ["exec_go", { id: 1 }],
    ]);
    await expect.poll(() => card(page, 1).getAttribute("class")).toBe("lcard lcard--playing");
    expect(await card(page, 1).locator(".lcard__scene--on").textContent()).toBe("Bleu");
    await expect.poll(() => card(page, 1).locator(".lcard__levelbar").evaluate((e) => (e as HTMLElement).style.width)).toBe("100%");
    await card(page, 1).getByRole("button", { name: "■" }).click();
    await expect.poll(() => calls(page, "exec_release")).toEqual([["exec_release", { id: 1 }]]);
    // Stopped, its next scene is marked in cue.
    await expect.poll(() => card(page, 1).locator(".lcard__scene--cue").textContent()).toBe("Rouge");

    await card(page, 2).getByLabel("Intensité de l'exécuteur 2").fill("40");
    await expect.poll(() => calls(page, "exec_level")).toEqual([["exec_level", { id: 2, level: 0.4 }]]);
    expect(await card(page, 2).locator(".lcard__pct").textContent()).toBe("40 %");

    // The card menu: Automatique is ticked, a choice stores the kind.
    await card(page, 1).locator(".lcard__head").click({ button: "right" });
    const menu = page.getByRole("menu", { name: "EXÉ 1 · afficher comme" });
    expect(await menu.getByRole("menuitemradio", { checked: true }).textContent()).toBe("✓Automatique");
    await menu.getByRole("menuitemradio", { name: "Liste de scènes" }).click();
    expect(await menu.count()).toBe(0);
    await expect.poll(() => card(page, 1).getAttribute("data-kind")).toBe("list");
    await expect.poll(async () => ((await lastShow(page))?.executors as { id: number; live?: string }[])[0]).toEqual({ id: 1, name: "", cues: [1, 2], live: "list" });
    await card(page, 1).locator(".lcard__head").click({ button: "right" });
    expect(await menu.getByRole("menuitemradio", { checked: true }).textContent()).toBe("✓Liste de scènes");
    await page.keyboard.press("Escape");
    expect(await menu.count()).toBe(0);
    await page.close();
  });

  it("draws damaged records as far as they go", async () => {
    const page = await openLive({
      ...rig,
      scenes: [
        { id: 1, name: 5, values: "x", effects: {}, swatch: "url(x)" },
        { id: 2, name: "Rouge", fade: 0, values: { "1.red": "x", "1.blue": 9 }, effects: [{ kind: 3 }, null], matrix: [] },
      ],
      executors: [
        { id: 1, name: 7, cues: [1, "2", 2], live: "couleurs" },
        { id: 2, name: "", cues: "1" },
      ],
    });
    expect(await page.locator(".region-failed").count()).toBe(0);
    expect(await card(page, 1).getAttribute("data-kind")).toBe("color");
    expect(await card(page, 1).locator(".lcard__scene").allTextContents()).toEqual(["?", "Rouge"]);
    expect(await page.locator(".lcard").count()).toBe(1);
    await page.close();
  });

  it("says how to fill it when no executor has a scene", async () => {
    const page = await openLive({ ...rig, executors: [{ id: 1, name: "", cues: [99] }] });
    expect(await page.locator(".livepage").textContent()).toBe(
      "Aucun exécuteur rempli. En mode Programmation, enregistre des scènes et glisse-les sur les exécuteurs : elles apparaîtront ici en cartes cliquables.",
    );
    await page.close();
  });
});

describe("keyboard shortcuts", () => {
  const keyed = { ...rig, shortcuts: { R: "cue:1:0", G: "exec:2:go", F: "exec:4:flash", P: "pool:color:Rouge", B: "blackout" } };
  const key = (page: Page, type: "keydown" | "keyup", k: string, code: string, repeat = false) =>
    page.evaluate(([t, kk, c, r]) => document.body.dispatchEvent(new KeyboardEvent(t as string, { key: kk as string, code: c as string, repeat: r as boolean, bubbles: true, cancelable: true })), [type, k, code, repeat] as const);

  it("a bound key fires its button once per press, never from a field or under a dialog", async () => {
    const page = await openLive(keyed);
    await forget(page);
    await page.keyboard.down("r");
    await key(page, "keydown", "r", "KeyR", true);
    await page.keyboard.up("r");
    await expect.poll(() => calls(page, ...playback)).toEqual([
      ["exec_cue", { id: 1, index: 0 }],
      ["exec_go", { id: 1 }],
    ]);
    await page.keyboard.press("Shift+G");
    await expect.poll(() => calls(page, "exec_go")).toEqual([["exec_go", { id: 1 }], ["exec_go", { id: 2 }]]);

    // Typing in a field, or with a dialog open, fires nothing.
    await forget(page);
    await page.evaluate(() => document.body.appendChild(Object.assign(document.createElement("input"), { id: "champ" })));
    await page.locator("#champ").press("r");
    expect(await page.locator("#champ").inputValue()).toBe("r");
    await page.locator("#champ").evaluate((e) => e.remove());
    await page.keyboard.press("Control+e");
    await page.getByRole("dialog").first().waitFor();
    await page.keyboard.press("r");
    await page.keyboard.press("Escape");
    await expect.poll(() => page.getByRole("dialog").count()).toBe(0);
    expect(await calls(page, ...playback)).toEqual([]);

    // Space keeps its GO, and a palette target off screen says where it lives.
    await page.keyboard.press(" ");
    await expect.poll(() => calls(page, "exec_go")).toEqual([["exec_go", { id: 1 }]]);
    await page.keyboard.press("p");
    expect(await toast(page)).toBe("« Couleur Rouge » n'est pas à l'écran : passe en mode Programmation pour l'utiliser.");
    await page.getByRole("tab", { name: "PROGRAMMATION" }).click();
    await page.locator('[data-sc^="pool:group:"]').first().click();
    await forget(page);
    await page.keyboard.press("p");
    await expect.poll(async () => (await calls(page, "set_values")).length).toBeGreaterThan(0);
    await page.close();
  });

  it("a flash key lasts while held, ends on blur, and stops the executor when it plays", async () => {
    const page = await openLive(keyed);
    await forget(page);
    await page.keyboard.down("f");
    await key(page, "keydown", "f", "KeyF", true);
    await expect.poll(() => calls(page, "exec_flash")).toEqual([["exec_flash", { id: 4, on: true }]]);
    await expect.poll(() => card(page, 4).getAttribute("class")).toBe("lcard lcard--playing");
    await page.keyboard.up("f");
    await expect.poll(() => calls(page, "exec_flash")).toEqual([
      ["exec_flash", { id: 4, on: true }],
      ["exec_flash", { id: 4, on: false }],
    ]);

    await expect.poll(() => card(page, 4).getAttribute("class")).toBe("lcard");
    await forget(page);
    await page.keyboard.down("f");
    await expect.poll(() => calls(page, "exec_flash")).toEqual([["exec_flash", { id: 4, on: true }]]);
    await page.evaluate(() => window.dispatchEvent(new Event("blur")));
    await expect.poll(() => calls(page, "exec_flash")).toEqual([
      ["exec_flash", { id: 4, on: true }],
      ["exec_flash", { id: 4, on: false }],
    ]);
    // The key's own release after the blur sends nothing more.
    await page.keyboard.up("f");

    await card(page, 4).getByRole("button", { name: "Gobo 1" }).click();
    await expect.poll(() => card(page, 4).getAttribute("class")).toBe("lcard lcard--playing");
    await forget(page);
    await page.keyboard.press("f");
    await expect.poll(() => calls(page, "exec_flash", "exec_release")).toEqual([["exec_release", { id: 4 }]]);
    await page.close();
  });

  it("the assignment mode binds the clicked button to the next key", async () => {
    const page = await openLive({ ...rig, shortcuts: {} });
    await page.keyboard.press("Control+Shift+K");
    await page.locator(".scbar").waitFor();
    expect(await page.evaluate(() => document.body.classList.contains("sc-edit"))).toBe(true);
    const bar = page.locator(".scbar");
    expect(await bar.textContent()).toBe("⌨Raccourcis clavier : clique un bouton entouré, puis appuie sur une touche0 raccourciTout retirerTerminer");
    await page.keyboard.press("a");
    expect(await toast(page)).toBe("Clique d'abord un bouton entouré, puis appuie sur une touche.");
    // A disabled button gets no click, yet it can be chosen.
    await card(page, 6).locator(".lcard__stop").click({ force: true });
    expect(await bar.locator(".scbar__text").textContent()).toBe("Exécuteur 6 · couper : appuie sur une touche");

    await forget(page);
    await card(page, 1).getByRole("button", { name: "Rouge" }).click();
    expect(await bar.locator(".scbar__text").textContent()).toBe("Exécuteur 1 › Rouge · Face : appuie sur une touche");
    await page.keyboard.press("a");
    expect(await toast(page)).toBe("A → Exécuteur 1 › Rouge · Face");
    await expect.poll(async () => (await lastShow(page))?.shortcuts).toEqual({ A: "cue:1:0" });
    expect(await calls(page, ...playback)).toEqual([]);
    await expect.poll(() => page.locator(".scbadge:not([hidden])").allTextContents()).toEqual(["A"]);

    await page.locator('[data-sc="exec:2:go"]').click();
    await page.keyboard.press("a");
    expect(await toast(page)).toBe("A → Face · GO (à la place de Exécuteur 1 › Rouge · Face)");
    await page.keyboard.press("ArrowUp");
    expect(await toast(page)).toBe("↑ → Face · GO");
    expect(await bar.locator(".scbar__text").textContent()).toBe("Face · GO : touche ↑ · appuie sur une autre touche pour changer, Suppr pour retirer");
    await page.keyboard.press(" ");
    expect(await toast(page)).toBe("Touche réservée (Espace = GO, Échap, Tab, Suppr, ou avec Cmd / Ctrl / Alt) : choisis-en une autre.");
    await expect.poll(async () => (await lastShow(page))?.shortcuts).toEqual({ ArrowUp: "exec:2:go" });
    await page.keyboard.press("Delete");
    expect(await toast(page)).toBe("Raccourci retiré : Face · GO");
    await expect.poll(async () => (await lastShow(page))?.shortcuts).toEqual({});
    expect(await calls(page, ...playback)).toEqual([]);

    await page.keyboard.press("b");
    await page.getByRole("button", { name: "Tout retirer" }).click();
    expect(await page.getByRole("alertdialog").locator(".confirm__text").textContent()).toBe("Retirer les 1 raccourcis clavier de ce show ?");
    // The question keeps its own Enter: it is not bound as a key.
    await page.keyboard.press("Enter");
    await expect.poll(() => page.getByRole("alertdialog").count()).toBe(0);
    await expect.poll(async () => (await lastShow(page))?.shortcuts).toEqual({});
    expect(await bar.locator(".scbar__count").textContent()).toBe("0 raccourci");

    const editing = () => page.evaluate(() => document.body.classList.contains("sc-edit"));
    await page.keyboard.press("Escape");
    await expect.poll(editing).toBe(false);
    expect(await bar.count()).toBe(0);
    // Its own key still ends it.
    await page.keyboard.press("Control+Shift+K");
    await expect.poll(editing).toBe(true);
    await page.keyboard.press("Control+Shift+K");
    await expect.poll(editing).toBe(false);
    await page.close();
  });
});
