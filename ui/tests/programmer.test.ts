// The palette strip and the programmer panel in Chromium, over the recording fake shell.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { fakeShell, type FakeShellCall } from "./support/fakeShell";
import { servedInChromium } from "./support/pages";
import { beam, par } from "./support/rig";

const served = servedInChromium();

const rig = { version: 1, name: "Salle", fixtures: [par(1, 0.2), par(2, 0.7), beam(3, 0.3), beam(4, 0.8)] };

async function open(show: unknown = rig): Promise<Page> {
  const page = await served.browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.addInitScript(fakeShell, { show });
  await page.goto(served.site.origin + "/");
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 10_000 });
  return page;
}

const calls = (page: Page, cmd: string) =>
  page.evaluate((c) => (window as unknown as { __calls: FakeShellCall[] }).__calls.filter((x) => x.cmd === c), cmd);
const lastArgs = async (page: Page, cmd: string) => (await calls(page, cmd)).at(-1)?.args;
const toast = (page: Page) => page.locator(".toast").textContent();
const pool = (page: Page, title: string) => page.locator(`section[aria-label="${title}"]`);
const tile = (page: Page, sc: string) => page.locator(`[data-sc="${sc}"]`);

describe("palettes", () => {
  it("a group then a colour tile send the exact values, and the panel shows them", async () => {
    const page = await open();
    await tile(page, "pool:group:Tous RGBWA + UV").click();
    expect(await tile(page, "pool:group:Tous RGBWA + UV").getAttribute("aria-pressed")).toBe("true");
    await tile(page, "pool:color:Rouge").click();
    const emitters = (fixture: number) =>
      ["red", "green", "blue", "white", "amber", "uv"].map((attr) => ({ fixture, attr, value: attr === "red" ? 65535 : 0 }));
    expect(await lastArgs(page, "set_values")).toEqual({ changes: [...emitters(1), ...emitters(2)] });
    await expect.poll(() => page.locator(".ftab", { hasText: "Couleur" }).locator(".ftab__line").textContent()).toBe("Rouge");
    expect(await page.locator(".phead__count").textContent()).toBe("12 valeurs");

    // Beams take the nearest wheel slot, and the rainbow stops.
    await tile(page, "pool:group:Tous Beam 350W").click();
    await tile(page, "pool:color:Cyan").click();
    expect(await lastArgs(page, "set_values")).toEqual({
      changes: [3, 4].flatMap((fixture) => [
        { fixture, attr: "color", value: 32 * 256 },
        { fixture, attr: "rainbow", value: 0 },
      ]),
    });

    await page.keyboard.down("Shift");
    await tile(page, "pool:group:Tous RGBWA + UV").click();
    await page.keyboard.up("Shift");
    expect(await page.locator(".selchip").allTextContents()).toEqual(["Par 1", "Par 2", "Beam 3", "Beam 4"]);

    // A chip keeps only its fixture.
    await page.locator(".selchip", { hasText: "Beam 3" }).click();
    expect(await page.locator(".selchip").allTextContents()).toEqual(["Beam 3"]);
    await page.close();
  });

  it("an effect tile twice starts one effect, then none", async () => {
    const page = await open();
    await tile(page, "pool:effect:circle").click();
    expect(await toast(page)).toBe("Sélectionne d'abord des appareils (ou un groupe).");
    await tile(page, "pool:group:Tous Beam 350W").click();
    await tile(page, "pool:effect:circle").click();
    expect(await lastArgs(page, "set_effects")).toMatchObject({ effects: [{ kind: "circle", fixtures: [3, 4], beats: 4, size: 0.5 }] });
    expect(await pool(page, "EFFETS").locator(".pool__count").textContent()).toBe("1 en cours");
    expect(await tile(page, "pool:effect:circle").getAttribute("aria-pressed")).toBe("true");
    await tile(page, "pool:effect:circle").click();
    expect(await lastArgs(page, "set_effects")).toEqual({ effects: [] });
    await page.close();
  });

  it("picks and the menu build an executor seen in the next set_show", async () => {
    const page = await open();
    await tile(page, "pool:group:Impairs").click();
    await tile(page, "pool:color:Rouge").click({ modifiers: ["Control"] });
    await tile(page, "pool:color:Bleu").click({ modifiers: ["Control"] });
    await tile(page, "pool:color:Vert").click({ modifiers: ["Control"] });
    await tile(page, "pool:color:Vert").click({ modifiers: ["Control"] });
    const colours = pool(page, "COULEURS");
    expect(await colours.locator(".pool__count").textContent()).toBe("2 choisies · clic droit");
    expect(await colours.locator(".tile__badge").allTextContents()).toEqual(["1", "2"]);
    expect(await tile(page, "pool:color:Rouge").getAttribute("title")).toBe(
      "Clic : appliquer · Ctrl + clic : choisir pour un exécuteur · clic droit : créer l'exécuteur",
    );

    // Escape closes the menu; positions have nothing to build from yet.
    await tile(page, "pool:position:0").click({ button: "right" });
    const menu = page.getByRole("menu", { name: "CRÉER UN EXÉCUTEUR" });
    expect(await menu.getByRole("menuitem").allTextContents()).toEqual([
      "▸Avec les positions choisies (Ctrl + clic)",
      "▸Avec les 0 positions de la palette",
    ]);
    expect(await menu.getByRole("menuitem").evaluateAll((items) => items.map((i) => (i as HTMLButtonElement).disabled))).toEqual([
      true,
      true,
    ]);
    await page.keyboard.press("Escape");
    expect(await menu.count()).toBe(0);

    const before = (await calls(page, "set_show")).length;
    await tile(page, "pool:color:Rouge").click({ button: "right" });
    expect(await menu.locator(".ctxmenu__foot").textContent()).toBe(
      "Une scène par couleur, pour les appareils sélectionnés, dans le premier exécuteur libre.",
    );
    await menu.getByRole("menuitem", { name: "Avec les 2 couleurs choisies" }).click();
    expect(await toast(page)).toBe("Exécuteur 1 : 2 scènes. Clique sa scène en cue pour passer à la suivante, GO pour la lancer.");
    expect(await colours.locator(".pool__count").textContent()).toBe("reliées aux roues");
    await expect.poll(async () => (await calls(page, "set_show")).length, { timeout: 3000 }).toBeGreaterThan(before);
    const sent = (await lastArgs(page, "set_show")) as { show: { scenes: { name: string }[]; executors: unknown[] }; executors: { id: number; cues: unknown[] }[] };
    expect(sent.show.scenes.map((s) => s.name)).toEqual(["Rouge · impairs", "Bleu · impairs"]);
    expect(sent.show.executors).toMatchObject([{ id: 1, name: "Couleurs · impairs", cues: [1, 2] }]);
    expect(sent.executors.find((e) => e.id === 1)?.cues).toHaveLength(2);

    // "Effacer le choix" drops the picks.
    await tile(page, "pool:effect:wave").click({ modifiers: ["Control"] });
    await tile(page, "pool:effect:wave").click({ button: "right" });
    await menu.getByRole("menuitem", { name: "Effacer le choix" }).click();
    expect(await menu.count()).toBe(0);
    expect(await pool(page, "EFFETS").locator(".pool__count").textContent()).toBe("sur la sélection");
    await page.close();
  });

  it("stores, recalls and deletes a position", async () => {
    const page = await open();
    await tile(page, "pool:position:2").click();
    expect(await toast(page)).toBe("Sélectionne des appareils et vise-les, puis clique une case vide pour enregistrer la position.");
    await tile(page, "pool:group:Tous Beam 350W").click();
    await tile(page, "pool:position:2").click();
    expect(await toast(page)).toBe("Position 3 enregistrée. Clic pour la rappeler, Alt + clic pour l'effacer.");
    expect(await pool(page, "POSITIONS").locator(".pool__count").textContent()).toBe("1 / 10");
    await tile(page, "pool:position:2").click();
    expect(((await lastArgs(page, "set_values")) as { changes: { attr: string }[] }).changes.map((c) => c.attr)).toEqual([
      "pan",
      "tilt",
      "pan",
      "tilt",
    ]);
    await tile(page, "pool:position:2").click({ modifiers: ["Alt"] });
    expect(await toast(page)).toBe("Pos. 3 effacée.");
    expect(await tile(page, "pool:position:2").textContent()).toBe("3vide");
    await page.close();
  });
});

