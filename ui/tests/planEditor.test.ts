// The plan editor's logic: the pointer machine and keys, metre fields, saved plans, library drops, plan paths.
import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { drawingOrder, zigzagPath, zigzagRingPath } from "../src/plan/drawing";
import { PlanLayer } from "../src/plan/PlanLayer";
import type { Handle } from "../src/plan/handles";
import { parsePlanDrop } from "../src/planEditor/library";
import { readMetres } from "../src/planEditor/metres";
import { initialEditorState, keyDown, pressDown, pressMove, pressUp, wrapDegrees, type EditorState, type Modifiers, type PressTarget } from "../src/planEditor/pointer";
import { buildSavedPlan, readPlanList, storedList, withoutPlan, withPlan } from "../src/planEditor/savedPlans";
import type { FixtureRecord, PlanItem, ShowDocument } from "../src/show/types";

const fixture = (id: number, name: string, x: number, y: number, extra: Partial<FixtureRecord> = {}): FixtureRecord => ({
  id,
  name,
  profile: "shehds-beam-350-17r",
  mode: "16",
  universe: 1,
  address: 1 + 16 * id,
  x,
  y,
  ...extra,
});

// 10 × 10 m: a truss across y = 2 carrying fixture 1, a stage, fixture 2 on the open floor, one zone holding 2.
const truss: PlanItem = { id: 1, kind: "truss", shape: "line", name: "Structure 1", x: 5, y: 2, w: 6, d: 0.3, h: 4, rot: 0 };
const stage: PlanItem = { id: 2, kind: "stage", name: "Scène", x: 5, y: 6, w: 4, d: 2, h: 1, rot: 0 };
const show: ShowDocument = {
  version: 1,
  name: "Test",
  plan: { w: 10, d: 10, items: [truss, stage] },
  fixtures: [fixture(1, "Lyre 1", 0.4, 0.2), fixture(2, "Lyre 2", 0.2, 0.9), fixture(3, "Lyre 3", 0.8, 0.9)],
  zones: [{ id: 1, name: "Piste", color: "#FF5A00", x: 0.5, y: 0.5, fixtures: [2] }],
} as unknown as ShowDocument;

type Event = ["down", PressTarget, number, number, Modifiers?] | ["move", number, number, Modifiers?] | ["up"];

// Runs a gesture and gathers every change it asks of the show store.
function gesture(events: Event[], state: EditorState = initialEditorState) {
  const changes: unknown[] = [];
  for (const e of events) {
    const step =
      e[0] === "down"
        ? pressDown(state, show, e[1], { x: e[2], y: e[3] }, 0, e[4] ?? {})
        : e[0] === "move"
          ? pressMove(state, show, { x: e[1], y: e[2] }, e[3] ?? {})
          : pressUp(state, show);
    state = step.state;
    changes.push(...step.changes);
  }
  return { state, changes };
}

const zoneSelected: EditorState = { ...initialEditorState, selection: { kind: "zone", id: 1 } };

