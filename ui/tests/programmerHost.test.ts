// A colour tile against the real core: the values reach the engine's output.
import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { chromiumBeside, HostProcess, hostPath } from "./support/host";
import { buildPages, removeFolder } from "./support/pages";

let pages = "";
let dataHome = "";
let chromiumFolder = "";
let host: HostProcess | undefined;
let browser: Browser | undefined;
let origin = "";

const par = (id: number, x: number) => ({
  id,
  name: `Par ${id}`,
  profile: "projecteur-rgbwa-uv-10",
  mode: "10",
  universe: 1,
  address: 1 + (id - 1) * 10,
  x,
  y: 0.5,
});

beforeAll(async () => {
  expect(existsSync(hostPath), `no host at ${hostPath} (build it, or set TEMBRIN_HOST)`).toBe(true);
  pages = await buildPages();
  dataHome = mkdtempSync(join(tmpdir(), "tembrin-data-"));
  const folder = join(dataHome, "fr.tembrin.dmx");
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "show.json"), JSON.stringify({ version: 1, name: "Salle", fixtures: [par(1, 0.2), par(2, 0.7)] }));
  host = new HostProcess(pages, dataHome);
  origin = `http://127.0.0.1:${await host.port()}`;
  ({ browser, folder: chromiumFolder } = await chromiumBeside(host));
});

afterAll(async () => {
  await browser?.close();
  await host?.close();
  removeFolder(pages);
  removeFolder(dataHome);
  removeFolder(chromiumFolder);
});

describe("palettes over the core", () => {
  it("a colour tile shows in the core's output", async () => {
    const page = await browser!.newPage({ viewport: { width: 1440, height: 900 } });
    await page.goto(origin + "/");
    await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 15_000 });
    await page.locator('[data-sc="pool:group:Tous"]').click();
    await page.locator('[data-sc="pool:color:Ambre"]').click();
    const output = async () => {
      const reply = (await host!.call("get_output")).ok as Record<string, number>;
      return [1, 2].map((id) => ["red", "green", "blue", "white", "amber", "uv"].map((a) => reply[`${id}.${a}`]));
    };
    const ambre = [0, 4240, 0, 0, 65535, 0];
    await expect.poll(output, { timeout: 5000 }).toEqual([ambre, ambre]);
    await page.close();
  });
});
