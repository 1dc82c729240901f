// A colour tile against the real core: the values reach the engine's output.
import { describe, expect, it } from "vitest";
import { hostSkipReason, openOnHost, servedByHost } from "./support/host";
import { par } from "./support/rig";

const served = servedByHost({ version: 1, name: "Salle", fixtures: [par(1, 0.2, 0.5), par(2, 0.7, 0.5)] });

describe("palettes over the core", () => {
  it("a colour tile shows in the core's output", async (ctx) => {
    if (hostSkipReason) ctx.skip(hostSkipReason);
    const page = await openOnHost(served);
    await page.locator('[data-sc="pool:group:Tous"]').click();
    await page.locator('[data-sc="pool:color:Ambre"]').click();
    const output = async () => {
      const reply = (await served.host.call("get_output")).ok as Record<string, number>;
      return [1, 2].map((id) => ["red", "green", "blue", "white", "amber", "uv"].map((a) => reply[`${id}.${a}`]));
    };
    const ambre = [0, 4240, 0, 0, 65535, 0];
    await expect.poll(output, { timeout: 5000 }).toEqual([ambre, ambre]);
    await page.close();
  });
});
