// An executor cell against the real core: GO lights the fixture in the engine's output.
import { describe, expect, it } from "vitest";
import { hostSkipReason, openOnHost, servedByHost } from "./support/host";
import { par } from "./support/rig";

const served = servedByHost({
  version: 1,
  name: "Salle",
  fixtures: [par(1, 0.2), par(2, 0.7)],
  scenes: [{ id: 1, name: "Vert face", fade: 0, values: { "1.dimmer": 65535, "1.red": 0, "1.green": 65535 }, effects: [] }],
  executors: [{ id: 1, name: "", cues: [1] }],
});

describe("executors over the core", () => {
  it("GO on a cell plays its scene in the engine and the cell shows it", async (ctx) => {
    if (hostSkipReason) ctx.skip(hostSkipReason);
    const page = await openOnHost(served);
    const output = async () => {
      const reply = (await served.host.call("get_output")).ok as Record<string, number>;
      return [reply["1.dimmer"], reply["1.red"], reply["1.green"]];
    };
    expect((await output())[0]).toBe(0);
    await page.locator('[data-sc="exec:1:go"]').click();
    await expect.poll(output, { timeout: 5000 }).toEqual([65535, 0, 65535]);
    const cell = page.locator('.exec[data-exec="1"]');
    await expect.poll(() => cell.locator(".exec__scene").textContent(), { timeout: 5000 }).toBe("Vert face");
    await expect.poll(() => cell.locator(".exec__pct").textContent()).toBe("100 %");
    await page.close();
  });
});
