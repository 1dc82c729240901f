// "CRÉER UN EXÉCUTEUR": builds one executor from the picked tiles or the whole palette.
import { useEffect, useRef } from "react";
import { cmdKeyText } from "../common/cmdKey";
import { paletteWords, type PaletteKind } from "./palettes";

export interface CreateExecutorMenuProps {
  kind: PaletteKind;
  x: number;
  y: number;
  picked: number;
  all: number;
  onBuild(which: "picked" | "all"): void;
  onClearPicks(): void;
  onClose(): void;
}

export function CreateExecutorMenu({ kind, x, y, picked, all, onBuild, onClearPicks, onClose }: CreateExecutorMenuProps) {
  const menu = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    const onPress = (event: PointerEvent) => {
      if (!menu.current?.contains(event.target as Node)) close.current();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close.current();
    };
    document.addEventListener("pointerdown", onPress, true);
    window.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onPress, true);
      window.removeEventListener("keydown", onKey);
    };
  }, []);

  const words = paletteWords[kind];
  const pickedText =
    picked === 0
      ? `Avec les ${words.plural} choisies (${cmdKeyText()} + clic)`
      : picked === 1
        ? `Avec la ${words.singular} choisie`
        : `Avec les ${picked} ${words.plural} choisies`;
  const allText = all === 1 ? `Avec la ${words.singular} de la palette` : `Avec les ${all} ${words.plural} de la palette`;
  const left = Math.max(0, Math.min(x, window.innerWidth - 300));
  return (
    <div ref={menu} className="ctxmenu execmenu" role="menu" aria-label="CRÉER UN EXÉCUTEUR" style={{ left, top: y + 4 }}>
      <div className="ctxmenu__title">CRÉER UN EXÉCUTEUR</div>
      <button type="button" role="menuitem" className="ctxmenu__item" disabled={picked === 0} onClick={() => onBuild("picked")}>
        <span className="ctxmenu__mark">▸</span>
        {pickedText}
      </button>
      <button type="button" role="menuitem" className="ctxmenu__item" disabled={all === 0} onClick={() => onBuild("all")}>
        <span className="ctxmenu__mark">▸</span>
        {allText}
      </button>
      {picked > 0 ? (
        <>
          <div className="ctxmenu__sep" role="separator" />
          <button type="button" role="menuitem" className="ctxmenu__item" onClick={onClearPicks}>
            Effacer le choix
          </button>
        </>
      ) : null}
      <div className="ctxmenu__foot">
        Une scène par {words.singular}, pour les appareils sélectionnés, dans le premier exécuteur libre.
      </div>
    </div>
  );
}
