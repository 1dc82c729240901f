// The outputs and tubes dialogs in Chromium, over the recording fake shell.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { fakeShell, type FakeShellCall } from "./support/fakeShell";
import { servedInChromium } from "./support/pages";
import { par } from "./support/rig";

const served = servedInChromium();

const node = (id: string, name: string, universeStart: number, universeCount: number, artnetStart = 0) => ({
  id,
  name,
  enabled: true,
  mode: "unicast",
  ip: "",
  broadcast: "",
  universeStart,
  universeCount,
  artnetStart,
  port: 6454,
});
const artnet = { fps: 40, usb: { enabled: true, port: "", kind: "auto", universe: 1 }, nodes: [node("lumieres", "Lumières", 1, 2), node("tubes", "Tubes LED", 3, 19)] };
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

const status = (tubeTest: unknown) => ({
  master: 1,
  blackout: false,
  artnetBound: true,
  artnetOk: true,
  nodes: [{ id: "tubes", state: "sending", message: "Envoi", fps: 40, detected: null }],
  usb: { state: "off", message: "Désactivé", port: null, kind: null, fps: 0 },
  tests: [],
  tubeTest,
  executors: [],
  frozen: false,
  file: { path: null, fileName: null, dirty: false, savedAt: null },
});

async function open(extra: Record<string, unknown> = {}): Promise<Page> {
  const page = await served.browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.addInitScript(fakeShell, {
    show: { version: 1, name: "Salle", fixtures: [par(1, 0.2), par(2, 0.7)] },
    tubes,
    replies: {
      get_artnet_config: artnet,
      set_artnet_config: [],
      network_interfaces: [{ name: "eth0", ip: "192.168.1.30", netmask: "255.255.255.0", broadcast: "192.168.1.255" }],
      artnet_discover: [],
      usb_ports: [],
      check_tubes: { tubes: 4, leds: 120, universes: [0, 3], warnings: [] },
      generate_tubes: [0, 1, 2].map(tube),
      set_tubes_config: { tubes: 4, leds: 120, universes: [0, 3], warnings: [] },
      ...extra,
    },
  });
  await page.goto(served.site.origin + "/");
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 10_000 });
  // Page time stands still from here; each step of it is run by the test.
  await page.clock.install();
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
  return page;
}

const calls = (page: Page, cmd: string) =>
  page.evaluate((c) => (window as unknown as { __calls: FakeShellCall[] }).__calls.filter((x) => x.cmd === c), cmd);
const count = async (page: Page, cmd: string) => (await calls(page, cmd)).length;
const dialog = (page: Page, title: string) => page.getByRole("dialog", { name: title });

describe("outputs dialog", () => {
  it("polls every 3 s only while open, and sends one save per burst of edits, even after closing", async () => {
    const page = await open();
    await page.locator(".topbar__pill").click();
    await expect.poll(() => dialog(page, "Sorties DMX").isVisible()).toBe(true);
    await expect.poll(() => count(page, "network_interfaces")).toBe(1);
    await page.clock.runFor(3000);
    expect(await count(page, "network_interfaces")).toBe(2);
    expect(await count(page, "artnet_discover")).toBe(2);
    expect(await count(page, "usb_ports")).toBe(2);

    const name = page.getByRole("textbox", { name: "Nom" });
    await name.fill("Face");
    await page.clock.runFor(200);
    await name.fill("Face jardin");
    await page.clock.runFor(299);
    expect(await count(page, "set_artnet_config")).toBe(0);
    await page.clock.runFor(1);
    await expect.poll(() => count(page, "set_artnet_config")).toBe(1);
    const sent = (await calls(page, "set_artnet_config"))[0]!.args as { config: typeof artnet };
    expect(sent.config.nodes.map((n) => n.name)).toEqual(["Face jardin", "Tubes LED"]);

    // A bad address is marked; the IP is still saved and the notice names the Linux menus.
    await page.getByRole("textbox", { name: "Adresse IP" }).fill("2.0.0.10");
    await expect.poll(() => page.getByRole("alert").textContent()).toContain("2.0.0.20 · masque 255.0.0.0");
    expect(await page.getByRole("alert").textContent()).toContain("Linux : Paramètres › Réseau › la carte filaire › IPv4 › Manuel.");

    await page.getByRole("button", { name: "Fermer", exact: true }).last().click();
    expect(await dialog(page, "Sorties DMX").count()).toBe(0);
    await page.clock.runFor(300);
    await expect.poll(() => count(page, "set_artnet_config")).toBe(2);
    expect(((await calls(page, "set_artnet_config"))[1]!.args as { config: typeof artnet }).config.nodes[0]!.ip).toBe("2.0.0.10");
    await page.clock.runFor(9000);
    expect(await count(page, "network_interfaces")).toBe(2);
    await page.close();
  });

  it("adds a node after the last universe and tests a pattern", async () => {
    const page = await open();
    await page.locator(".topbar__pill").click();
    await page.getByRole("button", { name: "Rechercher" }).click();
    expect(await page.getByRole("button", { name: "Recherche…" }).isDisabled()).toBe(true);
    await page.clock.runFor(1499);
    expect(await count(page, "artnet_nodes")).toBe(0);
    await page.clock.runFor(1);
    await expect.poll(() => count(page, "artnet_nodes")).toBe(1);
    await expect.poll(() => page.getByRole("button", { name: "Rechercher" }).isDisabled()).toBe(false);
    await page.getByRole("button", { name: "+ Ajouter un boîtier" }).click();
    expect(await page.locator(".onode--on").textContent()).toBe("Nouveau boîtierpas d'adresse · univers 22");
    await dialog(page, "Sorties DMX").getByRole("button", { name: "Chenillard" }).click();
    expect((await calls(page, "set_test")).at(-1)!.args).toMatchObject({ pattern: "chase" });
    await page.clock.runFor(300);
    await expect.poll(() => count(page, "set_artnet_config")).toBe(1);
    await page.close();
  });
});

