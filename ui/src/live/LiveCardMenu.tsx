// The right-click menu of a live card: show it automatically or as one of the four kinds.
import { useRef } from "react";
import { createPortal } from "react-dom";
import { keepContextMenu, useMenuDismiss } from "../common/useMenuDismiss";
import { showStore } from "../show/showStore";
import { isLiveKind, liveKinds, type LiveKind } from "./live";

interface Props {
  id: number;
  x: number;
  y: number;
  current: unknown;
  close(): void;
}

export function LiveCardMenu({ id, x, y, current, close }: Props) {
  const box = useRef<HTMLDivElement>(null);
  useMenuDismiss(box, close);

  const chosen = isLiveKind(current) ? current : undefined;
  const choose = (kind: LiveKind | undefined) => {
    showStore.getState().setExecLive(id, kind);
    close();
  };
  const item = (label: string, ticked: boolean, kind: LiveKind | undefined) => (
    <button key={label} type="button" role="menuitemradio" aria-checked={ticked} className="execmenu__item livemenu__item" onClick={() => choose(kind)}>
      <span className="livemenu__tick">{ticked ? "✓" : ""}</span>
      {label}
    </button>
  );
  return createPortal(
    <div
      ref={box}
      className="ctxmenu livemenu"
      role="menu"
      aria-label={`EXÉ ${id} · afficher comme`}
      style={{ left: Math.max(0, Math.min(x, window.innerWidth - 250)), top: Math.max(0, Math.min(y, window.innerHeight - 220)) }}
      onContextMenu={keepContextMenu}
    >
      <div className="execmenu__title">EXÉ {id} · afficher comme</div>
      {item("Automatique", chosen === undefined, undefined)}
      {liveKinds.map((k) => item(k.label, chosen === k.kind, k.kind))}
    </div>,
    document.body,
  );
}
