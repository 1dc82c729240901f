// The frame of every dialog: overlay, box, head with title and close cross, then the content.
import { useId, type ReactNode } from "react";

export interface DialogFrameProps {
  title: ReactNode;
  sub?: ReactNode;
  close: () => void;
  wide?: boolean;
  children?: ReactNode;
}

export function DialogFrame({ title, sub, close, wide, children }: DialogFrameProps) {
  const titleId = useId();
  return (
    <div
      className="overlay"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) close();
      }}
    >
      <div
        className={wide ? "dialog dialog--mid" : "dialog dialog--small"}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
      >
        <div className="dialog__head">
          <div className="dialog__title" id={titleId}>
            {title}
          </div>
          {sub ? <div className="dialog__sub muted">{sub}</div> : null}
          <span className="grow" />
          <button type="button" className="btn btn--sm dialog__close" aria-label="Fermer" onClick={close}>
            ✕
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}