describe("tubes dialog", () => {
  it("opens the outputs dialog above it; Escape closes the top one, and the outputs are fetched again", async () => {
    const page = await open();
    await page.getByRole("tab", { name: "Matrice LED" }).click();
    await page.getByRole("button", { name: "Configurer les tubes" }).click();
    await expect.poll(() => dialog(page, "Tubes LED").isVisible()).toBe(true);
    const fetched = await count(page, "get_artnet_config");
    await page.getByRole("button", { name: "Modifier" }).click();
    await expect.poll(() => dialog(page, "Sorties DMX").isVisible()).toBe(true);
    await page.keyboard.press("Escape");
    expect(await dialog(page, "Sorties DMX").count()).toBe(0);
    expect(await dialog(page, "Tubes LED").isVisible()).toBe(true);
    await expect.poll(() => count(page, "get_artnet_config")).toBe(fetched + 2);
    await page.keyboard.press("Escape");
    expect(await dialog(page, "Tubes LED").count()).toBe(0);
    await page.close();
  });

  it("replaces the table only on a second press within 4 s, then shows the toast", async () => {
    const page = await open();
    await page.getByRole("tab", { name: "Matrice LED" }).click();
    await page.getByRole("button", { name: "Configurer les tubes" }).click();
    const button = page.locator(".tcard button", { hasText: /Générer la table|Confirmer/ });
    await button.click();
    expect(await button.textContent()).toBe("Confirmer : remplacer la table");
    await page.clock.runFor(4000);
    expect(await button.textContent()).toBe("Générer la table");
    await button.click();
    await button.click();
    await expect.poll(() => count(page, "generate_tubes")).toBe(1);
    expect((await calls(page, "generate_tubes"))[0]!.args).toEqual({ generator: tubes.generator, pxPerUniverse: 170 });
    await expect.poll(() => page.locator(".toast").textContent()).toBe("Table de câblage générée.");
    await page.close();
  });

  it("marks a running test from the status, whatever its key order, and stops it on a second press", async () => {
    const page = await open({ get_status: status({ rgb: [255, 0, 0], type: "color" }) });
    await page.getByRole("tab", { name: "Matrice LED" }).click();
    await page.getByRole("button", { name: "Configurer les tubes" }).click();
    const tests = page.getByRole("region", { name: "TESTS DE CÂBLAGE" });
    await expect.poll(() => tests.getByRole("button", { name: "Rouge", exact: true }).getAttribute("aria-pressed")).toBe("true");
    expect(await tests.getByRole("button", { name: "Vert", exact: true }).getAttribute("aria-pressed")).toBe("false");
    await tests.getByRole("button", { name: "Rouge", exact: true }).click();
    await tests.getByRole("button", { name: "Vert", exact: true }).click();
    expect((await calls(page, "set_tube_test")).map((c) => c.args)).toEqual([
      { test: null },
      { test: { type: "color", rgb: [0, 255, 0] } },
    ]);
    expect(await tests.getByRole("button", { name: "Arrêter les tests" }).isDisabled()).toBe(false);
    await page.close();
  });
});
