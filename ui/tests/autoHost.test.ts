// The automatic page against the real core: generated into the core's show, and one of its scenes plays.
import { describe, expect, it } from "vitest";
import { hostSkipReason, openOnHost, servedByHost } from "./support/host";
import { beam, par } from "./support/rig";

const served = servedByHost({ version: 1, name: "Salle", fixtures: [par(1, 0.2), par(2, 0.7), beam(3, 0.3), beam(4, 0.6)] });

type CoreShow = { executors?: { id: number; name: string; auto?: boolean; cues: number[] }[]; scenes?: { id: number; auto?: boolean }[] };
type CoreStatus = { executors: { id: number; current: number | null; active: boolean }[] };

describe("automatic page over the core", () => {
  it("lands in the core's show and a generated executor plays its scene", async (ctx) => {
    if (hostSkipReason) ctx.skip(hostSkipReason);
    const page = await openOnHost(served);
    await page.locator(".menubar__btn", { hasText: /^Programmation$/ }).click();
    await page.getByRole("menuitem", { name: /^Programmation automatique…/ }).click();
    const backups = async () => (await served.host.call("list_backups")).ok as { fixtures: number; executors: number }[];
    const before = (await backups()).length;
    await page.getByRole("dialog").getByRole("button", { name: "Générer", exact: true }).click();
    await expect.poll(() => page.locator(".toast").allTextContents(), { timeout: 5000 }).toEqual([
      expect.stringMatching(/^Page de jeu prête : \d+ exécuteurs \(n° 1 à \d+\)/),
    ]);
    const made = Number(/(\d+) exécuteurs/.exec((await page.locator(".toast").allTextContents())[0]!)![1]);
    const coreShow = async () => (await served.host.call("get_show")).ok as CoreShow;
    await expect.poll(async () => (await coreShow()).executors?.filter((e) => e.auto).length, { timeout: 5000 }).toBe(made);
    const colours = (await coreShow()).executors!.find((e) => e.id === 3)!;
    expect(colours.name).toBe("Couleurs");
    // The backup holds the show as it was before the page.
    const after = await backups();
    expect(after.length).toBe(before + 1);
    expect(after[0]).toMatchObject({ fixtures: 4, executors: 0 });
    await page.locator('[data-sc="exec:3:go"]').click();
    const row = async () => ((await served.host.call("get_status")).ok as CoreStatus).executors.find((e) => e.id === 3);
    await expect.poll(row, { timeout: 5000 }).toMatchObject({ current: 0, active: true });
    await page.close();
  });
});
