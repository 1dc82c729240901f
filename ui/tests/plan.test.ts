// Venue plan geometry: supports and head heights, names, placement, the wizard and plan edits.
import { describe, expect, it } from "vitest";
import { defaultPlan, freshDefaultPlan, planOf, pointAlong } from "../src/plan/geometry";
import { resizeCursor, resizeItem } from "../src/plan/handles";
import { formatMetres, itemSizeText, newItemName } from "../src/plan/labels";
import { hangOf, headHeight, placeNewFixtures, supportOf } from "../src/plan/mounting";
import * as planOps from "../src/plan/operations";
import { aimPointList, homePointOf, pointsOf, zoneColour } from "../src/plan/points";
import { buildWizardPlan, wizardDefaults } from "../src/plan/wizard";
import type { FixtureRecord, PlanItem, ShowDocument, VenuePlan } from "../src/show/types";

const at = (x: number, y: number, mount?: FixtureRecord["mount"]) => ({ x: x / 15, y: y / 9, ...(mount ? { mount } : {}) });
const item = (id: number, extra: Partial<PlanItem>): PlanItem =>
  ({ id, kind: "stage", name: "", x: 5, y: 5, w: 2, d: 2, h: 1, rot: 0, ...extra }) as PlanItem;
const fixture = (id: number, x: number, y: number, extra: Partial<FixtureRecord> = {}): FixtureRecord => ({
  id,
  name: `F${id}`,
  profile: "starway-nanokolor",
  mode: "4",
  universe: 1,
  address: 1 + 4 * id,
  x,
  y,
  ...extra,
});

describe("supports and heads", () => {
  it("a truss within 0.4 m wins over the stage under it; the head hangs 0.45 m below the bars", () => {
    const f = at(5, 2.8);
    expect(supportOf(defaultPlan, f)?.kind).toBe("truss");
    expect(hangOf(defaultPlan, f)).toBe("down");
    expect(headHeight(defaultPlan, f)).toBeCloseTo(3.05, 9);
    expect(headHeight({ ...defaultPlan, items: [item(9, { kind: "truss", shape: "line", x: 5, y: 2.8, w: 4, d: 0.3, h: 0.5 })] }, f)).toBe(0.3);
  });

  it("on the floor by choice, on a booth standing on a stage, or standing on a truss", () => {
    expect(headHeight(defaultPlan, at(5, 2.8, { on: 0 }))).toBe(0.35);
    const booth = at(7.5, 3.2);
    expect(supportOf(defaultPlan, booth)?.kind).toBe("booth");
    expect(headHeight(defaultPlan, booth)).toBeCloseTo(1.9 + 0.35, 9);
    expect(headHeight(defaultPlan, at(5, 2.8, { hang: "up" }))).toBeCloseTo(3.95, 9);
    expect(headHeight(defaultPlan, at(5, 1, { z: 7 }))).toBe(7);
    expect(supportOf(defaultPlan, at(5, 8, { on: 1 }))).toBeUndefined();
  });

  it("shares one frozen default plan with every show that has none", () => {
    expect(planOf({ version: 1, fixtures: [] })).toBe(defaultPlan);
    expect(Object.isFrozen(defaultPlan.items[0])).toBe(true);
    expect(planOf({ plan: { w: 0, d: 9, items: [] } })).toBe(defaultPlan);
  });
});

describe("names and texts", () => {
  it("numbers new items when their name is taken", () => {
    let plan: VenuePlan = { w: 15, d: 9, items: [] };
    const names: string[] = [];
    for (const kind of ["floor", "floor", "floor", "truss", "truss", "stage", "stage"] as const) {
      const name = newItemName(plan, kind);
      names.push(name);
      plan = { ...plan, items: [...plan.items, item(plan.items.length + 1, { kind, name })] };
    }
    expect(names).toEqual(["Piste de danse", "Piste de danse 1", "Piste de danse 2", "Structure 1", "Structure 2", "Scène", "Scène 1"]);
  });

  it("writes metres with a decimal comma", () => {
    expect([formatMetres(7.5), formatMetres(10), formatMetres(2.004)]).toEqual(["7,5 m", "10 m", "2 m"]);
    expect(itemSizeText(item(1, { kind: "truss", shape: "circle", w: 3, h: 3.5 }))).toBe("Ø 3 m · à 3,5 m");
    expect(itemSizeText(item(1, { kind: "stage", w: 6, d: 4, h: 0.8 }))).toBe("6 × 4 m · 0,8 m de haut");
  });
});

