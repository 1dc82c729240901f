// The right-click menu of an executor cell: its cues, priority, stop, order, emptying and removal.
import { useRef } from "react";
import { createPortal } from "react-dom";
import { keepContextMenu, useMenuDismiss } from "../common/useMenuDismiss";
import { showStore } from "../show/showStore";
import { execCountOf } from "../show/operations";
import { useUiStore } from "../stores/uiStore";
import { canRemoveLastExecutor, cuesOf, executorOf, plural, priorityLevels, priorityTip, scenesOf } from "./scenes";

export function ExecutorMenu({ id, x, y, close }: { id: number; x: number; y: number; close: () => void }) {
  const show = showStore((s) => s.show);
  const status = useUiStore((s) => s.status?.executors.find((e) => e.id === id));
  const box = useRef<HTMLDivElement>(null);
  const record = executorOf(show, id);
  const cues = cuesOf(record);
  const names = new Map(scenesOf(show).map((s) => [s.id, s.name]));
  const next = Math.max(0, Math.min(status?.next ?? 0, cues.length - 1));
  const running = status?.active === true || (status?.current !== null && status?.current !== undefined);
  const ui = useUiStore.getState;
  const store = showStore.getState;

  useMenuDismiss(box, close);

  const own = record?.priority ?? 0;
  return createPortal(
    <div
      ref={box}
      className="ctxmenu execmenu"
      role="menu"
      style={{ left: Math.min(x, window.innerWidth - 290), bottom: window.innerHeight - y + 4 }}
      onContextMenu={keepContextMenu}
    >
      <div className="execmenu__title">
        {cues.length > 0 ? `EXÉ ${id} · ${cues.length} scène${plural(cues.length)} · clic : mettre en cue` : `EXÉ ${id} · vide`}
      </div>
      {cues.length === 0 ? <div className="note">Aucune scène : glisse-en une depuis l'onglet Scènes.</div> : null}
      {cues.map((c, i) => (
        <div key={i} className="execmenu__row">
          <span className="execmenu__num">{i + 1}</span>
          <button
            type="button"
            className="execmenu__name"
            title="Mettre en cue : le prochain GO lance cette scène"
            onClick={() => {
              ui().execCue(id, i);
              close();
            }}
          >
            {names.get(c) ?? "scène supprimée"}
          </button>
          {status?.current === i ? <span className="tag">active</span> : null}
          {next === i && status?.next !== null ? <span className="tag tag--cue">en cue</span> : null}
          <button
            type="button"
            className="btn btn--xs"
            title="Retirer de cet exécuteur (la scène reste dans l'onglet Scènes)"
            onClick={() => store().removeFromExec(id, i)}
          >
            ✕
          </button>
        </div>
      ))}
      <div className="execmenu__prio">
        <span className="label" title={priorityTip}>
          Priorité
        </span>
        {priorityLevels.map((p) => (
          <button
            key={p.value}
            type="button"
            className={p.value === own ? "chip chip--on" : "chip"}
            aria-pressed={p.value === own}
            onClick={() => store().setExecPriority(id, p.value)}
          >
            {p.mark ? `${p.mark} ` : ""}
            {p.label}
          </button>
        ))}
      </div>
      <button
        type="button"
        className="execmenu__item"
        disabled={!running}
        onClick={() => {
          ui().execRelease(id);
          close();
        }}
      >
        Couper l'exécuteur
      </button>
      <button
        type="button"
        className="execmenu__item"
        onClick={() => {
          useUiStore.setState({ mainExec: id });
          ui().open("scenes");
          close();
        }}
      >
        Ordre des scènes…
      </button>
      <button
        type="button"
        className="execmenu__item"
        disabled={cues.length === 0}
        onClick={() => {
          close();
          ui().ask({
            text: `Retirer toutes les scènes de l'exécuteur ${id} ? Elles restent dans l'onglet Scènes.`,
            ok: "Vider",
            danger: true,
            action: () => {
              ui().execRelease(id);
              store().clearExec(id);
            },
          });
        }}
      >
        Vider l'exécuteur
      </button>
      {id === execCountOf(show) && canRemoveLastExecutor(show) ? (
        <button
          type="button"
          className="execmenu__item"
          onClick={() => {
            store().removeLastExecutor();
            close();
          }}
        >
          Supprimer cet exécuteur
        </button>
      ) : null}
    </div>,
    document.body,
  );
}
