// The "3D" tab in Chromium with software WebGL, over the recording fake shell; the view's clock is frozen
// through its test probe, which also reports the renderer's counts.
import { chromium, type Browser, type Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";
import { fakeShell } from "./support/fakeShell";
import { chromiumPath, kChromiumArgs, servedInChromium } from "./support/pages";
import { beam, par } from "./support/rig";

const served = servedInChromium();

const show = { version: 1, name: "Salle", fixtures: [par(1, 0.3, 0.28), par(2, 0.7, 0.28), beam(3, 0.4), beam(4, 0.6)] };
const lit = { "1.dimmer": 65535, "1.green": 0, "1.blue": 0, "1.white": 0, "3.dimmer": 65535, "3.tilt": 20000 };

interface Probe {
  now?: () => number;
  frames?: number;
  memory?: () => { geometries: number; textures: number; programs: number };
  calls?: () => number;
  textureUsers?: () => number;
  leds?: () => number[];
  lights?: () => [number, number, number][];
}

const tubes = {
  nodeId: "tubes",
  tubes: [1, 2, 3].map((pos) => ({ name: `Tube ${pos}`, zone: "matrix", pos, led: 20, dir: "up", universe: pos - 1, address: 1 })),
};

function statusWithTubes(state: string) {
  return {
    master: 1,
    blackout: false,
    artnetBound: true,
    artnetOk: true,
    nodes: [{ id: "tubes", state, message: "", fps: 0, detected: null }],
    usb: { state: "off", message: "", port: null, kind: null, fps: 0 },
    tests: [],
    tubeTest: null,
    executors: [],
    frozen: false,
    file: { path: null, fileName: null, dirty: false, savedAt: null },
  };
}

async function open(
  browser: Browser,
  leftView = "3d",
  settings?: string,
  shell: Parameters<typeof fakeShell>[0] = { show, replies: { get_output: lit } },
): Promise<{ page: Page; messages: string[] }> {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  const messages: string[] = [];
  page.on("console", (m) => messages.push(m.text()));
  page.on("pageerror", (e) => messages.push(`pageerror: ${e.message}`));
  await page.addInitScript(fakeShell, shell);
  await page.addInitScript(
    ({ leftView, settings }) => {
      localStorage.setItem("tembrin-left", leftView);
      // Seeded once per tab, so a reload reads what the page wrote.
      if (settings !== undefined && !sessionStorage.getItem("seeded")) localStorage.setItem("tembrin-3d", settings);
      sessionStorage.setItem("seeded", "1");
      (window as unknown as { __tembrin3dTest: Probe }).__tembrin3dTest = { now: () => 1000 };
    },
    { leftView, settings },
  );
  await page.goto(served.site.origin + "/");
  await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 15_000 });
  return { page, messages };
}

// One reading of the view's probe: a count, or what one of its functions answers.
const probe = (page: Page, key: keyof Probe) =>
  page.evaluate((k) => {
    const value = (window as unknown as { __tembrin3dTest: Probe }).__tembrin3dTest[k];
    return typeof value === "function" ? value() : (value ?? 0);
  }, key);

// How many pixels of the canvas differ from the background, read in a frame callback queued after the
// view's own, while its drawing is still in the buffer.
const drawnPixels = (page: Page) =>
  page.evaluate(
    () =>
      new Promise<number>((done) =>
        requestAnimationFrame(() => {
          const gl = document.querySelector<HTMLCanvasElement>('canvas[aria-label="Vue 3D de la salle"]');
          if (!gl || gl.width < 2) return done(0);
          const copy = document.createElement("canvas");
          copy.width = gl.width;
          copy.height = gl.height;
          const g = copy.getContext("2d")!;
          g.drawImage(gl, 0, 0);
          const data = g.getImageData(0, 0, copy.width, copy.height).data;
          let n = 0;
          for (let i = 0; i < data.length; i += 16) if (Math.abs(data[i]! - 5) + Math.abs(data[i + 1]! - 5) + Math.abs(data[i + 2]! - 10) > 24) n += 1;
          done(n);
        }),
      ),
  );