describe("programmer panel", () => {
  it("asks before a lamp action, then pulses it and says so", async () => {
    const page = await open();
    await page.getByRole("button", { name: "Enregistrer…" }).click();
    expect(await toast(page)).toBe("Le programmeur est vide : règle d'abord des appareils.");
    await tile(page, "pool:group:Tous Beam 350W").click();
    await page.getByRole("tab", { name: /Lampe \/ Reset/ }).click();
    expect(await page.locator(".encoders").count()).toBe(0);
    expect(await page.locator(".fpanel .note").textContent()).toContain("Lampe à décharge");
    await page.getByRole("button", { name: "Éteindre la lampe" }).click();
    const question = page.getByRole("alertdialog");
    expect(await question.textContent()).toContain("Éteindre la lampe ? Il faudra attendre");
    expect(await calls(page, "pulse_attr")).toEqual([]);
    await question.getByRole("button", { name: "Éteindre la lampe" }).click();
    expect(await lastArgs(page, "pulse_attr")).toEqual({ fixtures: [3, 4], attr: "control", value: 102 * 256, ms: 7000 });
    expect(await toast(page)).toBe("Éteindre la lampe : commande envoyée pendant 7 s.");
    await page.close();
  });

  it("turns wheel encoders one slot per notch and others by key steps; masters on the effects tab", async () => {
    const page = await open();
    await tile(page, "pool:group:Tous Beam 350W").click();
    const wheel = page.getByRole("slider", { name: "ROUE DE COULEURS" });
    await wheel.hover();
    await page.mouse.wheel(0, -100);
    await expect.poll(() => lastArgs(page, "set_values")).toEqual({
      changes: [3, 4].map((fixture) => ({ fixture, attr: "color", value: 12 * 256 })),
    });
    expect(await wheel.getAttribute("aria-valuetext")).toBe("Rouge");
    const dimmer = page.getByRole("slider", { name: "GRADATEUR" });
    await dimmer.focus();
    await page.keyboard.press("ArrowUp");
    expect(await lastArgs(page, "set_values")).toEqual({ changes: [3, 4].map((fixture) => ({ fixture, attr: "dimmer", value: 655 })) });
    // The swatch of the slot now set glows; "Aucune" lets the colour go again.
    expect(await page.locator(".swatch--on").textContent()).toBe("Rouge");
    await page.getByRole("button", { name: "Aucune" }).click();
    expect(await lastArgs(page, "set_values")).toEqual({
      changes: [3, 4].map((fixture) => ({ fixture, attr: "color", value: null })),
    });

    await page.getByRole("tab", { name: /Effets/ }).click();
    expect(await page.locator(".side .enc__label").allTextContents()).toEqual(["VITESSE", "TAILLE", "DÉPHASAGE", "FONDU"]);
    await page.locator(".side").getByRole("slider", { name: "FONDU" }).focus();
    await page.keyboard.press("ArrowUp");
    expect(await lastArgs(page, "set_masters")).toEqual({ masters: { speed: 1, size: 1, phase: 0, fade: 0.1 } });
    await page.close();
  });

  it("sets half colours and the dimmer chips from the controls", async () => {
    const page = await open();
    await tile(page, "pool:group:Tous Beam 350W").click();
    await page.getByRole("button", { name: "Demi-couleurs" }).click();
    await page.getByRole("button", { name: "Vert clair / Blanc" }).click();
    expect(await lastArgs(page, "set_values")).toEqual({
      changes: [3, 4].map((fixture) => ({ fixture, attr: "color", value: 147 * 256 })),
    });
    expect(await page.locator(".ftab", { hasText: "Couleur" }).locator(".ftab__line").textContent()).toBe("Vert clair / Blanc");
    // The choice of half colours outlives a trip to another tab.
    await page.getByRole("tab", { name: /Intensité/ }).click();
    await page.getByRole("button", { name: "Plein" }).click();
    expect(await lastArgs(page, "set_values")).toEqual({ changes: [3, 4].map((fixture) => ({ fixture, attr: "dimmer", value: 65535 })) });
    expect(await page.getByRole("button", { name: "Plein" }).getAttribute("class")).toContain("chip--on");
    expect(await page.locator(".frow", { hasText: "Gradateur" }).locator(".faderrow__value").textContent()).toBe("100 %");
    await page.getByRole("tab", { name: /Couleur/ }).click();
    expect(await page.getByRole("button", { name: "Demi-couleurs" }).getAttribute("class")).toContain("chip--on");
    // The tab's cross takes the colour out of the programmer.
    await page.locator(".ftab", { hasText: "Couleur" }).getByRole("button", { name: "Retirer du programmeur : ne sera pas enregistré dans la scène" }).click();
    expect(await page.locator(".ftab", { hasText: "Couleur" }).locator(".ftab__line").textContent()).toBe("non réglé");
    await page.close();
  });

  it("shows what it can of an odd library profile, on every tab", async () => {
    const odd = {
      id: "odd-profile",
      maker: "X",
      model: "Bizarre",
      kind: "spot",
      source: "",
      modes: [{ id: "m", name: "m", channels: ["dimmer", "color", "gobo", "strobe", "weird"].map((attr) => ({ attr })) }],
      defaultMode: "m",
      defaults: { dimmer: "beaucoup" },
      intensity: ["dimmer"],
      controls: [
        null,
        { tab: 7 },
        {
          tab: "intensity",
          controls: [
            { type: "fader", attr: "dimmer" },
            { type: "modes", attr: "strobe", label: "Strobe", modes: [{ label: "Rapide", from: 200, to: 10 }, { from: "x" }] },
          ],
        },
        { tab: "color", controls: [{ type: "wheel", attr: "color", slots: [] }, { type: "knob", attr: "weird" }, "x"] },
        { tab: "gobo", controls: [{ type: "wheel", attr: "gobo", label: "Gobo", slots: [{ value: 5 }, { label: "G", value: "x" }] }] },
        { tab: "lamp", controls: [{ type: "action", attr: "weird", label: "Reset", value: "x", ms: -5 }] },
      ],
      columns: [{ attr: "dimmer" }, { attr: "color" }, { label: "X" }, { attr: "gobo", label: "GOBO" }],
    };
    const page = await open({
      version: 1,
      name: "Bizarre",
      profiles: [odd],
      fixtures: [{ id: 1, name: { odd: true }, profile: "odd-profile", mode: "m", universe: 1, address: 1, x: 0.5, y: 0.5 }],
    });
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await tile(page, "pool:group:Tous").click();
    expect(await page.locator(".selchip").allTextContents()).toEqual(["#1"]);
    for (const name of ["Intensité", "Couleur", "Gobo", "Effets", "Lampe / Reset"]) {
      await page.getByRole("tab", { name: new RegExp(name) }).click();
      expect(await page.locator(".region-failed").count()).toBe(0);
    }
    await page.getByRole("button", { name: "Reset" }).click();
    expect(await lastArgs(page, "pulse_attr")).toEqual({ fixtures: [1], attr: "weird", value: 0, ms: 0 });
    await page.getByRole("tab", { name: /Intensité/ }).click();
    await page.getByRole("button", { name: "Rapide" }).click();
    expect(await lastArgs(page, "set_values")).toEqual({ changes: [{ fixture: 1, attr: "strobe", value: 105 * 256 }] });
    await page.getByRole("slider", { name: "STROBE · RAPIDE" }).focus();
    await page.keyboard.press("ArrowDown");
    const changes = ((await lastArgs(page, "set_values")) as { changes: { value: number }[] }).changes;
    expect(changes.every((c) => Number.isInteger(c.value) && c.value >= 0 && c.value <= 65535)).toBe(true);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("shows the empty state without fixtures", async () => {
    const page = await open({ version: 1, name: "Vide", fixtures: [] });
    expect(await page.locator(".programmer").textContent()).toBe(
      "Ajoute d'abord des appareils pour les régler ici.Ajouter des appareils…",
    );
    await tile(page, "pool:color:Rouge").click();
    expect(await toast(page)).toBe("Sélectionne d'abord des appareils (ou un groupe).");
    await pool(page, "GROUPES").locator(".tile").first().click();
    expect(await toast(page)).toBe("Ajoute d'abord des appareils.");
    await page.close();
  });
});
