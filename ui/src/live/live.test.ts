// The live cards' kinds, short names and swatches; the shortcut key names, texts and document edits.
import { describe, expect, it } from "vitest";
import { migrateShow } from "../show/document";
import type { EffectRecord, SceneRecord, ShowDocument } from "../show/types";
import { liveCards, liveKindOf, moveGlyph, sceneDifferences, shortenedNames, swatchBackground } from "./live";
import {
  clearShortcutOf,
  clearShortcuts,
  setExecLive,
  setShortcut,
  shortcutKeyOf,
  shortcutKeyText,
  shortcutTargetText,
} from "./shortcuts";

const fx = (kind: string): EffectRecord => ({ kind, fixtures: [1], beats: 4, size: 0.5 });
const look = (pattern: string) => ({ pattern, colors: [], motion: "still", beats: 4, size: 0.5, dir: "right", level: 1 });
let nextId = 1;
function scene(values: Record<string, number>, extra: Partial<SceneRecord> = {}): SceneRecord {
  return { id: nextId++, name: "S", fade: 0, values, effects: [], ...extra };
}

function show(extra: Partial<ShowDocument> = {}): ShowDocument {
  return { version: 1, name: "Salle", fixtures: [], ...extra };
}

describe("liveKindOf", () => {
  it.each<[string, SceneRecord[], string]>([
    ["no scene", [], "list"],
    ["one scene aiming", [scene({ "1.aim": 2 })], "move"],
    ["one scene with a circle", [scene({ "1.dimmer": 1 }, { effects: [fx("circle")] })], "move"],
    ["one scene of dimmer and strobe", [scene({ "1.dimmer": 65535, "2.strobe": 10 })], "dimmer"],
    ["one dimmer scene with a pulse", [scene({ "1.dimmer": 65535 }, { effects: [fx("pulse")] })], "list"],
    ["one dimmer scene with a look", [scene({ "1.dimmer": 65535 }, { matrix: look("stars") })], "color"],
    ["one colour scene", [scene({ "1.dimmer": 65535, "1.red": 65535 })], "color"],
    ["one gobo scene", [scene({ "1.gobo": 512 })], "list"],
    ["one empty scene", [scene({})], "list"],
    ["colours differing only", [scene({ "1.dimmer": 9, "1.red": 1 }), scene({ "1.dimmer": 9, "1.red": 2 })], "color"],
    ["a colour missing in one scene", [scene({ "1.red": 1, "1.blue": 5 }), scene({ "1.red": 1 })], "color"],
    ["levels differing only", [scene({ "1.dimmer": 1, "1.red": 7 }), scene({ "1.dimmer": 2, "1.red": 7 })], "dimmer"],
    ["pans differing", [scene({ "1.pan": 1, "1.red": 1 }), scene({ "1.pan": 2, "1.red": 2 })], "move"],
    ["movement effects differing", [scene({}, { effects: [fx("circle")] }), scene({}, { effects: [fx("eight")] })], "move"],
    ["intensity effects differing", [scene({ "1.dimmer": 1 }, { effects: [fx("pulse")] }), scene({ "1.dimmer": 2 })], "list"],
    ["looks differing only", [scene({}, { matrix: look("stars") }), scene({}, { matrix: look("rain") })], "color"],
    ["levels and looks differing", [scene({ "1.dimmer": 1 }, { matrix: look("stars") }), scene({ "1.dimmer": 2 })], "list"],
    ["identical scenes", [scene({ "1.dimmer": 1 }), scene({ "1.dimmer": 1 })], "list"],
    ["the same effects in another order", [scene({ "1.red": 1 }, { effects: [fx("circle"), fx("pulse")] }), scene({ "1.red": 2 }, { effects: [fx("pulse"), fx("circle")] })], "color"],
  ])("%s", (_, scenes, kind) => {
    expect(liveKindOf(scenes)).toBe(kind);
  });

  it("counts a key missing from some scene as different", () => {
    const d = sceneDifferences([scene({ "1.red": 1, "2.dimmer": 3 }), scene({ "1.red": 1 }), scene({ "1.red": 1, "2.dimmer": 3 })]);
    expect([...d.attrs]).toEqual(["dimmer"]);
    expect(d.effects).toBe(false);
    expect(d.looks).toBe(false);
  });
});

