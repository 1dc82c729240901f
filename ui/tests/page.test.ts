// The built page in Chromium: splash, theme, base rules, and every asset served from the build.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

const root = fileURLToPath(new URL("..", import.meta.url));
const types: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
};

let outDir = "";
let server: Server;
let origin = "";
let browser: Browser;

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), "tembrin-ui-"));
  await build({ root, logLevel: "warn", build: { outDir, emptyOutDir: true } });
  server = createServer((req, res) => {
    const path = normalize(decodeURIComponent((req.url ?? "/").split("?")[0]!));
    const file = join(outDir, path === "/" ? "index.html" : path);
    try {
      const body = readFileSync(file);
      res.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  origin = `http://127.0.0.1:${typeof address === "object" && address ? address.port : 0}`;
  // Chromium keeps its profile, cache and crash folders beside the build, not in the home.
  const home = `${outDir}-home`;
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, "config"), XDG_CACHE_HOME: join(home, "cache") },
    args: ["--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
});

afterAll(async () => {
  await browser?.close();
  await new Promise<void>((resolve) => (server ? server.close(() => resolve()) : resolve()));
  if (outDir) {
    rmSync(outDir, { recursive: true, force: true });
    rmSync(`${outDir}-home`, { recursive: true, force: true });
  }
});

describe("built assets", () => {
  it("one page, one style sheet, one script and the 112 font files", () => {
    const assets = readdirSync(join(outDir, "assets"));
    const fonts = assets.filter((f) =>
      /^inter(-tight)?-(cyrillic|cyrillic-ext|greek|greek-ext|latin|latin-ext|vietnamese)-\d00-normal-[\w-]+\.woff2?$/.test(f));
    expect(fonts).toHaveLength(112);
    expect(fonts.filter((f) => f.startsWith("inter-tight-"))).toHaveLength(42);
    expect(assets.filter((f) => /^index-[\w-]+\.css$/.test(f))).toHaveLength(1);
    expect(assets.filter((f) => /^index-[\w-]+\.js$/.test(f))).toHaveLength(1);
    expect(assets).toHaveLength(114);
    const css = readFileSync(join(outDir, "assets", assets.find((f) => f.endsWith(".css"))!), "utf8");
    const faces = css.match(/@font-face\{[^}]*\}/g) ?? [];
    expect(faces).toHaveLength(56);
    for (const face of faces) {
      expect(face).toContain("font-display:swap");
      expect(face).toContain("unicode-range:");
      expect(face).toMatch(/url\(\/assets\/[^)]+\.woff2\)\s*format\("woff2"\),\s*url\(\/assets\/[^)]+\.woff\)\s*format\("woff"\)/);
    }
  });
});

describe("page", () => {
  it("serves the splash on the theme's background", async () => {
    const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
    const outside: string[] = [];
    page.on("request", (r) => {
      if (!r.url().startsWith(origin)) outside.push(r.url());
    });
    await page.goto(origin + "/", { waitUntil: "load" });
    // The frame then steps the splash on (its own tests follow the steps): here the page as served.
    await page.waitForFunction(() => document.getElementById("splash") !== null);
    const facts = await page.evaluate(async () => {
      await document.fonts.ready;
      const style = (sel: string) => getComputedStyle(document.querySelector(sel)!);
      const root = getComputedStyle(document.documentElement);
      const input = document.createElement("input");
      document.body.appendChild(input);
      return {
        lang: document.documentElement.lang,
        title: document.title,
        bg: root.getPropertyValue("--bg").trim(),
        gold: root.getPropertyValue("--gold").trim(),
        scheme: root.colorScheme,
        body: style("body").backgroundColor,
        font: style("body").fontFamily,
        size: style("body").fontSize,
        overflow: style("body").overflow,
        splashZ: style("#splash").zIndex,
        splashRole: document.getElementById("splash")!.getAttribute("role"),
        splashLabel: document.getElementById("splash")!.getAttribute("aria-label"),
        word: style(".splash__word").fontFamily + " " + style(".splash__word").fontWeight,
        sun: style(".splash__sun").width,
        bar: style(".splash__bar").width + " " + style(".splash__bar").height,
        selectBody: style(".splash__step").userSelect,
        selectInput: getComputedStyle(input).userSelect,
        tightLoaded: document.fonts.check('900 64px "Inter Tight"', "TEMBRIN"),
        sunAnimation: style(".splash__sun").animationName,
      };
    });
    // The frame names the window after the show once it has started.
    expect(facts.title.startsWith("Tembrin DMX")).toBe(true);
    expect(facts).toMatchObject({
      lang: "fr",
      bg: "#08080c",
      gold: "#ffce61",
      scheme: "dark",
      body: "rgb(8, 8, 12)",
      size: "13px",
      overflow: "hidden",
      splashZ: "9999",
      splashRole: "status",
      splashLabel: "Chargement de Tembrin DMX",
      word: '"Inter Tight", Inter, system-ui, sans-serif 900',
      sun: "47px",
      bar: "240px 3px",
      selectBody: "none",
      selectInput: "text",
      tightLoaded: true,
    });
    expect(facts.font.startsWith("Inter")).toBe(true);
    expect(facts.sunAnimation).toContain("splash-pulse");
    // The splash stays until the interface removes it.
    await page.waitForTimeout(300);
    expect(await page.locator("#splash").count()).toBe(1);
    expect(outside).toEqual([]);
    await page.close();
  });

  it("stops the sun, halo and shine under a reduced-motion preference", async () => {
    const page = await browser.newPage({ reducedMotion: "reduce" });
    await page.goto(origin + "/", { waitUntil: "load" });
    const names = await page.evaluate(() => [
      getComputedStyle(document.querySelector(".splash__sun")!).animationName,
      getComputedStyle(document.querySelector(".splash__sun")!, "::after").animationName,
      getComputedStyle(document.getElementById("splash-fill")!, "::after").animationName,
    ]);
    expect(names).toEqual(["none", "none", "none"]);
    await page.close();
  });
});
