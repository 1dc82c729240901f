// The calibration dialog, the aim chips and the formation pad in Chromium, over the recording fake shell.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { fakeShell, type FakeShellCall } from "./support/fakeShell";
import { servedInChromium } from "./support/pages";
import { beam } from "./support/rig";

const served = servedInChromium();

const rig = { version: 1, name: "Salle", fixtures: [beam(3, 0.3), beam(4, 0.7)] };
const windowed = { ...rig, calibration: { 3: { window: [10000, 50000, 12000, 48000] } } };

type SetShow = { show: { calibration?: Record<string, Record<string, unknown>> }; aim: { fixtures: { id: number; window: number[] }[] } };

async function open(show: unknown = rig, clock = false): Promise<Page> {
  const page = await served.browser.newPage({ viewport: { width: 1440, height: 900 } });
  page.setDefaultTimeout(5000);
  if (clock) await page.clock.install();
  await page.addInitScript(fakeShell, { show });
  await page.goto(served.site.origin + "/");
  if (clock) await page.clock.runFor(500);
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 10_000 });
  return page;
}

const calls = (page: Page, cmd: string) =>
  page.evaluate((c) => (window as unknown as { __calls: FakeShellCall[] }).__calls.filter((x) => x.cmd === c), cmd);
const lastArgs = async (page: Page, cmd: string) => (await calls(page, cmd)).at(-1)?.args;
const toast = (page: Page) => page.locator(".toast").textContent();
const dialog = (page: Page) => page.getByRole("dialog", { name: "Calibration" });

async function openFromChip(page: Page): Promise<void> {
  await page.locator('[data-sc="pool:group:Tous"]').click();
  await page.getByRole("tab", { name: /Position/ }).click();
  await page.getByRole("button", { name: "à calibrer" }).click();
  await dialog(page).waitFor();
}

// Presses the pad near its middle and lets go at fractions (x, y) of its size, which may lie outside.
async function pressPad(page: Page, label: string, x: number, y: number): Promise<void> {
  const pad = page.getByRole("slider", { name: label });
  await pad.scrollIntoViewIfNeeded();
  const box = (await pad.boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * x, box.y + box.height * y);
  await page.mouse.up();
}

