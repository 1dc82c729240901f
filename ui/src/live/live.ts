// The live page's logic: which executors get a card, how a card shows its scenes, their short names and swatches.
import { cuesOf, executorsOf, sceneById } from "../scenes/scenes";
import { isHexColour, isObject, list, own } from "../show/safe";
import type { ExecutorRecord, SceneRecord, ShowDocument } from "../show/types";

export type LiveKind = "color" | "dimmer" | "move" | "list";

// In the order of the card menu.
export const liveKinds: ReadonlyArray<{ kind: LiveKind; label: string }> = [
  { kind: "color", label: "Couleurs" },
  { kind: "dimmer", label: "Intensité" },
  { kind: "move", label: "Mouvements" },
  { kind: "list", label: "Liste de scènes" },
];

export const movementGlyphs: Readonly<Record<string, string>> = {
  circle: "◯",
  eight: "∞",
  wave: "∿",
  sweep: "↔",
  ballet: "✣",
  stab: "⇅",
};

const kPosition = new Set(["pan", "tilt", "aim"]);
const kIntensity = new Set(["dimmer", "strobe", "shutter"]);
const kColour = new Set(["color", "rainbow", "red", "green", "blue", "white", "amber", "uv", "mix"]);

export function isLiveKind(value: unknown): value is LiveKind {
  return value === "color" || value === "dimmer" || value === "move" || value === "list";
}

export function liveKindLabel(kind: LiveKind): string {
  return liveKinds.find((k) => k.kind === kind)?.label ?? kind;
}

function valuesOf(scene: SceneRecord): Record<string, unknown> {
  return isObject(scene.values) ? scene.values : {};
}

function attrOf(key: string): string {
  const dot = key.indexOf(".");
  return dot < 0 ? "" : key.slice(dot + 1);
}

function effectKinds(scene: SceneRecord): string[] {
  return list(scene.effects)
    .map((e) => own(e, "kind"))
    .filter((k): k is string => typeof k === "string");
}

function hasMovement(scene: SceneRecord): boolean {
  return effectKinds(scene).some((k) => Object.prototype.hasOwnProperty.call(movementGlyphs, k));
}

function hasLook(scene: SceneRecord): boolean {
  return isObject(scene.matrix);
}

const meets = (a: ReadonlySet<string>, b: ReadonlySet<string>) => [...a].some((x) => b.has(x));
const inside = (a: ReadonlySet<string>, b: ReadonlySet<string>) => [...a].every((x) => b.has(x));

export interface SceneDifferences {
  // Attribute names of the value keys that are not the same in every scene (missing counts as different).
  attrs: Set<string>;
  effects: boolean;
  looks: boolean;
}

export function sceneDifferences(scenes: readonly SceneRecord[]): SceneDifferences {
  const keys = new Set<string>();
  for (const s of scenes) for (const k of Object.keys(valuesOf(s))) keys.add(k);
  const attrs = new Set<string>();
  for (const key of keys) {
    const first = own(valuesOf(scenes[0]!), key);
    if (first === undefined || scenes.some((s) => own(valuesOf(s), key) !== first)) attrs.add(attrOf(key));
  }
  const fx = scenes.map((s) => effectKinds(s).sort().join(","));
  const looks = scenes.map((s) => (hasLook(s) ? JSON.stringify(s.matrix) : ""));
  return { attrs, effects: fx.some((f) => f !== fx[0]), looks: looks.some((l) => l !== looks[0]) };
}

export function liveKindOf(scenes: readonly SceneRecord[]): LiveKind {
  if (scenes.length === 0) return "list";
  if (scenes.length === 1) {
    const scene = scenes[0]!;
    const attrs = new Set(Object.keys(valuesOf(scene)).map(attrOf));
    if (meets(attrs, kPosition) || hasMovement(scene)) return "move";
    if (attrs.size > 0 && inside(attrs, kIntensity) && list(scene.effects).length === 0 && !hasLook(scene)) return "dimmer";
    if (meets(attrs, kColour) || hasLook(scene)) return "color";
    return "list";
  }
  const d = sceneDifferences(scenes);
  if (meets(d.attrs, kPosition) || (d.effects && scenes.some(hasMovement))) return "move";
  if ((d.attrs.size > 0 || d.looks) && inside(d.attrs, kColour) && !d.effects) return "color";
  if (d.attrs.size > 0 && inside(d.attrs, kIntensity) && !d.effects && !d.looks) return "dimmer";
  return "list";
}

