// The one confirmation question, above every dialog: Enter or its button runs the action.
import { useEffect, useId } from "react";
import { useUiStore } from "../stores/uiStore";

export function ConfirmDialog() {
  const confirm = useUiStore((s) => s.confirm);
  const closeConfirm = useUiStore((s) => s.closeConfirm);
  const textId = useId();

  const accept = () => {
    const question = useUiStore.getState().confirm;
    closeConfirm();
    question?.action();
  };

  useEffect(() => {
    if (!confirm) return undefined;
    const onKey = (event: KeyboardEvent) => {
      // The question takes these keys alone: not the focused button (the action runs once), not
      // the dialog beneath it, not the page's shortcuts.
      if (event.key === "Enter") {
        event.preventDefault();
        event.stopPropagation();
        accept();
      } else if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        closeConfirm();
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  });

  if (!confirm) return null;
  return (
    <div
      className="overlay overlay--top"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) closeConfirm();
      }}
    >
      <div className="dialog dialog--confirm" role="alertdialog" aria-modal="true" aria-describedby={textId}>
        <div className="dialog__body confirm__text" id={textId}>
          {confirm.text}
        </div>
        <div className="dialog__foot">
          <button type="button" className="btn" onClick={closeConfirm}>
            Annuler
          </button>
          <button
            type="button"
            className={confirm.danger ? "btn btn--danger" : "btn btn--gold"}
            autoFocus
            onClick={accept}
          >
            {confirm.ok}
          </button>
        </div>
      </div>
    </div>
  );
}
