// The live page and a show shortcut against the real core: a card's scene plays, a held key flashes and frees.
import { describe, expect, it } from "vitest";
import { hostSkipReason, openOnHost, servedByHost } from "./support/host";
import { par } from "./support/rig";

const served = servedByHost({
  version: 1,
  name: "Salle",
  fixtures: [par(1, 0.2), par(2, 0.7)],
  scenes: [
    { id: 1, name: "Rouge · Face", fade: 0, values: { "1.dimmer": 65535, "1.red": 65535, "1.green": 0 }, effects: [] },
    { id: 2, name: "Vert · Face", fade: 0, values: { "1.dimmer": 65535, "1.red": 0, "1.green": 65535 }, effects: [] },
    { id: 3, name: "Plein", fade: 0, values: { "2.dimmer": 65535 }, effects: [] },
  ],
  executors: [
    { id: 1, name: "", cues: [1, 2] },
    { id: 2, name: "", cues: [3] },
  ],
  shortcuts: { F: "exec:2:flash" },
});

type Row = { id: number; current: number | null; active: boolean };

describe("live page over the core", () => {
  it("a card's scene plays in the engine, and a key held on a flash button flashes and frees it", async (ctx) => {
    if (hostSkipReason) ctx.skip(hostSkipReason);
    const page = await openOnHost(served);
    await page.getByRole("tab", { name: "LIVE" }).click();
    const row = async (id: number) => {
      const status = (await served.host.call("get_status")).ok as { executors: Row[] };
      const r = status.executors.find((e) => e.id === id);
      return r ? { current: r.current, active: r.active } : undefined;
    };
    const output = async (key: string) => ((await served.host.call("get_output")).ok as Record<string, number>)[key];

    await page.locator('.lcard[data-live="1"]').getByRole("button", { name: "Vert" }).click();
    await expect.poll(() => row(1), { timeout: 5000 }).toEqual({ current: 1, active: true });
    await expect.poll(() => output("1.green"), { timeout: 5000 }).toBe(65535);
    await expect.poll(() => page.locator('.lcard[data-live="1"] .lcard__scene--on').textContent(), { timeout: 5000 }).toBe("Vert");

    expect(await row(2)).toEqual({ current: null, active: false });
    await page.keyboard.down("f");
    await expect.poll(() => row(2), { timeout: 5000 }).toEqual({ current: 0, active: true });
    await expect.poll(() => output("2.dimmer"), { timeout: 5000 }).toBe(65535);
    await page.keyboard.up("f");
    await expect.poll(() => row(2), { timeout: 5000 }).toEqual({ current: null, active: false });
    await expect.poll(() => output("2.dimmer"), { timeout: 5000 }).toBe(0);
    await page.close();
  });
});
