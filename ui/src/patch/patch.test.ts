// Patch rows in universe then address order, and checks with Shift ranges.
import { describe, expect, it } from "vitest";
import type { FixtureRecord } from "../show/types";
import { clickCheck, patchOrder } from "./patch";

const f = (id: number, universe: number, address: number) =>
  ({ id, name: `F${id}`, profile: "p", mode: "m", universe, address, x: 0, y: 0 }) as FixtureRecord;

describe("patch table", () => {
  it("orders by universe, then address", () => {
    expect(patchOrder([f(1, 2, 1), f(2, 1, 40), f(3, 1, 1)]).map((x) => x.id)).toEqual([3, 2, 1]);
  });
  const order = [10, 11, 12, 13, 14, 15];
  it.each([
    ["a click toggles", [], null, 12, false, [12]],
    ["a second click unchecks", [12], 12, 12, false, []],
    ["Shift from row 2 to row 5 checks 2..5", [11], 11, 14, true, [11, 12, 13, 14]],
    ["Shift upwards adds to what is checked", [15], 14, 11, true, [15, 11, 12, 13, 14]],
    ["Shift without an anchor toggles", [], null, 13, true, [13]],
  ] as const)("%s", (_label, checked, anchor, id, shift, expected) => {
    expect(clickCheck(order, checked, anchor, id, shift)).toEqual(expected);
  });
});

describe("auto-use menu", () => {
  const f = (autoUse?: string[]) => ({ autoUse });
  it("toggles from the first fixture's families", async () => {
    const { toggledFamilies, familyState } = await import("./autoUse");
    // Both may use colour: it goes from the first one's list.
    expect(toggledFamilies([f(["intensity", "color"]), f(["color"])], "color")).toEqual(["intensity"]);
    // Not all have intensity: the first one's list plus intensity.
    expect(toggledFamilies([f(["color"]), f(["intensity"])], "intensity")).toEqual(["color", "intensity"]);
    expect(familyState([f(["color"]), f()], "color")).toBe("on");
    expect(familyState([f(["color"]), f([])], "color")).toBe("mixed");
  });
  it("opens for the owners of the parts it is given, each once", async () => {
    const { autoUseMenuStore, openAutoUseMenu } = await import("./AutoUseMenu");
    const { partId } = await import("../show/ids");
    openAutoUseMenu([partId(3, 0), partId(3, 1), 3, 5], 0, 0);
    expect(autoUseMenuStore.getState().request?.ids).toEqual([3, 5]);
  });
  it.each([
    [10, 10, false, { left: 10, top: 10 }],
    [1430, 890, false, { left: 1140, top: 570 }],
    [1430, 890, true, { left: 1140, top: 460 }],
    [-20, -5, true, { left: 4, top: 4 }],
  ] as const)("placed from (%i, %i) zones %s at %o", async (x, y, zones, expected) => {
    const { autoUsePlace } = await import("./autoUse");
    expect(autoUsePlace(x, y, 1440, 900, zones)).toEqual(expected);
  });
});