describe("shortened names", () => {
  it.each<[string[], string[]]>([
    [["Rouge · Face", "Bleu · Face"], ["Rouge", "Bleu"]],
    [["Couleur · Rouge", "Couleur · Bleu"], ["Rouge", "Bleu"]],
    [["Couleur · Rouge · Zone A", "Couleur · Bleu · Zone A"], ["Rouge", "Bleu"]],
    // The suffix goes only when every name is longer than it; then the prefix only where something is left.
    [["Rouge · Face", " · Face"], ["Rouge · Face", " · Face"]],
    [["Couleur · ", "Couleur · Bleu"], ["Couleur · ", "Bleu"]],
    [["A · B", "A · C"], ["B", "C"]],
    [["Intro", "Refrain"], ["Intro", "Refrain"]],
    [["Couleur · Rouge"], ["Couleur · Rouge"]],
  ])("%j shows as %j", (names, shown) => {
    expect(shortenedNames(names)).toEqual(shown);
  });
});

describe("swatches and glyphs", () => {
  it("draws hard stripes and lets only #RRGGBB colours reach CSS", () => {
    expect(swatchBackground([])).toBeUndefined();
    expect(swatchBackground(["#FF0000"])).toBe("#FF0000");
    expect(swatchBackground(["#ff0000", "#00ff00", "#0000ff"])).toBe(
      "linear-gradient(to right, #ff0000 0% 33.333%, #00ff00 33.333% 66.667%, #0000ff 66.667% 100%)",
    );
    expect(swatchBackground(["red; background: url(x)", "#12345", "#00FF00"])).toBe("#00FF00");
    expect(swatchBackground(["url(http://x)"])).toBeUndefined();
  });

  it("marks a movement button with its first movement effect, else ◎ when it aims", () => {
    expect(moveGlyph(scene({ "1.pan": 1 }, { effects: [fx("pulse"), fx("eight"), fx("circle")] }))).toBe("∞");
    expect(moveGlyph(scene({ "1.tilt": 1 }))).toBe("◎");
    expect(moveGlyph(scene({ "1.dimmer": 1 }))).toBe("");
  });
});

describe("live cards", () => {
  it("gives a card only to executors with a cue of an existing scene, in id order", () => {
    const doc = show({
      scenes: [scene({}, { id: 1, name: "Un" }), scene({}, { id: 2, name: "Deux" })],
      executors: [
        { id: 4, name: "", cues: [2, 9] },
        { id: 2, name: "", cues: [9] },
        { id: 1, name: "", cues: [] },
        { id: 3, name: "", cues: [1, 2] },
      ],
    });
    expect(liveCards(doc).map((c) => [c.id, c.scenes.map((s) => s.name)])).toEqual([
      [3, ["Un", "Deux"]],
      [4, ["Deux"]],
    ]);
  });
});