describe("placing new fixtures", () => {
  it("spreads them over an empty truss, then fills the largest gap", () => {
    const plan = freshDefaultPlan();
    const truss = plan.items[3]!;
    const three = placeNewFixtures(plan, [], 3);
    expect(three.map((p) => p.x * 15)).toEqual([1 / 6, 1 / 2, 5 / 6].map((t) => 2.5 + 10 * t));
    expect(three.every((p) => p.y === 2.5 / 9)).toBe(true);
    const placed = three.map((p, i) => fixture(i + 1, p.x, p.y));
    const fourth = placeNewFixtures(plan, placed, 1)[0]!;
    expect(fourth.x * 15).toBeCloseTo(pointAlong(truss, 0.335).x, 9);
  });

  it("without trusses fills the empty totems, then a row in front of the stage", () => {
    const plan: VenuePlan = {
      w: 15,
      d: 9,
      items: [item(1, { kind: "totem", x: 2, y: 3 }), item(2, { kind: "totem", x: 13, y: 3 }), item(3, { kind: "stage", x: 7.5, y: 2, w: 6, d: 2 })],
    };
    const positions = placeNewFixtures(plan, [fixture(1, 13 / 15, 3 / 9)], 3).map((p) => [p.x * 15, p.y * 9] as const);
    expect(positions[0]).toEqual([2, 3]);
    expect(positions.slice(1).map(([x, y]) => [+x.toFixed(9), +y.toFixed(9)])).toEqual([[6, 3.5], [9, 3.5]]);
  });
});

describe("the wizard", () => {
  it("sets fixtures around two totems round after round", () => {
    const { plan, placed } = buildWizardPlan({ ...wizardDefaults, truss: "none", lights: "totems" }, [1, 2, 3, 4, 5].map((id) => ({ id })));
    const totems = plan.items.filter((i) => i.kind === "totem");
    const xs = [1, 2, 3, 4, 5].map((id) => +(placed[id]!.x * plan.w).toFixed(9));
    const [first, second] = [totems[0]!, totems[1]!];
    expect(xs).toEqual([first.x, second.x, first.x + 0.3, second.x + 0.3, first.x - 0.3].map((v) => +v.toFixed(9)));
    expect(placed[1]!.mount).toEqual({ face: "front" });
  });

  it("falls back to the floor row, and puts the booth in front without a stage", () => {
    const rows = buildWizardPlan({ ...wizardDefaults, truss: "none", totems: 0 }, [{ id: 1 }, { id: 2 }]);
    const floor = rows.plan.items.find((i) => i.kind === "floor")!;
    expect(rows.placed[1]!.y * rows.plan.d).toBeCloseTo(floor.y - floor.d / 2 - 0.4, 9);
    const noStage = buildWizardPlan({ ...wizardDefaults, stage: "none" }, []);
    expect(noStage.plan.items.find((i) => i.kind === "booth")).toMatchObject({ y: 1.4, h: 1.1 });
    expect(noStage.center.x).toBe(0.5);
  });
});

