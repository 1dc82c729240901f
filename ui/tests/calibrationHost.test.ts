// Calibration against the real core: a validated centre is where the engine aims, and a capture
// lifts the engine's limit while the saved show keeps the window.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { hostSkipReason, servedByHost } from "./support/host";
import { beam } from "./support/rig";

const kWindow = [20000, 40000, 20000, 40000];
const served = servedByHost({
  version: 1,
  name: "Salle",
  fixtures: [beam(3, 0.3), beam(4, 0.7)],
  calibration: { 4: { window: kWindow } },
});

async function openDialog(only?: string): Promise<Page> {
  const page = await served.browser.newPage({ viewport: { width: 1440, height: 900 } });
  page.setDefaultTimeout(8000);
  await page.goto(served.origin + "/");
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 15_000 });
  await page.locator('[data-sc="pool:group:Tous"]').click();
  if (only) await page.locator(".selchip", { hasText: only }).click();
  await page.getByRole("tab", { name: /Position/ }).click();
  await page.getByRole("button", { name: "à calibrer" }).click();
  return page;
}

async function dragPad(page: Page, label: string, x: number, y: number): Promise<void> {
  const pad = page.getByRole("slider", { name: label });
  await pad.scrollIntoViewIfNeeded();
  const box = (await pad.boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * x, box.y + box.height * y);
  await page.mouse.up();
}

const output = async (id: number) => {
  const reply = (await served.host.call("get_output")).ok as Record<string, number>;
  return [reply[`${id}.pan`], reply[`${id}.tilt`]];
};

describe("calibration over the core", () => {
  it("after 'Valider', '⌖ Centre' gives back the stored pan and tilt", async (ctx) => {
    if (hostSkipReason) ctx.skip(hostSkipReason);
    const page = await openDialog();
    const d = page.getByRole("dialog", { name: "Calibration" });
    await d.locator(".calib__head", { hasText: "Beam 3" }).click();
    await dragPad(page, "Viser (pan / tilt)", 0.3, 0.25);
    await d.getByRole("button", { name: "Valider : elle vise le centre" }).click();
    await expect
      .poll(async () => ((await served.host.call("get_show")).ok as { calibration?: Record<string, unknown> }).calibration?.["3"])
      .toMatchObject({ calX: 0.5, calY: 0.72 });
    const stored = ((await served.host.call("get_show")).ok as { calibration: Record<string, { panC: number; tiltC: number }> })
      .calibration["3"]!;
    await d.locator(".calib__head", { hasText: "Beam 3" }).click();
    await d.locator(".dialog__foot").getByRole("button", { name: "Fermer" }).click();
    // Elsewhere first, so the aim has to move the head back.
    await page.locator(".ptpad").click({ position: { x: 170, y: 170 } });
    await page.locator(".chip", { hasText: "⌖ Centre" }).click();
    await expect
      .poll(async () => {
        const [pan, tilt] = await output(3);
        return Math.abs(pan! - stored.panC) <= 1 && Math.abs(tilt! - stored.tiltC) <= 1;
      })
      .toBe(true);
    await page.close();
  });

  it("during a capture the engine does not limit the head, and the saved show keeps its window", async (ctx) => {
    if (hostSkipReason) ctx.skip(hostSkipReason);
    const page = await openDialog("Beam 4");
    const d = page.getByRole("dialog", { name: "Calibration" });
    await dragPad(page, "Régler la fenêtre (pan / tilt)", 1.5, -0.5);
    await expect.poll(() => output(4)).toEqual([40000, 40000]);

    await d.getByRole("button", { name: "Régler avec la lyre" }).click();
    await dragPad(page, "Régler la fenêtre (pan / tilt)", 1.5, -0.5);
    await expect.poll(() => output(4)).toEqual([65535, 65535]);
    const saved = (await served.host.call("get_show")).ok as { calibration: Record<string, { window: number[] }> };
    expect(saved.calibration["4"]!.window).toEqual(kWindow);

    await d.getByRole("button", { name: "Annuler" }).click();
    await expect.poll(() => output(4)).toEqual([40000, 40000]);
    await page.close();
  });
});