describe("3D view", () => {
  it("draws the room within 2 s of choosing the tab, and its bar strip speaks French", async () => {
    const { page, messages } = await open(served.browser, "sky");
    await page.getByRole("tab", { name: "3D" }).click();
    const canvas = page.getByRole("img", { name: "Vue 3D de la salle" });
    await canvas.waitFor({ timeout: 2000 });
    await expect.poll(() => drawnPixels(page), { timeout: 2000 }).toBeGreaterThan(2000);
    const bar = page.locator(".view3d__bar");
    expect(await bar.locator(".view3d__help").textContent()).toBe("Glisser : tourner · molette : zoom · clic droit : déplacer");
    expect(await bar.locator("label").getAttribute("title")).toBe("Densité de la fumée : faisceaux plus ou moins visibles");
    expect(await bar.getByRole("button", { name: "Public" }).getAttribute("title")).toBe(
      "Public sur la piste et DJ derrière la régie, en silhouettes",
    );
    expect(await bar.getByRole("button", { name: "Recentrer" }).getAttribute("title")).toBe(
      "Revenir au point de vue de départ, face à la scène",
    );
    expect(messages.filter((m) => m.startsWith("pageerror"))).toEqual([]);
    await page.close();
  });

  it("\"Fumée\" and \"Public\" write the settings, which the next page reads back; the crowd leaves and returns", async () => {
    const { page } = await open(served.browser, "3d", "not json");
    const people = page.getByRole("button", { name: "Public" });
    expect(await people.getAttribute("aria-pressed")).toBe("true");
    await expect.poll(() => probe(page, "frames")).toBeGreaterThan(3);
    const withCrowd = await probe(page, "calls");
    await page.locator(".view3d__bar").getByRole("slider").fill("20");
    expect(await page.evaluate(() => localStorage.getItem("tembrin-3d"))).toBe('{"haze":0.2,"people":true}');
    await people.click();
    expect(await people.getAttribute("aria-pressed")).toBe("false");
    expect(await page.evaluate(() => localStorage.getItem("tembrin-3d"))).toBe('{"haze":0.2,"people":false}');
    // The crowd is one instanced mesh: one draw call fewer.
    await expect.poll(() => probe(page, "calls")).toBe((withCrowd as number) - 1);
    await people.click();
    await expect.poll(() => probe(page, "calls")).toBe(withCrowd);
    await people.click();
    await page.reload();
    await page.waitForFunction(() => !document.getElementById("splash"), undefined, { timeout: 15_000 });
    expect(await page.locator(".view3d__bar").getByRole("slider").inputValue()).toBe("20");
    expect(await page.getByRole("button", { name: "Public" }).getAttribute("aria-pressed")).toBe("false");
    await page.close();
  });

  it("comes back to the same GPU memory after 20 tab switches and gives the shared textures back", async () => {
    const { page, messages } = await open(served.browser);
    const settled = async () => {
      await expect.poll(() => probe(page, "frames")).toBeGreaterThan(3);
      return probe(page, "memory");
    };
    const first = await settled();
    expect((first as { textures: number }).textures).toBeGreaterThan(0);
    for (let i = 0; i < 20; i += 1) {
      await page.getByRole("tab", { name: "Vue du ciel" }).click();
      expect(await probe(page, "textureUsers")).toBe(0);
      expect(await page.locator(".view3d canvas").count()).toBe(0);
      await page.getByRole("tab", { name: "3D" }).click();
      await page.getByRole("img", { name: "Vue 3D de la salle" }).waitFor();
    }
    expect(await settled()).toEqual(first);
    expect(await probe(page, "textureUsers")).toBe(1);
    expect(messages.filter((m) => /Too many active WebGL contexts|pageerror/.test(m))).toEqual([]);
    await page.close();
  }, 180_000);
});

describe("3D lights", () => {
  const laser = {
    id: "essai-laser",
    maker: "Essai",
    model: "Laser",
    kind: "laser",
    source: "Essai",
    modes: [{ id: "1", name: "1 canal", channels: [{ attr: "laserMode" }] }],
    defaultMode: "1",
    defaults: {},
    intensity: [],
    controls: [],
    columns: [],
  };
  it("gives real spot lights to the first 24 fixtures that are not lasers, and leaves unknown profiles out", async () => {
    const pars = Array.from({ length: 30 }, (_, i) => par(10 + i, 0.05 + i * 0.03, 0.5));
    const fixtures = [
      { ...par(1, 0.5), profile: "essai-laser", mode: "1" },
      { ...par(2, 0.5), profile: "profil-inconnu" },
      ...pars,
    ];
    const { page } = await open(served.browser, "3d", undefined, { show: { ...show, profiles: [laser], fixtures } });
    await expect.poll(() => probe(page, "frames")).toBeGreaterThan(3);
    const places = (await probe(page, "lights")) as [number, number, number][];
    expect(places.map(([x, , z]) => [Math.round(x * 1e3) / 1e3, Math.round(z * 1e3) / 1e3])).toEqual(
      pars.slice(0, 24).map((f) => [Math.round(f.x * 15 * 1e3) / 1e3, Math.round(0.5 * 9 * 1e3) / 1e3]),
    );
    await page.close();
  });
});

describe("3D tubes", () => {
  it.each([
    ["off", 0],
    ["sending", 60],
    ["unconfigured", 60],
  ])("draws the LEDs only while the tube node is not off (%s), dark until a usable preview arrives", async (state, leds) => {
    // The fake shell answers tube_preview with nothing: too short, so the LEDs keep their colour.
    const { page } = await open(served.browser, "3d", undefined, { show, tubes, replies: { get_output: lit, get_status: statusWithTubes(state) } });
    await expect.poll(() => probe(page, "frames")).toBeGreaterThan(10);
    const colours = (await probe(page, "leds")) as number[];
    expect(colours.length).toBe(leds * 3);
    const dark = [0x26, 0x26, 0x2e].map((v) => Math.fround(Math.pow((v / 255 + 0.055) / 1.055, 2.4)));
    colours.forEach((c, i) => expect(c).toBeCloseTo(dark[i % 3]!, 5));
    await page.close();
  });
});

describe("3D view without WebGL", () => {
  let browser: Browser | undefined;
  afterAll(async () => {
    await browser?.close();
  });

  it("shows the notice in place of the view, and the sky view still works", async () => {
    browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: [...kChromiumArgs, "--disable-webgl"] });
    const { page, messages } = await open(browser);
    await expect
      .poll(() => page.getByRole("status").filter({ hasText: "Vue 3D indisponible" }).textContent())
      .toBe("Vue 3D indisponible : cet affichage n'offre pas WebGL 2. La vue du ciel et la matrice LED restent utilisables.");
    expect(await page.locator(".view3d canvas").count()).toBe(0);
    expect(await page.getByText("Cette partie de l'écran n'a pas pu s'afficher.").count()).toBe(0);
    await page.getByRole("tab", { name: "Vue du ciel" }).click();
    await expect.poll(() => page.locator("svg.sky .fx").count()).toBe(4);
    await page.getByRole("tab", { name: "3D" }).click();
    await expect.poll(() => page.getByText("Vue 3D indisponible", { exact: false }).count()).toBe(1);
    expect(messages.filter((m) => m.startsWith("pageerror"))).toEqual([]);
    await page.close();
  });
});