describe("shortcut keys", () => {
  const press = (key: string, code: string, mods: Partial<Record<"shiftKey" | "ctrlKey" | "metaKey" | "altKey", boolean>> = {}) =>
    shortcutKeyOf({ key, code, shiftKey: false, ctrlKey: false, metaKey: false, altKey: false, ...mods });

  it.each<[string, string | null, string, string, Parameters<typeof press>[2]?]>([
    ["a", "A", "a", "KeyA"],
    ["Shift+a, the same as a", "A", "A", "KeyA", { shiftKey: true }],
    ["the main 1", "1", "1", "Digit1"],
    ["the numeric pad's 1", "Pavé 1", "1", "Numpad1"],
    ["the numeric pad's Enter", "Pavé Enter", "Enter", "NumpadEnter"],
    ["ArrowUp", "ArrowUp", "ArrowUp", "ArrowUp"],
    ["Shift+ArrowUp", "Maj+ArrowUp", "ArrowUp", "ArrowUp", { shiftKey: true }],
    ["F5", "F5", "F5", "F5"],
    ["é", "É", "é", "Digit2"],
    ["Ctrl+a", null, "a", "KeyA", { ctrlKey: true }],
    ["Cmd+a", null, "a", "KeyA", { metaKey: true }],
    ["Alt+a", null, "a", "KeyA", { altKey: true }],
    ["Space", null, " ", "Space"],
    ["Escape", null, "Escape", "Escape"],
    ["Tab", null, "Tab", "Tab"],
    ["Backspace", null, "Backspace", "Backspace"],
    ["Delete", null, "Delete", "Delete"],
    ["a dead key", null, "Dead", "BracketLeft"],
    ["Shift alone", null, "Shift", "ShiftLeft", { shiftKey: true }],
  ])("%s gives %s", (_, expected, key, code, mods) => {
    expect(press(key, code, mods)).toBe(expected);
  });

  it("shows arrows and a few named keys in French, every other name unchanged", () => {
    expect(["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Enter", "PageUp", "PageDown", "Home", "End"].map(shortcutKeyText)).toEqual([
      "↑",
      "↓",
      "←",
      "→",
      "Entrée",
      "Pg↑",
      "Pg↓",
      "Début",
      "Fin",
    ]);
    expect(["Maj+ArrowUp", "Pavé 1", "F5", "A", "constructor"].map(shortcutKeyText)).toEqual(["Maj+ArrowUp", "Pavé 1", "F5", "A", "constructor"]);
  });

  it("describes every kind of target", () => {
    const doc = show({
      scenes: [scene({}, { id: 1, name: "Rouge" }), scene({}, { id: 2, name: "Bleu" })],
      executors: [{ id: 2, name: "Couleurs", cues: [9, 1, 2] }, { id: 3, name: "", cues: [] }],
    });
    const texts = [
      "cue:2:1",
      "cue:2:5",
      "cue:7:0",
      "exec:2:go",
      "exec:3:stop",
      "exec:8:flash",
      "pool:color:Rouge",
      "pool:position:0",
      "pool:group:Tous",
      "pool:effect:circle",
      "pool:gobo:3",
      "master:go",
      "master:back",
      "master:release",
      "master:pause",
      "tap",
      "blackout",
      "autre:chose",
    ].map((t) => shortcutTargetText(t, doc));
    expect(texts).toEqual([
      "Couleurs › Bleu",
      "Couleurs › scène 6",
      "Exécuteur 7 › scène 1",
      "Couleurs · GO",
      "Exécuteur 3 · couper",
      "Exécuteur 8 · flash (stop s'il joue)",
      "Couleur Rouge",
      "Position 1",
      "Groupe Tous",
      "Effet circle",
      "gobo 4",
      "Grand GO",
      "Retour",
      "Couper",
      "Pause",
      "TAP (tempo)",
      "Blackout",
      "autre:chose",
    ]);
  });
});

describe("shortcut edits", () => {
  it("moves a key to its new target and a target to its new key", () => {
    let doc = setShortcut(show(), "A", "exec:1:go");
    doc = setShortcut(doc, "B", "tap");
    expect(doc.shortcuts).toEqual({ A: "exec:1:go", B: "tap" });
    // The key A now fires tap: exec:1:go loses its key, and tap its old key B.
    doc = setShortcut(doc, "A", "tap");
    expect(doc.shortcuts).toEqual({ A: "tap" });
    doc = setShortcut(doc, "C", "blackout");
    doc = setShortcut(doc, "C", "");
    expect(doc.shortcuts).toEqual({ A: "tap" });
    expect(clearShortcutOf(setShortcut(doc, "D", "blackout"), "tap").shortcuts).toEqual({ D: "blackout" });
    expect(clearShortcuts(doc).shortcuts).toEqual({});
  });

  it("keeps a key named like an object property as a plain own key", () => {
    const doc = setShortcut(show(), "__proto__", "tap");
    expect(Object.keys(doc.shortcuts!)).toEqual(["__proto__"]);
    expect(Object.getPrototypeOf(doc.shortcuts)).toBe(Object.prototype);
  });

  it("keeps from a file only own keys with text targets", () => {
    const read = JSON.parse('{"version":1,"name":"x","fixtures":[],"shortcuts":{"A":"tap","B":3,"C":"","__proto__":"blackout","D":"tap","E":null}}');
    expect(migrateShow(read).shortcuts).toEqual(JSON.parse('{"A":"tap","__proto__":"blackout"}'));
    expect("shortcuts" in migrateShow({ ...show(), shortcuts: "A" as unknown as Record<string, string> })).toBe(false);
    expect("shortcuts" in migrateShow(show())).toBe(false);
  });

  it("sets and clears a card's display kind, creating the record", () => {
    const doc = setExecLive(show({ executors: [{ id: 2, name: "", cues: [1] }] }), 5, "color");
    expect(doc.executors).toEqual([
      { id: 2, name: "", cues: [1] },
      { id: 5, name: "", cues: [], live: "color" },
    ]);
    expect(setExecLive(doc, 5, undefined).executors![1]).toEqual({ id: 5, name: "", cues: [] });
    expect(setExecLive(doc, 0, "list")).toBe(doc);
  });
});
