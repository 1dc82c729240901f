// The frame in Chromium against the real core: the host's HTTP mode, both inside one network namespace.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { StatusReport } from "../src/core/types";
import { outputPill } from "../src/frame/outputPill";
import { hostSkipReason as why, servedByHost } from "./support/host";

const served = servedByHost();

async function openFrame(): Promise<Page> {
  const page = await served.browser.newPage();
  await page.goto(served.origin + "/");
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 15_000 });
  return page;
}

describe("against the core's HTTP mode", () => {
  it("runs on the injected bridge, not the preview", async (ctx) => {
    if (why) ctx.skip(why);
    const page = await openFrame();
    const facts = await page.evaluate(async () => {
      const shell = window.__TEMBRIN__!;
      const config = (await shell.invoke("get_artnet_config")) as { nodes: { id: string }[] };
      const refused = await shell.invoke("nope").then(
        () => "resolved",
        (err: unknown) => err,
      );
      return {
        version: shell.version,
        os: shell.os,
        full: await shell.isFullscreen(),
        nodes: config.nodes.map((n) => n.id),
        refused,
      };
    });
    expect(facts).toEqual({
      version: "0.2.0",
      os: "linux",
      full: false,
      nodes: ["lumieres", "tubes"],
      refused: "Command nope not found",
    });
    expect(await page.title()).toBe("Tembrin DMX — Nouveau show");
    await page.close();
  });

  it("shows the real core's node statuses in the pill", async (ctx) => {
    if (why) ctx.skip(why);
    const page = await openFrame();
    const pill = page.locator(".topbar__pill");
    const expected = async () => outputPill((await served.host.call("get_status")).ok as StatusReport);
    const shown = async () => ({
      text: await pill.textContent(),
      tone: ((await pill.getAttribute("class")) ?? "").match(/pill--(\w+)/)?.[1],
    });

    const before = await expected();
    expect(before).toEqual({ tone: "warn", text: "Art-Net · 0/2 boîtiers · à configurer" });
    await expect.poll(shown).toEqual(before);

    // The page changes the core's outputs; the pill follows what the core reports.
    await page.evaluate(async () => {
      const shell = window.__TEMBRIN__!;
      const config = (await shell.invoke("get_artnet_config")) as {
        nodes: { id: string; ip: string; enabled: boolean }[];
      };
      config.nodes[0]!.ip = "127.0.0.1";
      config.nodes[1]!.enabled = false;
      await shell.invoke("set_artnet_config", { config });
    });
    await expect.poll(async () => (await expected()).text, { timeout: 5000 }).not.toBe(before.text);
    const after = await expected();
    await expect.poll(shown).toEqual(after);
    await page.close();
  });
});
