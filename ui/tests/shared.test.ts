// The shared dialog pieces in Chromium: frame, question, toast, number field and scrolling text.
import type { Page } from "playwright-core";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { buildHarness, servedInChromium } from "./support/pages";

const served = servedInChromium(buildHarness);
let page: Page;

beforeEach(async () => {
  page = await served.browser.newPage();
  await page.goto(served.site.origin + "/tests/harness/index.html");
  await page.waitForFunction(() => "harness" in window);
});

afterEach(async () => {
  await page.close();
});

const run = (body: string) => page.evaluate(`(() => { const harness = window.harness; ${body} })()`);
const log = () => run("return [...harness.log];") as Promise<string[]>;

describe("DialogFrame", () => {
  it("is a labelled modal box with a close cross; the overlay and Escape close it", async () => {
    await run("harness.setDialog(true);");
    const dialog = page.getByRole("dialog", { name: "Essai" });
    expect(await dialog.getAttribute("class")).toBe("dialog dialog--small");
    expect(await dialog.getAttribute("aria-modal")).toBe("true");
    expect(await dialog.locator(".dialog__head").textContent()).toBe("EssaiSous-titre✕");
    await page.mouse.click(5, 5);
    expect(await log()).toEqual(["close"]);
    await run("harness.setDialog(true);");
    await page.getByRole("dialog").locator(".dialog__body").click();
    expect(await log()).toEqual(["close"]);
    await page.keyboard.press("Escape");
    expect(await log()).toEqual(["close", "close"]);
    await run("harness.setDialog(true);");
    await page.getByRole("button", { name: "Fermer" }).click();
    expect(await log()).toEqual(["close", "close", "close"]);
  });
});

describe("ConfirmDialog", () => {
  it("Enter closes the question first, then runs its action once", async () => {
    await run("harness.ask(false);");
    const box = page.getByRole("alertdialog");
    expect(await box.textContent()).toBe("Tout effacer ?AnnulerEffacer");
    expect(await page.locator(".overlay--top").count()).toBe(1);
    const ok = page.getByRole("button", { name: "Effacer" });
    expect(await ok.getAttribute("class")).toBe("btn btn--gold");
    expect(await ok.evaluate((b) => b === document.activeElement)).toBe(true);
    await page.keyboard.press("Enter");
    expect(await box.count()).toBe(0);
    expect(await log()).toEqual(["action"]);
  });

  it("Escape, Annuler and the overlay cancel; a danger question has a red button", async () => {
    await run("harness.ask(true);");
    expect(await page.getByRole("button", { name: "Effacer" }).getAttribute("class")).toBe("btn btn--danger");
    await page.keyboard.press("Escape");
    await run("harness.ask(true);");
    await page.getByRole("button", { name: "Annuler" }).click();
    await run("harness.ask(true);");
    await page.mouse.click(5, 5);
    expect(await page.getByRole("alertdialog").count()).toBe(0);
    await run("harness.ask(true);");
    await page.getByRole("button", { name: "Effacer" }).click();
    expect(await log()).toEqual(["action"]);
  });

  it("Escape answers the question, not the dialog beneath it", async () => {
    await run("harness.setDialog(true); harness.ask(false);");
    await page.keyboard.press("Escape");
    expect(await page.getByRole("alertdialog").count()).toBe(0);
    expect(await page.getByRole("dialog").count()).toBe(1);
    expect(await log()).toEqual([]);
  });
});

describe("Toast", () => {
  it("shows each toast 2.6 s, a newer one starting the time again, lower while a dialog is open", async () => {
    await run("harness.toast('Un');");
    const toast = page.getByRole("status");
    expect(await toast.textContent()).toBe("Un");
    expect(await toast.getAttribute("class")).toBe("toast");
    await page.waitForTimeout(1800);
    await run("harness.toast('Deux'); harness.setDialog(true);");
    await page.waitForTimeout(1500);
    expect(await toast.textContent()).toBe("Deux");
    expect(await toast.getAttribute("class")).toBe("toast toast--dialog");
    await page.waitForTimeout(1400);
    expect(await toast.count()).toBe(0);
  });
});

describe("NumberField", () => {
  it("reports only whole numbers in range, marks the others, and puts the value back on leaving", async () => {
    await run("harness.setDialog(true);");
    const field = page.locator("#num");
    expect(await field.inputValue()).toBe("5");
    for (const text of ["abc", "600", "0", "-3", "1.5", ""]) {
      await field.fill(text);
      expect(await field.getAttribute("class"), text).toBe("input input--bad");
    }
    await field.fill("12");
    expect(await field.getAttribute("class")).toBe("input");
    await field.fill("12x");
    await field.blur();
    expect(await field.inputValue()).toBe("12");
    expect(await run("return [...harness.numbers];")).toEqual([12]);
    expect(await field.evaluate((f) => (f as HTMLInputElement).style.width)).toBe("80px");
  });
});

describe("Marquee", () => {
  it("scrolls only a text wider than its box, by its overflow, with a time that grows with it", async () => {
    await run("harness.setDialog(true);");
    const box = page.locator(".marquee");
    expect(await box.getAttribute("class")).toBe("marquee label-x");
    expect(await box.getAttribute("title")).toBe("titre");
    await run("harness.setMarquee('Un nom de scène beaucoup trop long pour tenir dans la case');");
    await expect.poll(() => box.getAttribute("class")).toBe("marquee marquee--run label-x");
    const facts = await page.locator(".marquee__in").evaluate((inner) => ({
      shift: inner.style.getPropertyValue("--shift"),
      dur: inner.style.getPropertyValue("--dur"),
      overflow: Math.ceil(inner.getBoundingClientRect().width - inner.parentElement!.getBoundingClientRect().width),
    }));
    expect(facts.shift).toBe(`-${facts.overflow}px`);
    expect(facts.dur).toBe(`${Math.max(4, facts.overflow / 15 + 3).toFixed(1)}s`);
    await run("harness.setMarquee('Court');");
    await expect.poll(() => box.getAttribute("class")).toBe("marquee label-x");
  });
});

describe("ErrorBoundary", () => {
  it("replaces a region that fails to draw with a note, and the rest of the page keeps working", async () => {
    expect(await page.locator(".region-ok").textContent()).toBe("Région");
    await run("harness.breakRegion();");
    expect(await page.getByRole("alert").textContent()).toBe("Cette partie de l'écran n'a pas pu s'afficher.");
    expect(await page.locator(".region-ok").count()).toBe(0);
    await page.getByRole("button", { name: "Encore là" }).click();
    expect(await log()).toEqual(["still here"]);
  });
});