describe("plan edits", () => {
  const show = (): ShowDocument => ({
    version: 1,
    name: "Plan",
    plan: freshDefaultPlan(),
    fixtures: [fixture(1, 5 / 15, 2.5 / 9, { mount: { hang: "down", z: 3 } })],
    zones: [{ id: 1, name: "Piste", color: "#FF5A00", x: 0.5, y: 0.6, fixtures: [1] }],
    calibration: { "1": { calX: 0.5, calY: 0.72, panC: 1, tiltC: 2 } },
  });

  it("growing the room keeps fixtures, points, zones and calibration in place in metres", () => {
    const next = planOps.setRoom(show(), 30, 9);
    expect(next.fixtures[0]!.x).toBeCloseTo(5 / 30, 12);
    expect(next.points).toEqual([{ id: 1, name: "Centre", x: 0.25, y: 0.72 }]);
    expect(next.zones![0]!.x).toBe(0.25);
    expect(next.calibration!["1"]!.calX).toBe(0.25);
    expect(next.plan!.items[3]!.x).toBe(7.5);
  });

  it("dragging a hung fixture onto the open floor drops its hang and keeps its height", () => {
    const next = planOps.moveFixtures(show(), { "1": { x: 5 / 15, y: 7.1 / 9 } });
    expect(next.fixtures[0]!.mount).toEqual({ z: 3 });
    expect(next.fixtures[0]!.y * 9).toBeCloseTo(7, 9);
  });

  it("mirrors an item about the room's middle, one metre aside when that lands on it", () => {
    const base = planOps.addItem(show(), "totem", undefined, { x: 3, y: 6 }).show;
    const mirrored = planOps.duplicateItem(base, 5, true);
    expect(mirrored.show.plan!.items.at(-1)).toMatchObject({ id: 6, x: 12, name: "Totem 2" });
    const middle = planOps.updateItem(base, 5, { x: 7.6 });
    expect(planOps.duplicateItem(middle, 5, true).show.plan!.items.at(-1)!.x).toBeCloseTo(8.6, 9);
    expect(planOps.duplicateItem(base, 42, true).id).toBe(0);
  });

  it("moving an item carries what stands on it; removing it frees the mounts naming it", () => {
    const moved = planOps.updateItem(show(), 4, { y: 3.5 });
    expect(moved.fixtures[0]!.y * 9).toBeCloseTo(3.5, 9);
    const pinned = planOps.setMount(show(), 1, { on: 4 });
    expect(planOps.removeItem(pinned, 4).fixtures[0]!.mount).toEqual({ hang: "down", z: 3 });
  });

  it("resizing stops at the minimum and moves in 0.01 m steps when fine", () => {
    const stage = item(1, { kind: "stage", w: 6, d: 4 });
    expect(resizeItem(stage, "e", { x: -2.9, y: 0 }, false, false).w).toBe(1);
    expect(resizeItem(item(1, { kind: "booth", w: 2, d: 0.8 }), "w", { x: 0.9, y: 0 }, false, false).w).toBe(0.5);
    expect(resizeItem(stage, "e", { x: 3.123, y: 0 }, true, false).w).toBeCloseTo(6.12, 9);
    expect(resizeCursor("e", 90)).toBe("ns-resize");
  });

  it("keeps point 1 and names the zone centres as aim points", () => {
    expect(planOps.deletePoint(show(), 1)).toEqual(show());
    expect(pointsOf({ points: [] })).toEqual([{ id: 1, name: "Centre", x: 0.5, y: 0.72 }]);
    expect(aimPointList(show()).map((p) => p.id)).toEqual([1, 1001]);
    expect(homePointOf(show(), 1).id).toBe(1001);
    const zoned = planOps.addZone(show());
    expect(zoned.show.zones![1]).toMatchObject({ id: 2, name: "Bar", color: "#00B4FF", y: 0.62 });
    expect(zoned.show.zones![1]!.x).toBeCloseTo(0.46, 12);
    expect(planOps.updateZone(show(), 1, { color: "red;background:url(x)" }).zones![0]!.color).toBe("#FF5A00");
    expect(planOps.removeZone(show(), 1).zones).toBeUndefined();
    expect(zoneColour({ ...show().zones![0]!, color: "red;x" }, 1)).toBe("#00B4FF");
  });
});
