// The sky view against the real core: a fixture drag reaches its show, a zone-centre drag turns the heads.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { hostSkipReason, openOnHost, servedByHost } from "./support/host";
import { beam, par } from "./support/rig";
import { drag } from "./support/sky";

const served = servedByHost({
  version: 1,
  name: "Salle",
  plan: { w: 10, d: 10, items: [] },
  zones: [{ id: 1, name: "Piste", color: "#00B4FF", x: 0.5, y: 0.6, fixtures: [3, 4] }],
  fixtures: [par(1, 0.2, 0.5), beam(3, 0.3, 0.1), beam(4, 0.7, 0.1)],
});

async function open(): Promise<Page> {
  const page = await openOnHost(served);
  page.setDefaultTimeout(8000);
  await page.locator("[data-fixture]").first().waitFor();
  return page;
}

const press = (page: Page, from: [number, number], to: [number, number]) => drag(page, from, to, { steps: 5, release: false });

const panTilt = async () => {
  const out = (await served.host.call("get_output")).ok as Record<string, number>;
  return [out["3.pan"], out["3.tilt"], out["4.pan"], out["4.tilt"]];
};

describe("sky view over the core", () => {
  it("a fixture dragged in the sky reaches the core's show", async (ctx) => {
    if (hostSkipReason) ctx.skip(hostSkipReason);
    const page = await open();
    await press(page, [200, 500], [400, 700]);
    await page.mouse.up();
    await expect
      .poll(async () => ((await served.host.call("get_show")).ok as { fixtures: { id: number; x: number; y: number }[] }).fixtures[0])
      .toMatchObject({ id: 1, x: expect.closeTo(0.4, 3), y: expect.closeTo(0.7, 3) });
    await page.close();
  });

  it("a zone centre dragged turns its heads before the release", async (ctx) => {
    if (hostSkipReason) ctx.skip(hostSkipReason);
    const page = await open();
    await expect.poll(panTilt).toEqual([expect.any(Number), expect.any(Number), expect.any(Number), expect.any(Number)]);
    const before = await panTilt();
    await press(page, [500, 600], [500, 950]);
    await expect.poll(async () => (await panTilt()).some((v, i) => Math.abs(v! - before[i]!) > 200)).toBe(true);
    const shown = ((await served.host.call("get_show")).ok as { zones: { x: number; y: number }[] }).zones[0];
    // The document reaches the core only once the drag ends; the heads followed already.
    expect(shown).toMatchObject({ x: 0.5, y: 0.6 });
    await page.mouse.up();
    await expect
      .poll(async () => ((await served.host.call("get_show")).ok as { zones: { y: number }[] }).zones[0]!.y)
      .toBeCloseTo(0.95, 3);
    await page.close();
  });
});
