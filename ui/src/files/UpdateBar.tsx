// The banner that offers a new version and shows its installation.
import { useEffect, useState } from "react";
import { coreBridge } from "../core/coreBridge";
import { errorText } from "../show/core";
import { shell } from "../shell/types";
import { updateStore } from "./filesStore";
import { checkForUpdate } from "./workflows";

export function updateProgressOf(payload: unknown): number | null {
  if (!Array.isArray(payload)) return null;
  const [done, total] = payload as unknown[];
  return typeof done === "number" && typeof total === "number" && total > 0 ? done / total : null;
}

export function UpdateBar() {
  const { info, hidden, installing, progress, error } = updateStore();
  const [notes, setNotes] = useState(false);
  useEffect(() => {
    const timer = window.setTimeout(() => void checkForUpdate(false), 5000);
    const unlisten = shell()?.listen("update-progress", (payload) => updateStore.setState({ progress: updateProgressOf(payload) }));
    return () => {
      window.clearTimeout(timer);
      unlisten?.();
    };
  }, []);
  if (!info || hidden) return null;
  const install = () => {
    updateStore.setState({ installing: true, error: null, progress: 0 });
    coreBridge.updateInstall().catch((e: unknown) => updateStore.setState({ installing: false, error: errorText(e) }));
  };
  const percent = progress === null ? null : Math.round(progress * 100);
  return (
    <div className="updatebar" role="status">
      <div className="updatebar__line">
        <i className="logo__sun" aria-hidden="true" />
        {installing ? (
          <span>
            Installation de Tembrin DMX <b>{info.version}</b>
            {percent !== null ? ` · ${percent} %` : "…"} — il va se relancer tout seul.
          </span>
        ) : (
          <span>
            <b>{`Tembrin DMX ${info.version}`}</b> est disponible <span className="muted">{`(tu as la ${info.current})`}</span>
          </span>
        )}
        {error ? <span className="updatebar__error">{` · ${error}`}</span> : null}
        <span className="grow" />
        {!installing ? (
          <>
            {info.notes ? (
              <button type="button" className="btn btn--sm" onClick={() => setNotes(!notes)}>
                Nouveautés
              </button>
            ) : null}
            <button type="button" className="btn btn--sm" onClick={() => updateStore.setState({ hidden: true })}>
              Plus tard
            </button>
            <button type="button" className="btn btn--sm btn--gold" onClick={install}>
              Installer
            </button>
          </>
        ) : null}
      </div>
      {installing && percent !== null ? (
        <div className="updatebar__track">
          <div className="updatebar__fill" style={{ width: `${percent}%` }} />
        </div>
      ) : null}
      {notes && info.notes && !installing ? <div className="updatebar__notes">{info.notes}</div> : null}
    </div>
  );
}
