// The menu model from the state, the key mapping and the file name a saved show takes.
import { describe, expect, it } from "vitest";
import { showNameFromPath } from "../files/workflows";
import { useUiStore } from "../stores/uiStore";
import { keyAction, type KeyLike } from "./keys";
import { buildMenus, entryDisabled, type MenuContext, type MenuEntry, type MenuItem } from "./model";

const noop = () => undefined;
function menus(over: Partial<MenuContext> = {}) {
  return buildMenus({
    ui: useUiStore.getState(),
    selected: [],
    recent: [],
    templates: [],
    clearSelection: noop,
    selectAll: noop,
    invertSelection: noop,
    clearProgrammer: noop,
    mac: false,
    ...over,
  });
}
const items = (entries: MenuEntry[]) => entries.filter((e): e is MenuItem => e !== "sep");
const entry = (menu: string, label: string, over: Partial<MenuContext> = {}) => {
  const found = items(menus(over).find((m) => m.label === menu)!.entries).find((e) => e.label.startsWith(label));
  if (!found) throw new Error(`${menu} › ${label} missing`);
  return found;
};

describe("menus", () => {
  it("has the seven menus in order", () => {
    expect(menus().map((m) => m.label)).toEqual(["Show", "Édition", "Appareils", "Programmation", "Live", "Affichage", "Réglages"]);
  });

  it("disables soon entries and hides their shortcut, keeps sub-menus of soon entries reachable", () => {
    const undo = entry("Édition", "Annuler");
    expect(entryDisabled(undo)).toBe(true);
    const palettes = entry("Programmation", "Palettes");
    expect(palettes.soon).toBe(true);
    expect(items(palettes.sub!).map((e) => [e.label, e.soon])).toEqual([
      ["Couleurs", true],
      ["Positions", true],
      ["Faisceaux", true],
    ]);
    expect(entryDisabled(entry("Affichage", "Vue du ciel"))).toBe(true);
  });

  it("follows the state: selection count, GO label, ticks", () => {
    expect(entryDisabled(entry("Appareils", "Supprimer la sélection"))).toBe(true);
    expect(entry("Appareils", "Supprimer la sélection", { selected: [3, 4] }).label).toBe("Supprimer la sélection (2)");
    const ui = useUiStore.getState();
    expect(entry("Live", "GO", { ui: { ...ui, execSel: [4] } }).label).toBe("GO (exécuteur 4)");
    expect(entry("Live", "GO", { ui: { ...ui, execSel: [] } }).label).toBe("GO (exécuteur —)");
    expect(entry("Live", "GO", { ui: { ...ui, execSel: [1, 2, 3] } }).label).toBe("GO (3 exécuteurs)");
    expect(entry("Live", "Blackout", { ui: { ...ui, blackout: true } }).ticked).toBe(true);
    expect(entry("Live", "Mode Live", { ui: { ...ui, mode: "live" } }).ticked).toBe(true);
    expect(entry("Live", "Blackout").shortcut).toBe("Ctrl+B");
    expect(entry("Show", "Enregistrer sous", { mac: true }).shortcut).toBe("⌘⇧S");
  });

  it("lists recent shows and templates, or says there are none", () => {
    expect(items(entry("Show", "Shows récents").sub!).map((e) => [e.label, entryDisabled(e)])).toEqual([["Aucun show récent", true]]);
    const recent = items(
      entry("Show", "Shows récents", {
        recent: [
          { path: "/a/Gala.tembrin", name: "Gala", exists: true },
          { path: "/a/Old.tembrin", name: "Old", exists: false },
        ],
      }).sub!,
    );
    expect(recent.map((e) => [e.label, entryDisabled(e), e.hint])).toEqual([
      ["Gala", false, "/a/Gala.tembrin"],
      ["Old (introuvable)", true, "/a/Old.tembrin"],
      ["Effacer la liste", false, undefined],
    ]);
    const none = items(entry("Show", "Modèles").sub!);
    expect(none.at(-1)!.label).toBe("Aucun modèle enregistré");
    const tpl = items(entry("Show", "Modèles", { templates: [{ name: "Mariage", fixtures: 1, scenes: 3, executors: 2, time: 0 }] }).sub!);
    expect(tpl.at(-1)!.hint).toBe("Nouveau show à partir de ce modèle (1 appareil, 3 scènes)");
    expect(tpl.at(-1)!.remove).toBeTypeOf("function");
  });
});

describe("keys", () => {
  const key = (k: string, mods: Partial<KeyLike> = {}): KeyLike => ({
    key: k,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    ...mods,
  });
  it.each([
    [key("s", { ctrlKey: true }), "save"],
    [key("S", { ctrlKey: true, shiftKey: true }), "saveAs"],
    [key("A", { metaKey: true, shiftKey: true }), "add"],
    [key("a", { ctrlKey: true }), "selectAll"],
    [key("K", { ctrlKey: true, shiftKey: true }), "assign"],
    [key("F", { ctrlKey: true, shiftKey: true }), "fullscreen"],
    [key("f", { ctrlKey: true }), null],
    [key("e", { ctrlKey: true, altKey: true }), null],
    [key("s"), null],
    [key(" "), "go"],
    [key(" ", { ctrlKey: true }), null],
    [key("Escape"), "deselect"],
    // AZERTY: the letter comes from the key's text, not its place.
    [key("q", { ctrlKey: true }), null],
  ] as const)("%o gives %s", (event, expected) => {
    expect(keyAction(event)).toBe(expected);
  });
});

describe("show name from a saved path", () => {
  it.each([
    ["/home/x/Gala.tembrin", "Gala"],
    ["C:\\Shows\\Mariage.TEMBRIN", "Mariage"],
    ["/home/x/archive.tembrin.bak", "archive.tembrin.bak"],
    ["plain", "plain"],
  ])("%s → %s", (path, name) => {
    expect(showNameFromPath(path)).toBe(name);
  });
});