/** The names shown on a card's buttons: a prefix and a suffix every name shares are left out. */
export function shortenedNames(names: readonly string[]): string[] {
  if (names.length < 2) return [...names];
  const first = names[0]!;
  const sep = " · ";
  const p = first.indexOf(sep);
  const prefix = p >= 0 ? first.slice(0, p + sep.length) : "";
  const s = first.lastIndexOf(sep);
  const suffix = s >= 0 ? first.slice(s) : "";
  const cutSuffix = suffix !== "" && names.every((n) => n.endsWith(suffix) && n.length > suffix.length);
  const everyPrefix = prefix !== "" && names.every((n) => n.startsWith(prefix));
  return names.map((name) => {
    let out = cutSuffix ? name.slice(0, name.length - suffix.length) : name;
    if (everyPrefix && out.startsWith(prefix) && out.length > prefix.length) out = out.slice(prefix.length);
    return out;
  });
}

const pct = (v: number) => `${Math.round(v * 1000) / 1000}%`;

/** A CSS background of hard stripes, one per colour; only "#RRGGBB" colours reach it. */
export function swatchBackground(colours: readonly unknown[]): string | undefined {
  const shown = colours.filter(isHexColour);
  if (shown.length === 0) return undefined;
  if (shown.length === 1) return shown[0];
  const k = shown.length;
  const stops = shown.map((c, j) => `${c} ${pct((j * 100) / k)} ${pct(((j + 1) * 100) / k)}`);
  return `linear-gradient(to right, ${stops.join(", ")})`;
}

/** The glyph of a movement button: its first movement effect's, else "◎" when it aims, else none. */
export function moveGlyph(scene: SceneRecord): string {
  for (const kind of effectKinds(scene)) {
    if (Object.prototype.hasOwnProperty.call(movementGlyphs, kind)) return movementGlyphs[kind]!;
  }
  return Object.keys(valuesOf(scene)).some((k) => kPosition.has(attrOf(k))) ? "◎" : "";
}

/** The existing scenes of an executor's cues, in cue order: the card's buttons and the engine's cue indices. */
export function liveScenes(show: ShowDocument, record: ExecutorRecord | undefined): SceneRecord[] {
  const out: SceneRecord[] = [];
  for (const id of cuesOf(record)) {
    const scene = sceneById(show, id);
    if (scene) out.push(scene);
  }
  return out;
}

export interface LiveCardData {
  id: number;
  record: ExecutorRecord;
  scenes: SceneRecord[];
}

/** One card per executor, in id order, that holds at least one cue of an existing scene. */
export function liveCards(show: ShowDocument): LiveCardData[] {
  const byId = new Map<number, SceneRecord>();
  for (const s of list(show.scenes)) {
    const id = own(s, "id");
    if (typeof id === "number" && !byId.has(id)) byId.set(id, s as SceneRecord);
  }
  const out: LiveCardData[] = [];
  for (const record of [...executorsOf(show)].sort((a, b) => a.id - b.id)) {
    const scenes = cuesOf(record)
      .map((c) => byId.get(c))
      .filter((s): s is SceneRecord => s !== undefined);
    if (scenes.length > 0) out.push({ id: record.id, record, scenes });
  }
  return out;
}

export function liveCardTitle(record: ExecutorRecord | undefined, scenes: readonly SceneRecord[], id: number): string {
  const name = typeof record?.name === "string" ? record.name : "";
  if (name !== "") return name;
  const first = scenes[0]?.name;
  return typeof first === "string" && first !== "" ? first : `Exécuteur ${id}`;
}

export function cardKind(record: ExecutorRecord | undefined, scenes: readonly SceneRecord[]): LiveKind {
  return isLiveKind(record?.live) ? record.live : liveKindOf(scenes);
}
