// Pointer work on the sky view, in sky units.
import type { Page } from "playwright-core";

/** Screen coordinates of a point in sky units. */
export const screen = (page: Page, x: number, y: number) =>
  page.evaluate(
    ([x, y]) => {
      const svg = document.querySelector<SVGSVGElement>("svg.sky")!;
      const p = new DOMPoint(x, y).matrixTransform(svg.getScreenCTM()!);
      return { x: p.x, y: p.y };
    },
    [x, y] as const,
  );

/** A press at `from` moved to `to`, released unless `release` is false, with Shift held when asked. */
export async function drag(page: Page, from: [number, number], to: [number, number], options: { steps?: number; release?: boolean; shift?: boolean } = {}) {
  const a = await screen(page, ...from);
  const b = await screen(page, ...to);
  if (options.shift) await page.keyboard.down("Shift");
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: options.steps ?? 4 });
  if (options.release !== false) await page.mouse.up();
  if (options.shift) await page.keyboard.up("Shift");
}