describe("calibration dialog", () => {
  it("opens from 'à calibrer', lights, nudges at the ends and validates into the next set_show", async () => {
    const page = await open();
    await openFromChip(page);
    const d = dialog(page);
    expect(await d.getByText("Salle de 15 m × 9 m", { exact: false }).count()).toBe(1);
    expect(await d.locator(".calib__title").first().textContent()).toBe("1 · POINT CENTRAL (CENTRE)");
    expect(await d.locator(".calib__head").allTextContents()).toEqual([
      expect.stringContaining("Beam 3à viser · d'après le plansuspendue à"),
      expect.stringContaining("Beam 4à viser"),
    ]);

    await d.getByRole("button", { name: "Allumer pour viser" }).click();
    const lit = (await lastArgs(page, "set_values")) as { changes: { fixture: number; attr: string }[] };
    expect(lit.changes.map((c) => `${c.fixture}.${c.attr}`)).toEqual(["3.pan", "3.tilt", "3.dimmer", "4.pan", "4.tilt", "4.dimmer"]);

    // Dragged past the top-right corner, then the nudges cannot pass the ends.
    await pressPad(page, "Viser (pan / tilt)", 1.3, -0.3);
    await d.getByRole("button", { name: "Pan à droite" }).click();
    await d.getByRole("button", { name: "Tilt vers le haut" }).click();
    expect(await lastArgs(page, "set_values")).toEqual({
      changes: [3, 4].flatMap((fixture) => [
        { fixture, attr: "pan", value: 65535 },
        { fixture, attr: "tilt", value: 65535 },
      ]),
    });
    await d.getByRole("button", { name: "Tilt vers le bas" }).click();
    expect(((await lastArgs(page, "set_values")) as { changes: { value: number }[] }).changes[1]!.value).toBe(65404);
    expect(await d.locator(".calib__deg").first().textContent()).toBe("pan 270° · tilt 134°");

    // Only Beam 3: validating selects Beam 4, the next uncalibrated one.
    await d.locator(".calib__head", { hasText: "Beam 3" }).click();
    const before = (await calls(page, "set_show")).length;
    await d.getByRole("button", { name: "Valider : elle vise le centre" }).click();
    expect(await toast(page)).toBe("Beam 3 : visée de le centre enregistrée.");
    expect(await d.locator(".calib__head--on").textContent()).toContain("Beam 4");
    await expect.poll(async () => (await calls(page, "set_show")).length, { timeout: 3000 }).toBeGreaterThan(before);
    const sent = (await lastArgs(page, "set_show")) as SetShow;
    expect(sent.show.calibration?.["3"]).toEqual({ panC: 65535, tiltC: 65404, calX: 0.5, calY: 0.72 });

    // Escape closes it.
    await page.keyboard.press("Escape");
    expect(await d.count()).toBe(0);
    await page.close();
  });

  it("a capture with left and right too close toasts, and every set_show keeps the window", async () => {
    const page = await open(windowed);
    await openFromChip(page);
    const d = dialog(page);
    await d.locator(".calib__head", { hasText: "Beam 3" }).click();
    expect(await d.getByText("Actuelle : pan de", { exact: false }).textContent()).toBe("Actuelle : pan de -188° à 142° · tilt de -86° à 63°");
    const first = (await calls(page, "set_show")).length;
    await d.getByRole("button", { name: "Régler avec la lyre" }).click();
    // The heads come up at once, unlimited in the engine while the document keeps the window.
    expect(await lastArgs(page, "set_values")).toEqual({ changes: [{ fixture: 3, attr: "dimmer", value: 65535 }] });
    await expect.poll(async () => (await calls(page, "set_show")).length).toBeGreaterThan(first);
    const during = (await lastArgs(page, "set_show")) as SetShow;
    expect(during.aim.fixtures.find((f) => f.id === 3)?.window).toEqual([0, 0, 0, 0]);

    await pressPad(page, "Régler la fenêtre (pan / tilt)", 0.5, 0.2);
    await d.getByRole("button", { name: "Valider la gauche" }).click();
    await d.getByRole("region", { name: "Fenêtre XY" }).getByRole("button", { name: "Pan à droite" }).click();
    await d.getByRole("button", { name: "Valider la droite" }).click();
    await pressPad(page, "Régler la fenêtre (pan / tilt)", 0.5, 0.1);
    await d.getByRole("button", { name: "Valider le haut" }).click();
    await pressPad(page, "Régler la fenêtre (pan / tilt)", 0.5, 0.9);
    await d.getByRole("button", { name: "Valider le bas" }).click();
    expect(await toast(page)).toBe("Gauche et droite sont trop proches : refais-les.");
    expect(await d.locator(".calib__wstep").allTextContents()).toEqual([
      "1. GauchePousse la lyre le plus à gauche où elle a le droit d'aller.Valider la gauche",
      "2. Droiteà faire",
      expect.stringMatching(/^3\. Haut✓ tilt \d+°Refaire ici$/),
      expect.stringMatching(/^4\. Bas✓ tilt -\d+°Refaire ici$/),
    ]);

    for (const call of (await calls(page, "set_show")).slice(first)) {
      expect((call.args as SetShow).show.calibration?.["3"]?.window).toEqual([10000, 50000, 12000, 48000]);
    }

    // Left and right again, far enough apart: the window lands in the document and the engine.
    await pressPad(page, "Régler la fenêtre (pan / tilt)", 0.2, 0.5);
    await d.getByRole("button", { name: "Valider la gauche" }).click();
    await pressPad(page, "Régler la fenêtre (pan / tilt)", 0.8, 0.5);
    await d.getByRole("button", { name: "Valider la droite" }).click();
    expect(await toast(page)).toBe("Fenêtre appliquée à 1 lyre. « Tester » lui fait faire le tour.");
    const after = (await lastArgs(page, "set_show")) as SetShow;
    const saved = after.show.calibration?.["3"]?.window as number[];
    expect(saved[0]).toBeLessThan(saved[1]!);
    expect(saved).not.toEqual([10000, 50000, 12000, 48000]);
    expect(after.aim.fixtures.find((f) => f.id === 3)?.window).toEqual(saved);
    await page.close();
  });

  it("the test goes round the window under the page clock, then aims home", async () => {
    const page = await open({ ...windowed, calibration: { 3: { ...windowed.calibration[3], panC: 30000, tiltC: 30000, calX: 0.5, calY: 0.72 } } }, true);
    await page.locator('[data-sc="pool:group:Tous"]').click();
    await page.getByRole("tab", { name: /Position/ }).click();
    // Beam 3, the first head, is calibrated: no warning chip.
    expect(await page.getByRole("button", { name: "à calibrer" }).count()).toBe(0);
    await page.locator(".chip", { hasText: "⌖ Centre" }).click();
    expect(await lastArgs(page, "set_values")).toEqual({ changes: [3, 4].map((fixture) => ({ fixture, attr: "aim", value: 1 })) });
    expect(await page.locator(".chip", { hasText: "⌖ Centre" }).getAttribute("aria-pressed")).toBe("true");
    await page.locator(".selchip", { hasText: "Beam 4" }).click();
    await page.getByRole("button", { name: "à calibrer" }).click();
    const d = dialog(page);
    await d.locator(".calib__head", { hasText: "Beam 3" }).click();
    const seen = (await calls(page, "set_values")).length;
    await d.getByRole("button", { name: "Tester : la lyre fait le tour" }).click();
    expect(await d.getByRole("button", { name: "Arrêter le test" }).count()).toBe(1);
    for (let k = 0; k < 5; k += 1) await page.clock.runFor(1600);
    const sent = (await calls(page, "set_values")).slice(seen).map((c) => (c.args as { changes: unknown[] }).changes);
    expect(sent).toEqual([
      [{ fixture: 3, attr: "dimmer", value: 65535 }],
      ...[
        [10000, 48000],
        [50000, 48000],
        [50000, 12000],
        [10000, 12000],
        [10000, 48000],
      ].map(([pan, tilt], k) => [
        { fixture: 3, attr: "pan", value: pan },
        { fixture: 3, attr: "tilt", value: tilt },
        // The first corner takes the head off its aim point.
        ...(k === 0 ? [{ fixture: 3, attr: "aim", value: null }] : []),
      ]),
      [
        { fixture: 3, attr: "aim", value: 1 },
        { fixture: 3, attr: "pan", value: null },
        { fixture: 3, attr: "tilt", value: null },
      ],
    ]);
    expect(await d.getByRole("button", { name: "Tester : la lyre fait le tour" }).count()).toBe(1);
    await page.close();
  });

  it("the formation pad moves every head in one set_values per move, and a press resets the spread", async () => {
    const page = await open();
    await page.locator('[data-sc="pool:group:Tous"]').click();
    await page.getByRole("tab", { name: /Position/ }).click();
    await page.getByRole("button", { name: "Formation" }).click();
    const spread = page.getByRole("slider", { name: "Écart" });
    await spread.fill("40");
    const box = (await page.getByRole("application", { name: "Formation" }).boundingBox())!;
    const counts: number[] = [];
    await page.mouse.move(box.x + box.width * 0.5, box.y + box.height * 0.6);
    await page.mouse.down();
    expect(await spread.inputValue()).toBe("100");
    for (const x of [0.4, 0.45, 0.55]) {
      const before = (await calls(page, "set_values")).length;
      await page.mouse.move(box.x + box.width * x, box.y + box.height * 0.6);
      counts.push((await calls(page, "set_values")).length - before);
    }
    await page.mouse.up();
    expect(counts).toEqual([1, 1, 1]);
    const last = (await lastArgs(page, "set_values")) as { changes: { fixture: number; attr: string }[] };
    expect(last.changes.map((c) => `${c.fixture}.${c.attr}`)).toEqual(["3.pan", "3.tilt", "4.pan", "4.tilt"]);
    expect(await page.locator(".fpad circle title").allTextContents()).toEqual(["Point central calibré", "Beam 3", "Beam 4"]);
    await page.close();
  });
});
