// The show's own keyboard shortcuts: key names, their texts, what a target is called, and the document edits.
import { executorOf } from "../scenes/scenes";
import { kMaxExecutors, upsertExecutor } from "../show/operations";
import { isObject, own, putOwn, withoutKey } from "../show/safe";
import type { ShowDocument } from "../show/types";
import { liveScenes, type LiveKind } from "./live";

// Space is the GO key; the others are the page's own or modifiers alone.
export const reservedShortcutKeys: readonly string[] = [
  " ",
  "Escape",
  "Tab",
  "Shift",
  "Control",
  "Alt",
  "Meta",
  "CapsLock",
  "Backspace",
  "Delete",
  "Dead",
];

export interface ShortcutKeyEvent {
  key: string;
  code: string;
  shiftKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
}

const oneChar = (key: string) => Array.from(key).length === 1;

/** The key name of a press, or null for a modified or reserved key. */
export function shortcutKeyOf(event: ShortcutKeyEvent): string | null {
  if (event.metaKey || event.ctrlKey || event.altKey) return null;
  const key = event.key;
  if (typeof key !== "string" || key === "" || reservedShortcutKeys.includes(key)) return null;
  if (typeof event.code === "string" && event.code.startsWith("Numpad")) {
    return `Pavé ${oneChar(key) ? key : event.code.slice("Numpad".length)}`;
  }
  if (oneChar(key)) return key.toUpperCase();
  return event.shiftKey ? `Maj+${key}` : key;
}

const kKeyTexts: Readonly<Record<string, string>> = {
  ArrowUp: "↑",
  ArrowDown: "↓",
  ArrowLeft: "←",
  ArrowRight: "→",
  Enter: "Entrée",
  PageUp: "Pg↑",
  PageDown: "Pg↓",
  Home: "Début",
  End: "Fin",
};

export function shortcutKeyText(key: string): string {
  return Object.prototype.hasOwnProperty.call(kKeyTexts, key) ? kKeyTexts[key]! : key;
}

const kMasterTexts: Readonly<Record<string, string>> = {
  "master:go": "Grand GO",
  "master:back": "Retour",
  "master:release": "Couper",
  "master:pause": "Pause",
  tap: "TAP (tempo)",
  blackout: "Blackout",
};

const kPoolLabels: Readonly<Record<string, string>> = {
  color: "Couleur",
  group: "Groupe",
  position: "Position",
  effect: "Effet",
};

function execName(show: ShowDocument, id: number): string {
  const name = executorOf(show, id)?.name;
  return typeof name === "string" && name !== "" ? name : `Exécuteur ${id}`;
}

export type ParsedTarget =
  | { kind: "cue"; exec: number; index: number }
  | { kind: "exec"; exec: number; action: "go" | "stop" | "flash" }
  | { kind: "pool"; pool: string; item: string }
  | { kind: "other"; target: string };

export function parseTarget(target: string): ParsedTarget {
  let m = /^cue:(\d+):(\d+)$/.exec(target);
  if (m) return { kind: "cue", exec: Number(m[1]), index: Number(m[2]) };
  m = /^exec:(\d+):(go|stop|flash)$/.exec(target);
  if (m) return { kind: "exec", exec: Number(m[1]), action: m[2] as "go" | "stop" | "flash" };
  m = /^pool:([^:]*):(.*)$/s.exec(target);
  if (m) return { kind: "pool", pool: m[1]!, item: m[2]! };
  return { kind: "other", target };
}

/** What the operator reads for a target, in the bar and the toasts. */
export function shortcutTargetText(target: string, show: ShowDocument): string {
  const t = parseTarget(target);
  switch (t.kind) {
    case "cue": {
      const scene = liveScenes(show, executorOf(show, t.exec))[t.index];
      return `${execName(show, t.exec)} › ${scene ? scene.name : `scène ${t.index + 1}`}`;
    }
    case "exec":
      return `${execName(show, t.exec)} · ${t.action === "go" ? "GO" : t.action === "stop" ? "couper" : "flash (stop s'il joue)"}`;
    case "pool": {
      const label = Object.prototype.hasOwnProperty.call(kPoolLabels, t.pool) ? kPoolLabels[t.pool]! : t.pool;
      return `${label} ${/^\d+$/.test(t.item) ? String(Number(t.item) + 1) : t.item}`;
    }
    default:
      return Object.prototype.hasOwnProperty.call(kMasterTexts, target) ? kMasterTexts[target]! : target;
  }
}

/** Palette targets live in the programming mode, the others in live mode. */
export function shortcutModeText(target: string): string {
  return target.startsWith("pool:") ? "Programmation" : "Live";
}

/** The show's shortcuts as read: own keys with text targets only. */
export function shortcutsOf(show: ShowDocument): Record<string, string> {
  return cleanShortcuts(show.shortcuts) ?? {};
}

export function shortcutFor(show: ShowDocument, key: string): string | undefined {
  const target = own(show.shortcuts, key);
  return typeof target === "string" && target !== "" ? target : undefined;
}

export function keyOfTarget(show: ShowDocument, target: string): string | undefined {
  const all = shortcutsOf(show);
  return Object.keys(all).find((k) => all[k] === target);
}

/** A file's `shortcuts`: own keys with non-empty text targets, one key per target; undefined when not an object. */
export function cleanShortcuts(value: unknown): Record<string, string> | undefined {
  if (!isObject(value)) return undefined;
  const out: Record<string, string> = {};
  const seen = new Set<string>();
  for (const key of Object.keys(value)) {
    const target = own(value, key);
    if (key === "" || typeof target !== "string" || target === "" || seen.has(target)) continue;
    seen.add(target);
    putOwn(out, key, target);
  }
  return out;
}

export function setShortcut(show: ShowDocument, key: string, target: string): ShowDocument {
  const current = shortcutsOf(show);
  const next: Record<string, string> = {};
  for (const k of Object.keys(current)) if (k !== key && current[k] !== target) putOwn(next, k, current[k]);
  if (target !== "" && key !== "") putOwn(next, key, target);
  return { ...show, shortcuts: next };
}

export function clearShortcutOf(show: ShowDocument, target: string): ShowDocument {
  const current = shortcutsOf(show);
  const next: Record<string, string> = {};
  for (const k of Object.keys(current)) if (current[k] !== target) putOwn(next, k, current[k]);
  return { ...show, shortcuts: next };
}

export function clearShortcuts(show: ShowDocument): ShowDocument {
  return { ...show, shortcuts: {} };
}

export function setExecLive(show: ShowDocument, id: number, kind: LiveKind | undefined): ShowDocument {
  if (!Number.isInteger(id) || id < 1 || id > kMaxExecutors) return show;
  return upsertExecutor(show, id, (e) => (kind === undefined ? withoutKey(e, "live") : { ...e, live: kind }));
}