describe("editor pointer machine", () => {
  it("a press on an item selects it; it moves only past 0.08 m, by 0.5 m steps (Alt free), inside the room, carrying what it held at the press", () => {
    const item: PressTarget = { kind: "item", id: 1 };
    const still = gesture([["down", item, 5, 2], ["move", 5.07, 2], ["up"]]);
    expect(still.state.selection).toEqual({ kind: "item", id: 1 });
    expect(still.changes).toEqual([]);

    expect(gesture([["down", item, 5, 2], ["move", 6.3, 2.1], ["up"]]).changes).toEqual([
      { op: "updateItem", id: 1, patch: { x: 6.5, y: 2 }, carried: [1] },
    ]);
    expect(gesture([["down", item, 5, 2], ["move", 6.3, 2.1, { alt: true }]]).changes).toEqual([
      { op: "updateItem", id: 1, patch: { x: expect.closeTo(6.3, 9), y: expect.closeTo(2.1, 9) }, carried: [1] },
    ]);
    expect(gesture([["down", item, 5, 2], ["move", 30, -8]]).changes).toEqual([{ op: "updateItem", id: 1, patch: { x: 10, y: 0 }, carried: [1] }]);
    // Back at its own place after the threshold: nothing to store.
    expect(gesture([["down", item, 5, 2], ["move", 5.2, 2]]).changes).toEqual([]);
  });

  it("a dragged fixture previews snapped onto the truss bar (Alt free along it) and is placed freely at the preview on release", () => {
    const f: PressTarget = { kind: "fixture", id: 2 };
    const dragged = gesture([["down", f, 2, 9], ["move", 5.13, 2.3]]);
    expect(dragged.state.selection).toEqual({ kind: "fixture", id: 2 });
    expect(dragged.state.preview).toEqual({ id: 2, x: 5.25, y: 2 });
    expect(gesture([["down", f, 2, 9], ["move", 5.13, 2.3, { alt: true }]]).state.preview).toEqual({ id: 2, x: expect.closeTo(5.13, 9), y: 2 });
    const released = gesture([["down", f, 2, 9], ["move", 5.13, 2.3], ["up"]]);
    expect(released.changes).toEqual([{ op: "placeFixture", id: 2, point: { x: 5.25, y: 2 }, free: true }]);
    expect(released.state.preview).toBeNull();
  });

  it("with a zone selected, fixture clicks toggle membership and bands fill the zone", () => {
    const click = (id: number) => gesture([["down", { kind: "fixture", id }, 0, 0], ["up"]], zoneSelected);
    expect(click(3).changes).toEqual([{ op: "setZoneOf", ids: [3], zoneId: 1 }]);
    expect(click(2).changes).toEqual([{ op: "setZoneOf", ids: [2], zoneId: null }]);
    expect(click(2).state.selection).toEqual({ kind: "zone", id: 1 });

    const bg: PressTarget = { kind: "background" };
    // Edges count: fixture 3 sits at (8, 9), on the band's corner.
    expect(gesture([["down", bg, 7, 8], ["move", 8, 9], ["up"]], zoneSelected).changes).toEqual([
      { op: "updateZone", id: 1, patch: { fixtures: [] } },
      { op: "setZoneOf", ids: [3], zoneId: 1 },
    ]);
    expect(gesture([["down", bg, 7, 8, { shift: true }], ["move", 9, 9.5], ["up"]], zoneSelected).changes).toEqual([
      { op: "setZoneOf", ids: [3], zoneId: 1 },
    ]);
    const still = gesture([["down", bg, 7, 8], ["up"]], zoneSelected);
    expect([still.state.selection, still.changes]).toEqual([null, []]);
  });

  it("background presses clear the selection (main button only); point and zone drags are live, then committed", () => {
    const selected: EditorState = { ...initialEditorState, selection: { kind: "item", id: 2 } };
    expect(pressDown(selected, show, { kind: "background" }, { x: 1, y: 1 }, 2, {}).state.selection).toEqual({ kind: "item", id: 2 });
    expect(pressDown(selected, show, { kind: "background" }, { x: 1, y: 1 }, 0, {}).state.selection).toBeNull();

    expect(gesture([["down", { kind: "zone", id: 1 }, 5, 5], ["move", 6, 4], ["up"]]).changes).toEqual([
      { op: "moveZone", id: 1, x: 0.6, y: 0.4, commit: false },
      { op: "moveZone", id: 1, x: 0.5, y: 0.5, commit: true },
    ]);
    const point = gesture([["down", { kind: "point", id: 1 }, 5, 7.2], ["move", 3, 7]]);
    expect(point.changes).toEqual([{ op: "movePoint", id: 1, x: 0.3, y: 0.7, commit: false }]);
    expect(point.state.selection).toBeNull();
  });

  it("a resize reads the pointer in the item's own frame from the copy taken at the press", () => {
    const turned = { ...show, plan: { w: 10, d: 10, items: [{ ...stage, rot: 90 }] } } as ShowDocument;
    let state = pressDown(initialEditorState, turned, { kind: "handle", id: 2, handle: "e" as Handle }, { x: 5, y: 8 }, 0, {}).state;
    // Turned a quarter: the east edge lies towards +y; the west edge stays, 5.2 m away rounds to 5 m.
    const step = pressMove(state, turned, { x: 5, y: 9.2 }, {});
    expect(step.changes).toEqual([{ op: "updateItem", id: 2, patch: { x: 5, y: 6.5, w: 5, d: 2 }, carried: [] }]);
    state = step.state;
    expect(pressMove(state, turned, { x: 5, y: 3 }, {}).changes[0]).toMatchObject({ patch: { w: 1 } });
  });
});

