// The order of the scenes of each executor, its name and whether the big GO drives it.
import { useEffect, useState } from "react";
import { DialogFrame } from "../common/DialogFrame";
import { useEscapeToClose } from "../common/useEscapeToClose";
import { showStore } from "../show/showStore";
import { execCountOf } from "../show/operations";
import { useUiStore } from "../stores/uiStore";
import { cuesOf, effectLabels, executorOf, fadeText, plural, sceneById } from "./scenes";

export function ExecutorsDialog() {
  const open = useUiStore((s) => s.scenesOpen);
  const mainExec = useUiStore((s) => s.mainExec);
  const report = useUiStore((s) => s.status);
  const show = showStore((s) => s.show);
  const [sel, setSel] = useState(mainExec);
  const close = () => useUiStore.getState().setScenesOpen(false);
  useEscapeToClose(open, close);
  useEffect(() => setSel(mainExec), [mainExec, open]);

  if (!open) return null;
  const ui = useUiStore.getState;
  const store = showStore.getState;
  const count = execCountOf(show);
  const record = executorOf(show, sel);
  const cues = cuesOf(record);
  const status = report?.executors.find((e) => e.id === sel);

  return (
    <DialogFrame
      title="Exécuteurs"
      sub="L'ordre des scènes de chaque exécuteur ; GO passe à la suivante avec son fondu. Les scènes elles-mêmes sont dans l'onglet Scènes."
      close={close}
      wide
    >
      <div className="dialog__body execdlg">
        <div className="execdlg__list">
          <div className="label">EXÉCUTEURS</div>
          {Array.from({ length: count }, (_, i) => i + 1).map((id) => {
            const r = executorOf(show, id);
            const k = cuesOf(r).length;
            const active = report?.executors.find((e) => e.id === id)?.active === true;
            return (
              <button key={id} type="button" className={id === sel ? "execdlg__item execdlg__item--on" : "execdlg__item"} onClick={() => setSel(id)}>
                <span className={active ? "execdlg__dot execdlg__dot--on" : "execdlg__dot"} />
                <span>
                  Exé {id} · {r?.name ? r.name : "vide"}
                </span>
                <span className="muted small">{k > 0 ? `${k} scène${plural(k)}` : "aucune scène"}</span>
              </button>
            );
          })}
        </div>
        <div className="execdlg__main">
          <div className="recdlg__row">
            <label className="scenes__field grow">
              <span className="label">Nom de l'exécuteur</span>
              <input
                className="input"
                placeholder={`Exé ${sel}`}
                value={record?.name ?? ""}
                onChange={(event) => store().renameExecutor(sel, event.target.value)}
              />
            </label>
            <button type="button" className={sel === mainExec ? "btn btn--goldline" : "btn"} onClick={() => ui().setMainExec(sel)}>
              {sel === mainExec ? "Piloté par le grand GO" : "Piloter avec le grand GO"}
            </button>
          </div>
          {cues.length === 0 ? (
            <div className="note">Aucune scène. Glisse des scènes de l'onglet Scènes sur cet exécuteur (en bas de l'écran).</div>
          ) : (
            <table className="execdlg__table">
              <thead>
                <tr>
                  <th>N°</th>
                  <th>SCÈNE</th>
                  <th>FONDU</th>
                  <th>CONTENU</th>
                  <th />
                </tr>
              </thead>
              <tbody>
                {cues.map((c, i) => {
                  const scene = sceneById(show, c);
                  return (
                    <tr key={i} className={status?.current === i ? "execdlg__cur" : undefined}>
                      <td className="num">{i + 1}</td>
                      <td>{scene ? scene.name : "scène supprimée"}</td>
                      <td>{scene ? fadeText(scene.fade) : ""}</td>
                      <td className="muted">{scene ? effectLabels(scene.effects) : ""}</td>
                      <td className="execdlg__acts">
                        <button
                          type="button"
                          className="btn btn--xs"
                          title="Aller à cette scène"
                          onClick={() => {
                            ui().execGoto(sel, i);
                            ui().setMainExec(sel);
                            if (!((ui().executors[sel - 1]?.level ?? 0) > 0)) ui().setExecLevel(sel, 1);
                          }}
                        >
                          ▶
                        </button>
                        <button type="button" className="btn btn--xs" disabled={i === 0} onClick={() => store().moveInExec(sel, i, -1)}>
                          ▲
                        </button>
                        <button type="button" className="btn btn--xs" disabled={i === cues.length - 1} onClick={() => store().moveInExec(sel, i, 1)}>
                          ▼
                        </button>
                        <button
                          type="button"
                          className="btn btn--xs"
                          title="Retirer de l'exécuteur (la scène reste dans la bibliothèque)"
                          onClick={() => store().removeFromExec(sel, i)}
                        >
                          ✕
                        </button>
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          )}
        </div>
      </div>
      <div className="scfoot">
        <span className="muted small">Enregistré automatiquement</span>
        <span className="grow" />
        <button type="button" className="btn" onClick={close}>
          Fermer
        </button>
      </div>
    </DialogFrame>
  );
}
