// The 3D view against the real core: a par lit through the core paints the stage under it, and the LEDs
// take the core's tube preview.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { hostSkipReason as why, servedByHost } from "./support/host";

// On the default plan's truss (y 2.5 m of 9, hanging 3.05 m high) over the stage, whose deck is at 0.8 m,
// left of the booth so that the start camera sees the deck under it.
const show = {
  version: 1,
  name: "Salle",
  fixtures: [{ id: 1, name: "Par 1", profile: "projecteur-rgbwa-uv-10", mode: "10", universe: 1, address: 1, x: 0.3, y: 2.5 / 9 }],
};
const served = servedByHost(show);

async function openPage(): Promise<Page> {
  const page = await served.browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.addInitScript(() => {
    localStorage.setItem("tembrin-left", "3d");
    localStorage.setItem("tembrin-3d", '{"haze":0.5,"people":false}');
    (window as unknown as { __tembrin3dTest: object }).__tembrin3dTest = { now: () => 1000 };
  });
  await page.goto(served.origin + "/");
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 15_000 });
  await page.getByRole("img", { name: "Vue 3D de la salle" }).waitFor();
  return page;
}

interface Probe {
  project(x: number, y: number, z: number): [number, number] | null;
  leds(): number[];
}

describe("3D view over the core", () => {
  it("a hanging par lit red through the core paints red on the stage under it, where the start camera sees its hit point", async (ctx) => {
    if (why) ctx.skip(why);
    const page = await openPage();
    const changes = Object.entries({ dimmer: 65535, red: 65535, green: 0, blue: 0, white: 0, amber: 0, uv: 0 }).map(([attr, value]) => ({
      fixture: 1,
      attr,
      value,
    }));
    expect((await served.host.call("set_values", { changes })).err).toBeUndefined();
    const sample = () =>
      page.evaluate(
        () =>
          new Promise<number[]>((done) =>
            requestAnimationFrame(() => {
              const probe = (window as unknown as { __tembrin3dTest: Probe }).__tembrin3dTest;
              const at = probe.project(4.5, 0.8, 2.5);
              const gl = document.querySelector<HTMLCanvasElement>('canvas[aria-label="Vue 3D de la salle"]')!;
              if (!at) return done([]);
              const copy = document.createElement("canvas");
              copy.width = gl.width;
              copy.height = gl.height;
              const g = copy.getContext("2d")!;
              g.drawImage(gl, 0, 0);
              const scale = gl.width / gl.clientWidth;
              const d = g.getImageData(Math.round(at[0] * scale) - 1, Math.round(at[1] * scale) - 1, 3, 3).data;
              const mean = [0, 1, 2].map((c) => [0, 1, 2, 3, 4, 5, 6, 7, 8].reduce((s, i) => s + d[i * 4 + c]!, 0) / 9);
              done(mean);
            }),
          ),
      );
    await expect
      .poll(async () => {
        const [r = 0, g = 0, b = 0] = await sample();
        return r > 90 && r > 2.5 * g && r > 2.5 * b;
      }, { timeout: 10_000 })
      .toBe(true);
    // Dark again once the core puts the par out.
    await served.host.call("set_values", { changes: [{ fixture: 1, attr: "dimmer", value: 0 }] });
    await expect.poll(async () => ((await sample())[0] ?? 255) < 90, { timeout: 10_000 }).toBe(true);
    await page.close();
  });

  it("the LEDs take the core's tube_preview colours under a colour test", async (ctx) => {
    if (why) ctx.skip(why);
    const page = await openPage();
    await served.host.call("set_tube_test", { test: { type: "color", rgb: [255, 120, 0] } });
    const check = () =>
      page.evaluate(async () => {
        const bytes = Array.from(new Uint8Array((await window.__TEMBRIN__!.invoke("tube_preview")) as ArrayLike<number>));
        const leds = (window as unknown as { __tembrin3dTest: Probe }).__tembrin3dTest.leds();
        const linear = (v: number) => (v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4));
        let wrong = 0;
        for (let i = 0; i < leds.length; i += 1) {
          const byte = bytes.slice(Math.floor(i / 3) * 3, Math.floor(i / 3) * 3 + 3).every((v) => v === 0) ? [0x26, 0x26, 0x2e][i % 3]! : bytes[i]!;
          if (Math.abs(leds[i]! - linear(byte / 255)) > 1e-3) wrong += 1;
        }
        return { leds: leds.length / 3, bytes: bytes.length / 3, wrong, first: bytes.slice(0, 3) };
      });
    await expect.poll(check, { timeout: 10_000 }).toMatchObject({ wrong: 0, first: [255, 120, 0] });
    const { leds, bytes } = await check();
    expect(leds).toBe(bytes);
    expect(leds).toBeGreaterThan(0);
    await served.host.call("set_tube_test", { test: null });
    await page.close();
  });
});