describe("editor keys", () => {
  const item1: EditorState = { ...initialEditorState, selection: { kind: "item", id: 2 } };
  it.each<[string, EditorState, string, Modifiers, unknown]>([
    ["Escape closes the wizard first", { ...item1, wizard: true }, "Escape", {}, { state: { ...item1, wizard: false }, changes: [] }],
    ["then clears the selection", item1, "Escape", {}, { state: initialEditorState, changes: [] }],
    ["then closes", initialEditorState, "Escape", {}, { state: initialEditorState, changes: [], close: true }],
    ["Delete removes the item", item1, "Delete", {}, { state: initialEditorState, changes: [{ op: "removeItem", id: 2 }] }],
    ["Backspace too", item1, "Backspace", {}, { state: initialEditorState, changes: [{ op: "removeItem", id: 2 }] }],
    ["arrows move an item 0.5 m", item1, "ArrowUp", {}, { state: item1, changes: [{ op: "updateItem", id: 2, patch: { x: 5, y: 5.5 } }] }],
    ["0.1 m with Alt", item1, "ArrowLeft", { alt: true }, { state: item1, changes: [{ op: "updateItem", id: 2, patch: { x: 4.9, y: 6 } }] }],
    [
      "a fixture by 0.25 m",
      { ...initialEditorState, selection: { kind: "fixture", id: 2 } },
      "ArrowRight",
      {},
      { state: expect.anything(), changes: [{ op: "placeFixture", id: 2, point: { x: 2.25, y: 9 }, free: false }] },
    ],
    [
      "0.1 m and free with Alt",
      { ...initialEditorState, selection: { kind: "fixture", id: 2 } },
      "ArrowDown",
      { alt: true },
      { state: expect.anything(), changes: [{ op: "placeFixture", id: 2, point: { x: 2, y: 9.1 }, free: true }] },
    ],
    ["nothing with a zone", zoneSelected, "ArrowDown", {}, null],
    ["Delete without an item", zoneSelected, "Delete", {}, null],
  ])("%s", (_name, state, key, mods, expected) => {
    expect(keyDown(state, show, key, mods)).toEqual(expected);
  });

  it("arrows can leave the room", () => {
    const edge = { ...show, plan: { w: 10, d: 10, items: [{ ...stage, x: 10 }] } } as ShowDocument;
    expect(keyDown(item1, edge, "ArrowRight", {})?.changes).toEqual([{ op: "updateItem", id: 2, patch: { x: 10.5, y: 6 } }]);
  });
});

describe("item rotation", () => {
  it("stays in −180..180", () => {
    expect([-195, 195, 180, 270, -180, -165, 450].map(wrapDegrees)).toEqual([165, -165, 180, -90, -180, -165, 90]);
  });
});

describe("metre fields", () => {
  it.each<[string, number | null]>([
    ["2,5", 2.5],
    ["3.456", 3.46],
    ["12 m", 12],
    ["  4,25xyz", 4.25],
    [",5", 0.5],
    ["1,2,3", 1.2],
    ["-3", 0],
    ["500", 100],
    ["abc", null],
    ["", null],
    ["-", null],
    ["m 3", null],
  ])("%j reads %j", (typed, value) => {
    expect(readMetres(typed, 0, 100)).toBe(value);
  });
});

