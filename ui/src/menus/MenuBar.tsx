// The menu bar of the top bar and its drop-down lists.
import { useEffect, useRef, useState } from "react";
import { filesStore } from "../files/filesStore";
import { showStore } from "../show/showStore";
import { useUiStore } from "../stores/uiStore";
import { buildMenus, entryDisabled, type MenuEntry, type MenuItem } from "./model";
import "./menus.css";

// The window keys stay quiet while a menu is open.
let menuOpen = false;
export function isMenuOpen(): boolean {
  return menuOpen;
}

interface DropdownProps {
  entries: MenuEntry[];
  close(): void;
  sub?: boolean;
}

export function MenuDropdown({ entries, close, sub = false }: DropdownProps) {
  const [openSub, setOpenSub] = useState<number | null>(null);
  const press = (entry: MenuItem, index: number) => {
    if (entry.sub) {
      setOpenSub(index);
      return;
    }
    if (entryDisabled(entry)) return;
    close();
    entry.action?.();
  };
  return (
    <div className={sub ? "menu__list menu__list--sub" : "menu__list"} role="menu">
      {entries.map((entry, index) => {
        if (entry === "sep") return <div key={`sep${index}`} className="menu__sep" role="separator" />;
        const disabled = entryDisabled(entry);
        const hasSub = entry.sub !== undefined;
        const shown = openSub === index && hasSub && entry.sub!.length > 0;
        return (
          <div key={`${index}:${entry.label}`} className="menu__row" onPointerEnter={() => setOpenSub(hasSub ? index : null)}>
            <button
              type="button"
              role="menuitem"
              className={disabled && !hasSub ? "menu__item menu__item--off" : "menu__item"}
              aria-disabled={disabled || undefined}
              aria-haspopup={hasSub ? "menu" : undefined}
              title={entry.hint}
              onClick={() => press(entry, index)}
            >
              <span className="menu__tick">{entry.ticked ? "✓" : ""}</span>
              <span className="menu__label">{entry.label}</span>
              {entry.soon ? <span className="menu__soon">bientôt</span> : null}
              {!entry.soon && entry.shortcut ? <span className="menu__key">{entry.shortcut}</span> : null}
              {hasSub ? <span className="menu__arrow">▸</span> : null}
            </button>
            {entry.remove ? (
              <button
                type="button"
                className="menu__remove"
                aria-label={`Supprimer ${entry.label}`}
                title="Supprimer"
                onClick={() => {
                  close();
                  entry.remove?.();
                }}
              >
                ✕
              </button>
            ) : null}
            {shown ? <MenuDropdown entries={entry.sub!} close={close} sub /> : null}
          </div>
        );
      })}
    </div>
  );
}

export function MenuBar() {
  const ui = useUiStore();
  const selected = showStore((s) => s.selected);
  const recent = filesStore((s) => s.recent);
  const templates = filesStore((s) => s.templates);
  const [open, setOpen] = useState<number | null>(null);
  const bar = useRef<HTMLElement>(null);

  const menus = buildMenus({
    ui,
    selected,
    recent,
    templates,
    clearSelection: () => showStore.getState().select([]),
    selectAll: () => showStore.getState().selectAll(),
    invertSelection: () => showStore.getState().invertSelection(),
    clearProgrammer: () => showStore.getState().clearProgrammer(),
  });

  const show = (index: number | null) => {
    if (index !== null && menus[index]?.label === "Show") void filesStore.getState().refresh();
    setOpen(index);
  };

  useEffect(() => {
    menuOpen = open !== null;
    if (open === null) return undefined;
    const onDown = (event: PointerEvent) => {
      if (bar.current && !bar.current.contains(event.target as Node)) setOpen(null);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        setOpen(null);
      }
    };
    window.addEventListener("pointerdown", onDown, true);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("pointerdown", onDown, true);
      window.removeEventListener("keydown", onKey);
    };
  }, [open]);
  useEffect(() => () => void (menuOpen = false), []);

  return (
    <nav className="menubar" ref={bar} aria-label="Menus">
      {menus.map((menu, index) => (
        <div key={menu.label} className="menu">
          <button
            type="button"
            className={open === index ? "menubar__btn menubar__btn--on" : "menubar__btn"}
            aria-haspopup="menu"
            aria-expanded={open === index}
            onClick={() => show(open === index ? null : index)}
            onPointerEnter={() => {
              if (open !== null && open !== index) show(index);
            }}
          >
            {menu.label}
          </button>
          {open === index ? <MenuDropdown entries={menu.entries} close={() => setOpen(null)} /> : null}
        </div>
      ))}
    </nav>
  );
}
