// The show's keys fire the console's marked buttons; in assignment mode a click picks a button and a key binds it.
import { inTextField } from "../common/fields";
import { useEffect, useRef } from "react";
import { createPortal } from "react-dom";
import { keyAction } from "../menus/keys";
import { statusRow } from "../scenes/ExecutorStrip";
import { showStore } from "../show/showStore";
import { isDialogOpen, useUiStore } from "../stores/uiStore";
import { placeBadges } from "./badges";
import {
  keyOfTarget,
  parseTarget,
  shortcutFor,
  shortcutKeyOf,
  shortcutKeyText,
  shortcutModeText,
  shortcutsOf,
  shortcutTargetText,
} from "./shortcuts";
import "./live.css";

const kBadgeMs = 250;

const ui = () => useUiStore.getState();
const show = () => showStore.getState().show;

// Flashes started by a key, by physical key, so the key's release ends them even after a rebinding.
const held = new Map<string, number>();

function markedButton(target: string): HTMLElement | null {
  for (const el of document.querySelectorAll<HTMLElement>(`[data-sc="${CSS.escape(target)}"]`)) {
    const box = el.getBoundingClientRect();
    if (box.width > 0 && box.height > 0) return el;
  }
  return null;
}

function clickButton(target: string): void {
  const el = markedButton(target);
  if (el) el.click();
  else ui().showToast(`« ${shortcutTargetText(target, show())} » n'est pas à l'écran : passe en mode ${shortcutModeText(target)} pour l'utiliser.`);
}

function endHeldFlashes(): void {
  const ids = [...held.values()];
  held.clear();
  for (const id of ids) ui().setExecFlash(id, false);
}

function fireDown(target: string, physical: string): void {
  const t = parseTarget(target);
  const u = ui();
  if (t.kind === "cue") return u.execFire(t.exec, t.index);
  if (t.kind === "exec") {
    if (t.action === "go") return u.execGo(t.exec);
    if (t.action === "stop") return u.execRelease(t.exec);
    const row = statusRow(u.status?.executors, t.exec);
    const running = row !== undefined && (row.active || (row.current !== null && row.current !== undefined));
    if (running && u.executors[t.exec - 1]?.flash !== true) return u.execRelease(t.exec);
    held.set(physical, t.exec);
    return u.setExecFlash(t.exec, true);
  }
  switch (target) {
    case "master:go":
      return u.execGo();
    case "master:back":
      return u.execBack();
    case "master:pause":
      return u.toggleFrozen();
    case "tap":
      return u.tap();
    case "blackout":
      return u.toggleBlackout();
    default:
      return clickButton(target);
  }
}

const physicalKey = (event: KeyboardEvent) => event.code || event.key;

function onAssignKey(event: KeyboardEvent): void {
  const u = ui();
  const sel = u.scSel;
  if (event.key === "Escape") return u.setScEdit(false);
  if (sel === null) return u.showToast("Clique d'abord un bouton entouré, puis appuie sur une touche.");
  const doc = show();
  if (event.key === "Backspace" || event.key === "Delete") {
    showStore.getState().clearShortcutOf(sel);
    return u.showToast(`Raccourci retiré : ${shortcutTargetText(sel, doc)}`);
  }
  const key = shortcutKeyOf(event);
  if (key === null) return u.showToast("Touche réservée (Espace = GO, Échap, Tab, Suppr, ou avec Cmd / Ctrl / Alt) : choisis-en une autre.");
  const before = shortcutFor(doc, key);
  showStore.getState().setShortcut(key, sel);
  const instead = before !== undefined && before !== sel ? ` (à la place de ${shortcutTargetText(before, doc)})` : "";
  u.showToast(`${shortcutKeyText(key)} → ${shortcutTargetText(sel, doc)}${instead}`);
}

function onKeyDown(event: KeyboardEvent): void {
  if (event.isComposing || inTextField(event.target)) return;
  // A question or a dialog keeps its own keys (Enter, Escape) in both modes.
  if (isDialogOpen()) return;
  if (ui().scEdit) {
    // The assignment key itself still ends the mode.
    if (keyAction(event) === "assign") return;
    event.preventDefault();
    event.stopImmediatePropagation();
    onAssignKey(event);
    return;
  }
  const key = shortcutKeyOf(event);
  const target = key === null ? undefined : shortcutFor(show(), key);
  if (target === undefined) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  if (!event.repeat) fireDown(target, physicalKey(event));
}

function onKeyUp(event: KeyboardEvent): void {
  const id = held.get(physicalKey(event));
  if (id === undefined) return;
  held.delete(physicalKey(event));
  ui().setExecFlash(id, false);
}

// The marked button the main button went down on, in assignment mode.
let pressed: HTMLElement | null = null;