describe("saved plans", () => {
  const saved = (name: string, extra: Record<string, unknown> = {}) => ({ name, saved: "2026-05-01T20:00:00.000Z", plan: { w: 12, d: 8, items: [] }, ...extra });

  it("keeps only readable plans, in French order, and writes the others back unchanged after them", () => {
    const odd = [
      { name: 3, plan: { w: 1, d: 1, items: [] } },
      { name: "Sans plan" },
      { name: "Zéro", plan: { w: 0, d: 5, items: [] } },
      { name: "Texte", plan: { w: "9", d: 5, items: [] } },
      { name: "Sans liste", plan: { w: 9, d: 5, items: {} } },
      "texte",
    ];
    const list = readPlanList([saved("Zénith"), odd[0], saved("église"), ...odd.slice(1), saved("Écluse"), saved("abbaye")]);
    expect(list.plans.map((p) => p.name)).toEqual(["abbaye", "Écluse", "église", "Zénith"]);
    expect(list.others).toEqual(odd);
    const next = withPlan(withoutPlan(list, "abbaye"), saved("Élysée") as never);
    expect(storedList(next).map((p) => (p as { name?: unknown }).name)).toEqual(["Écluse", "église", "Élysée", "Zénith", 3, "Sans plan", "Zéro", "Texte", "Sans liste", undefined]);
    expect(readPlanList({ plans: [] })).toEqual({ plans: [], others: [] });
  });

  it("replaces a plan of the same name", () => {
    const list = readPlanList([saved("Salle"), saved("Bar")]);
    const next = withPlan(list, saved("Salle", { saved: "2027-01-01T00:00:00.000Z" }) as never);
    expect(next.plans.map((p) => [p.name, p.saved])).toEqual([
      ["Bar", "2026-05-01T20:00:00.000Z"],
      ["Salle", "2027-01-01T00:00:00.000Z"],
    ]);
  });

  it("builds a deep copy of the show's plan with fixtures by name, default points and zone names", () => {
    const withMount = {
      ...show,
      fixtures: [...(show.fixtures as FixtureRecord[]), fixture(4, "", 0.1, 0.1, { mount: { face: "left" } })],
      zones: [{ id: 1, name: "Piste", color: "#FF5A00", x: 0.5, y: 0.5, fixtures: [2, 4, 99] }],
    } as ShowDocument;
    const built = buildSavedPlan(withMount, "  Salle des fêtes ", new Date(Date.UTC(2026, 4, 1, 20, 0, 0, 5)));
    expect(built).toEqual({
      name: "Salle des fêtes",
      saved: "2026-05-01T20:00:00.005Z",
      plan: show.plan,
      fixtures: [
        { name: "Lyre 1", x: 0.4, y: 0.2 },
        { name: "Lyre 2", x: 0.2, y: 0.9 },
        { name: "Lyre 3", x: 0.8, y: 0.9 },
        { name: "", x: 0.1, y: 0.1, mount: { face: "left" } },
      ],
      points: [{ id: 1, name: "Centre", x: 0.5, y: 0.72 }],
      zones: [{ id: 1, name: "Piste", color: "#FF5A00", x: 0.5, y: 0.5, fixtures: ["Lyre 2"] }],
    });
    built.plan.items[0]!.x = 99;
    expect(show.plan!.items[0]!.x).toBe(5);
    expect(buildSavedPlan({ version: 1 } as ShowDocument, "Vide", new Date(0)).plan.items).toHaveLength(4);
  });
});

describe("library drops", () => {
  it.each<[string, unknown]>([
    ['{"kind":"stage"}', { kind: "stage" }],
    ['{"kind":"floor","shape":"grid"}', { kind: "floor" }],
    ['{"kind":"truss"}', { kind: "truss", shape: "line" }],
    ['{"kind":"truss","shape":"circle"}', { kind: "truss", shape: "circle" }],
    ['{"kind":"truss","shape":"star"}', null],
    ['{"kind":"truss","shape":4}', null],
    ['{"kind":"tower"}', null],
    ['{"kind":"constructor"}', null],
    ["[1]", null],
    ["null", null],
    ["{kind:", null],
    ["", null],
  ])("%s", (data, expected) => {
    expect(parsePlanDrop(data)).toEqual(expected);
  });
});

