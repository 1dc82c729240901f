// The console's Cmd/Ctrl keys, Escape and Space, handled once on the window.
import { inTextField } from "../common/fields";
import { useEffect } from "react";
import { newShowAsk, openShowChooser, saveShow, saveShowAs, toggleFullscreen } from "../files/workflows";
import { openRecord } from "../scenes/ScenesPanel";
import { showStore } from "../show/showStore";
import { isDialogOpen, useUiStore } from "../stores/uiStore";
import { isMenuOpen } from "./MenuBar";

export type KeyCommand =
  | "new"
  | "open"
  | "save"
  | "saveAs"
  | "selectAll"
  | "invert"
  | "clearProgrammer"
  | "assign"
  | "live"
  | "blackout"
  | "add"
  | "patch"
  | "tubes"
  | "fullscreen"
  | "record"
  | "executors";

export const keyCommands: readonly { key: string; shift: boolean; command: KeyCommand }[] = [
  { key: "n", shift: false, command: "new" },
  { key: "o", shift: false, command: "open" },
  { key: "s", shift: false, command: "save" },
  { key: "s", shift: true, command: "saveAs" },
  { key: "a", shift: false, command: "selectAll" },
  { key: "i", shift: false, command: "invert" },
  { key: "k", shift: false, command: "clearProgrammer" },
  { key: "k", shift: true, command: "assign" },
  { key: "l", shift: false, command: "live" },
  { key: "b", shift: false, command: "blackout" },
  { key: "a", shift: true, command: "add" },
  { key: "p", shift: false, command: "patch" },
  { key: "t", shift: false, command: "tubes" },
  { key: "f", shift: true, command: "fullscreen" },
  { key: "r", shift: false, command: "record" },
  { key: "e", shift: false, command: "executors" },
];

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** What a key press asks for; the letter comes from the key's text, so every keyboard layout works. */
export function keyAction(event: KeyLike): KeyCommand | "deselect" | "go" | null {
  const cmd = event.ctrlKey || event.metaKey;
  if (event.key === "Escape") return "deselect";
  if (event.key === " " && !cmd) return "go";
  if (!cmd || event.altKey) return null;
  const key = event.key.toLowerCase();
  return keyCommands.find((c) => c.key === key && c.shift === event.shiftKey)?.command ?? null;
}

function runCommand(command: KeyCommand): void {
  const ui = useUiStore.getState();
  const show = showStore.getState();
  const table: Record<KeyCommand, () => unknown> = {
    new: newShowAsk,
    open: openShowChooser,
    save: saveShow,
    saveAs: saveShowAs,
    selectAll: () => show.selectAll(),
    invert: () => show.invertSelection(),
    clearProgrammer: () => show.clearProgrammer(),
    assign: () => ui.setScEdit(!ui.scEdit),
    live: () => ui.setMode(ui.mode === "live" ? "prog" : "live"),
    blackout: () => ui.toggleBlackout(),
    add: () => ui.open("add"),
    patch: () => ui.open("patch"),
    tubes: () => ui.open("tubes"),
    fullscreen: toggleFullscreen,
    record: openRecord,
    executors: () => ui.open("scenes"),
  };
  void table[command]();
}

// Context menus of the pools and executors take their own keys, like the menu bar's.
function anyMenuOpen(): boolean {
  return isMenuOpen() || document.querySelector('[role="menu"]') !== null;
}

export function onWindowKey(event: KeyboardEvent): void {
  if (event.defaultPrevented || inTextField(event.target) || isDialogOpen() || anyMenuOpen()) return;
  const action = keyAction(event);
  if (action === null) return;
  if (action === "deselect") {
    showStore.getState().select([]);
    return;
  }
  event.preventDefault();
  if (action === "go") useUiStore.getState().execGo();
  else runCommand(action);
}

export function useWindowKeys(): void {
  useEffect(() => {
    window.addEventListener("keydown", onWindowKey);
    return () => window.removeEventListener("keydown", onWindowKey);
  }, []);
}