// In assignment mode a marked button sees no press, release or click: a click picks its target. A disabled
// button gets no click, only its pointer press and release, so those pick it too.
function onPointer(event: Event): void {
  if (!ui().scEdit || isDialogOpen()) return;
  const el = event.target instanceof Element ? event.target.closest<HTMLElement>("[data-sc]") : null;
  if (event.type === "pointerdown") pressed = el !== null && (event as PointerEvent).button === 0 ? el : null;
  if (!el) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  const picked = event.type === "click" || (event.type === "pointerup" && el === pressed);
  if (picked && el.dataset.sc) ui().setScSel(el.dataset.sc);
}

const kPointerEvents = ["pointerdown", "mousedown", "pointerup", "mouseup", "click", "contextmenu", "dblclick"] as const;

function onVisibility(): void {
  if (document.visibilityState === "hidden") endHeldFlashes();
}

export function installShortcutListeners(): () => void {
  window.addEventListener("keydown", onKeyDown, true);
  window.addEventListener("keyup", onKeyUp, true);
  for (const type of kPointerEvents) window.addEventListener(type, onPointer, true);
  // A key-up lost to another window must not leave an executor flashed.
  window.addEventListener("blur", endHeldFlashes);
  document.addEventListener("visibilitychange", onVisibility);
  return () => {
    window.removeEventListener("keydown", onKeyDown, true);
    window.removeEventListener("keyup", onKeyUp, true);
    for (const type of kPointerEvents) window.removeEventListener(type, onPointer, true);
    window.removeEventListener("blur", endHeldFlashes);
    document.removeEventListener("visibilitychange", onVisibility);
    endHeldFlashes();
  };
}

function Badges() {
  const shortcuts = showStore((s) => s.show.shortcuts);
  const mode = useUiStore((s) => s.mode);
  const sel = useUiStore((s) => s.scSel);
  const layer = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const keys = new Map<string, string>();
    const all = shortcutsOf(show());
    for (const key of Object.keys(all)) keys.set(all[key]!, shortcutKeyText(key));
    const pass = () => {
      if (layer.current) placeBadges(document, layer.current, keys, sel);
    };
    pass();
    const timer = window.setInterval(pass, kBadgeMs);
    return () => window.clearInterval(timer);
  }, [shortcuts, mode, sel]);
  return createPortal(
    <div className="scbadges" ref={layer} aria-hidden="true">
      {sel !== null ? <style>{`body.sc-edit [data-sc="${CSS.escape(sel)}"] { outline: 2px solid var(--gold); outline-offset: 2px; box-shadow: 0 0 12px rgba(255, 206, 97, 0.55); }`}</style> : null}
    </div>,
    document.body,
  );
}

function ShortcutBar() {
  const doc = showStore((s) => s.show);
  const sel = useUiStore((s) => s.scSel);
  const n = Object.keys(shortcutsOf(doc)).length;
  const key = sel === null ? undefined : keyOfTarget(doc, sel);
  let text: string;
  if (sel === null) text = "Raccourcis clavier : clique un bouton entouré, puis appuie sur une touche";
  else {
    const what = key !== undefined ? `touche ${shortcutKeyText(key)} · appuie sur une autre touche pour changer, Suppr pour retirer` : "appuie sur une touche";
    text = `${shortcutTargetText(sel, doc)} : ${what}`;
  }
  return (
    <div className="scbar" role="status">
      <span className="scbar__mark" aria-hidden="true">
        ⌨
      </span>
      <span className="scbar__text">{text}</span>
      <span className="scbar__count">
        {n} raccourci{n > 1 ? "s" : ""}
      </span>
      <button
        type="button"
        className="btn btn--sm"
        disabled={n === 0}
        onClick={() =>
          ui().ask({
            text: `Retirer les ${n} raccourcis clavier de ce show ?`,
            ok: "Tout retirer",
            danger: true,
            action: () => showStore.getState().clearShortcuts(),
          })
        }
      >
        Tout retirer
      </button>
      <button type="button" className="btn btn--sm btn--gold" onClick={() => ui().setScEdit(false)}>
        Terminer
      </button>
    </div>
  );
}

/** Mounted for the whole run: the key and pointer listeners, and in assignment mode the bar and the badges. */
export function ShortcutLayer() {
  const scEdit = useUiStore((s) => s.scEdit);
  useEffect(() => installShortcutListeners(), []);
  useEffect(() => {
    document.body.classList.toggle("sc-edit", scEdit);
    return () => document.body.classList.remove("sc-edit");
  }, [scEdit]);
  if (!scEdit) return null;
  return (
    <>
      <ShortcutBar />
      <Badges />
    </>
  );
}