describe("plan drawing paths", () => {
  it("zigzags alternate 12 units either side, one step per 30 units; nothing under one unit", () => {
    expect(zigzagPath({ x: 0, y: 0 }, { x: 60, y: 0 })).toBe("M0 -12 L30 12 L60 -12");
    expect(zigzagPath({ x: 0, y: 0 }, { x: 0, y: 40 })).toBe("M12 0 L-12 40");
    expect(zigzagPath({ x: 0, y: 0 }, { x: 0.5, y: 0 })).toBe("");
    const ring = zigzagRingPath(100);
    expect(ring.split("L")).toHaveLength(21);
    expect(ring.startsWith("M88 0 L")).toBe(true);
    expect(zigzagRingPath(10).split("L")).toHaveLength(8);
  });

  it("draws floors first and trusses last, in creation order within a kind, leaving unknown kinds out", () => {
    const items = [
      { id: 1, kind: "truss" },
      { id: 2, kind: "floor" },
      { id: 3, kind: "tower" },
      { id: 4, kind: "booth" },
      { id: 5, kind: "stage" },
      { id: 6, kind: "totem" },
      { id: 7, kind: "floor" },
      { id: 8, kind: "hasOwnProperty" },
    ] as unknown as PlanItem[];
    expect(drawingOrder(items).map((i) => i.id)).toEqual([2, 7, 5, 4, 6, 1]);
  });
});

describe("plan layer", () => {
  const plan = {
    w: 15,
    d: 9,
    items: [
      { id: 4, kind: "truss", shape: "line", name: "Structure 1", x: 7.5, y: 2.5, w: 10, d: 0.3, h: 3.5, rot: 15 },
      { id: 1, kind: "floor", name: "Piste de danse", x: 7.5, y: 6.5, w: 8, d: 4.5, h: 0, rot: 0 },
      { id: 2, kind: "stage", name: "Scène", x: 7.5, y: 2, w: 10, d: 3, h: 0.8, rot: 0 },
      { id: 3, kind: "booth", name: "Régie DJ", x: 7.5, y: 3, w: 2, d: 0.8, h: 1.9, rot: 0 },
      { id: 5, kind: "totem", name: "Totem 1", x: 1, y: 1, w: 0.5, d: 0.5, h: 2.5, rot: 0 },
      { id: 6, kind: "truss", shape: "circle", name: "Structure 2", x: 7.5, y: 6.5, w: 3, d: 3, h: 3.5, rot: 0 },
    ],
  } as unknown as Parameters<typeof PlanLayer>[0]["plan"];
  const draw = (mode: "sky" | "edit", selected?: number) => {
    const host = renderToStaticMarkup(createElement("svg", null, createElement(PlanLayer, { plan, mode, selected })));
    const groups = [...host.matchAll(/<g class="(pl__item[^"]*)" data-item="(\d+)" transform="([^"]*)"/g)].map((m) => [m[2], m[1], m[3]]);
    const texts = [...host.matchAll(/<text[^>]*>(.*?)<\/text>/g)].map((m) => m[1]!.replace(/<[^>]+>/g, ""));
    return { host, groups, texts };
  };

  it("draws each item in its own turned group, floors first and trusses on top, the selected one marked", () => {
    const { host, groups } = draw("edit", 4);
    expect(host).toContain('<g class="pl pl--edit">');
    expect(groups).toEqual([
      ["1", "pl__item pl__item--floor", "translate(750 650) rotate(0)"],
      ["2", "pl__item pl__item--stage", "translate(750 200) rotate(0)"],
      ["3", "pl__item pl__item--booth", "translate(750 300) rotate(0)"],
      ["5", "pl__item pl__item--totem", "translate(100 100) rotate(0)"],
      ["4", "pl__item pl__item--truss pl__item--sel", "translate(750 250) rotate(15)"],
      ["6", "pl__item pl__item--truss", "translate(750 650) rotate(0)"],
    ]);
    expect(host).toContain('<rect class="pl__floor" x="-400" y="-225" width="800" height="450" rx="20">');
    expect(host).toContain('<line class="pl__chord" x1="-500" y1="12" x2="500" y2="12">');
    expect(host).toContain('<circle class="pl__chord" r="162">');
  });

  it("labels by mode: capitals and DJ from the sky, names and sizes when editing", () => {
    expect(draw("sky").texts).toEqual(["PISTE DE DANSE", "SCÈNE", "DJ"]);
    expect(draw("edit").texts).toEqual([
      "Piste de danse",
      "8 × 4,5 m",
      "Scène",
      "10 × 3 m · 0,8 m de haut",
      "Régie DJ",
      "Totem 1  ·  2,5 m de haut",
      "Structure 1  ·  10 m · à 3,5 m",
      "Structure 2  ·  Ø 3 m · à 3,5 m",
    ]);
  });
});
