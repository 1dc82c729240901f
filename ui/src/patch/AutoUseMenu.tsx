// The menu that sets what the automatic page may use of some fixtures, and their zone.
import { useEffect, useRef } from "react";
import { create } from "zustand";
import { autoUseFamilies } from "../profiles/types";
import { autoUsePresets } from "../show/fixtures";
import { ownerId } from "../show/ids";
import { showStore } from "../show/showStore";
import type { FixtureRecord } from "../show/types";
import { allPreset, autoUsePlace, familyState, toggledFamilies } from "./autoUse";
import "./patch.css";

interface AutoUseRequest {
  ids: number[];
  x: number;
  y: number;
  zones: boolean;
}

export const autoUseMenuStore = create<{ request: AutoUseRequest | null }>()(() => ({ request: null }));

export function openAutoUseMenu(ids: readonly number[], x: number, y: number, zones = false): void {
  // A part stands for its fixture: the menu sets the owners.
  autoUseMenuStore.setState({ request: { ids: [...new Set(ids.map(ownerId))], x, y, zones } });
}
const closeMenu = () => autoUseMenuStore.setState({ request: null });

export function AutoUseMenu() {
  const request = autoUseMenuStore((s) => s.request);
  const show = showStore((s) => s.show);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!request) return undefined;
    const onDown = (e: PointerEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) closeMenu();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      // The dialog beneath stays open.
      e.preventDefault();
      e.stopImmediatePropagation();
      closeMenu();
    };
    window.addEventListener("pointerdown", onDown, true);
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("pointerdown", onDown, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [request]);
  if (!request) return null;
  const all: FixtureRecord[] = Array.isArray(show.fixtures) ? show.fixtures : [];
  const fixtures = request.ids.map((id) => all.find((f) => f.id === id)).filter((f): f is FixtureRecord => f !== undefined);
  if (fixtures.length === 0) return null;
  const preset = allPreset(fixtures);
  const place = autoUsePlace(request.x, request.y, window.innerWidth, window.innerHeight, request.zones);
  const ids = fixtures.map((f) => f.id);
  const zones = Array.isArray(show.zones) ? show.zones : [];
  const title = fixtures.length === 1 ? `PAGE AUTO · ${fixtures[0]!.name}` : `PAGE AUTO · ${fixtures.length} appareils`;
  return (
    <div ref={box} className="automenu" role="menu" aria-label={title} style={{ left: place.left, top: place.top }}>
      <div className="automenu__title">{title}</div>
      {autoUsePresets.map((p) => (
        <button
          key={p.id}
          type="button"
          role="menuitemradio"
          aria-checked={preset === p.id}
          className="automenu__item"
          onClick={() => {
            showStore.getState().setAutoUse(ids, p.families);
            closeMenu();
          }}
        >
          <span className="menu__tick">{preset === p.id ? "✓" : ""}</span>
          <span>{p.label}</span>
          <span className="muted">{p.hint}</span>
        </button>
      ))}
      <div className="automenu__head">{`Personnalisé${preset === "custom" ? " ✓" : ""} : ce qu'elle peut utiliser`}</div>
      {autoUseFamilies.map((f) => {
        const state = familyState(fixtures, f.family);
        return (
          <label key={f.family} className="automenu__box">
            <input
              type="checkbox"
              role="menuitemcheckbox"
              aria-checked={state === "mixed" ? "mixed" : state === "on"}
              checked={state === "on"}
              ref={(el) => {
                if (el) el.indeterminate = state === "mixed";
              }}
              onChange={() => showStore.getState().setAutoUse(ids, toggledFamilies(fixtures, f.family))}
            />
            {f.label}
          </label>
        );
      })}
      {request.zones && zones.length > 0 ? (
        <>
          <div className="automenu__head">Zone</div>
          {[{ id: null as number | null, name: "Aucune", color: "" }, ...zones].map((z) => {
            const ticked =
              z.id === null
                ? fixtures.every((f) => !zones.some((zz) => zz.fixtures.includes(f.id)))
                : fixtures.every((f) => zones.find((zz) => zz.id === z.id)?.fixtures.includes(f.id));
            return (
              <button
                key={z.id ?? "none"}
                type="button"
                role="menuitemradio"
                aria-checked={ticked}
                className="automenu__item"
                onClick={() => {
                  showStore.getState().setZoneOf(ids, z.id);
                  closeMenu();
                }}
              >
                <span className="menu__tick">{ticked ? "✓" : ""}</span>
                {z.color ? <i className="automenu__swatch" style={{ background: z.color }} /> : null}
                <span>{z.name}</span>
              </button>
            );
          })}
        </>
      ) : null}
    </div>
  );
}
