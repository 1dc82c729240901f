// The LED view and the tubes dialog against the real core.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { ArtNetConfig, Tube, TubesConfig } from "../src/core/types";
import { tubeLayout } from "../src/matrix/layout";
import { hostSkipReason as why, servedByHost } from "./support/host";

const served = servedByHost();

async function openPage(): Promise<Page> {
  const page = await served.browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.goto(served.origin + "/");
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 15_000 });
  return page;
}

const kBack = [0x15, 0x15, 0x1c];

describe("tubes over the core", () => {
  it("the LED view shows the core's tube preview at every LED centre, under a colour and an identify test", async (ctx) => {
    if (why) ctx.skip(why);
    const page = await openPage();
    await page.getByRole("tab", { name: "Matrice LED" }).click();
    const config = (await served.host.call("get_tubes_config")).ok as TubesConfig;
    const canvas = page.getByRole("img", { name: "Vue de face des tubes LED en direct" });
    for (const test of [{ type: "color", rgb: [255, 120, 0] }, { type: "identify", tube: 3 }]) {
      await served.host.call("set_tube_test", { test });
      const sample = () =>
        page.evaluate(async () => {
          const c = document.querySelector<HTMLCanvasElement>(".ledview__canvas")!;
          const bytes = Array.from(new Uint8Array((await window.__TEMBRIN__!.invoke("tube_preview")) as ArrayLike<number>));
          const data = Array.from(c.getContext("2d")!.getImageData(0, 0, c.width, c.height).data);
          return { w: c.clientWidth, h: c.clientHeight, pw: c.width, bytes, data };
        });
      await canvas.waitFor();
      const check = async () => {
        const { w, h, pw, bytes, data } = await sample();
        const scale = pw / w;
        const layout = tubeLayout(config.tubes as Tube[], w, h, false);
        let first = 0;
        let wrong = 0;
        for (const box of layout.tubes) {
          box.leds.forEach((led, k) => {
            const o = (first + k) * 3;
            const rgb = bytes.slice(o, o + 3);
            const x = Math.floor((led.x + led.w / 2) * scale);
            const y = Math.floor((led.y + Math.max(1, led.h) / 2) * scale);
            const i = (y * pw + x) * 4;
            const want = rgb.every((v) => v === 0) ? kBack : rgb;
            if (data.slice(i, i + 3).some((v, j) => v !== want[j])) wrong += 1;
          });
          first += box.leds.length;
        }
        return { wrong, leds: first };
      };
      await expect.poll(check, { timeout: 5000 }).toEqual({ wrong: 0, leds: config.tubes.reduce((n, t) => n + t.led, 0) });
    }
    await served.host.call("set_tube_test", { test: null });
    await page.close();
  });

  it("a generated table is stored in the core, and the node is made to send its universes", async (ctx) => {
    if (why) ctx.skip(why);
    const page = await openPage();
    // The tubes node sends 3 to 21: the built-in table (0 to 18) needs the adjustment.
    const outputs = (await served.host.call("get_artnet_config")).ok as ArtNetConfig;
    const moved = { ...outputs, nodes: outputs.nodes.map((n) => (n.id === "tubes" ? { ...n, artnetStart: 3 } : n)) };
    expect((await served.host.call("set_artnet_config", { config: moved })).err).toBeUndefined();

    await page.getByRole("tab", { name: "Matrice LED" }).click();
    await page.getByRole("button", { name: "Configurer les tubes" }).click();
    const dialog = page.getByRole("dialog", { name: "Tubes LED" });
    await expect.poll(() => dialog.getByText("Le boîtier « Tubes LED » n'envoie que les univers Art-Net 3 à 21.").count()).toBe(1);
    await dialog.getByRole("button", { name: "Lui faire envoyer les univers 0 à 18" }).click();
    const node = async () => ((await served.host.call("get_artnet_config")).ok as ArtNetConfig).nodes.find((n) => n.id === "tubes");
    await expect.poll(node).toMatchObject({ artnetStart: 0, universeCount: 19, universeStart: 3 });
    await expect.poll(() => page.locator(".toast").textContent()).toBe("« Tubes LED » envoie maintenant les univers Art-Net 0 à 18.");

    const gen = dialog.getByRole("region", { name: "CÂBLAGE AUTOMATIQUE" });
    const count = gen.locator(".orow", { hasText: "par tube" }).locator("input").first();
    await count.fill("6");
    await gen.getByRole("button", { name: "Générer la table" }).click();
    await gen.getByRole("button", { name: "Confirmer : remplacer la table" }).click();
    const stored = async () => ((await served.host.call("get_tubes_config")).ok as TubesConfig).tubes.length;
    await expect.poll(stored, { timeout: 5000 }).toBe(6);
    expect(((await served.host.call("get_tubes_config")).ok as TubesConfig).generator.count).toBe(6);
    await page.close();
  });
});
