// Around one dialog: a dialog that fails to draw leaves a note in its place that closes like the dialog, so
// its open flag does not stay set and hold the window keys; its next opening draws it afresh.
import { Component, type ReactNode } from "react";
import { useUiStore, type DialogFlag, type UiState } from "../stores/uiStore";
import { DialogFrame } from "./DialogFrame";
import { useEscapeToClose } from "./useEscapeToClose";

function FailedDialog({ title, close }: { title: string; close(): void }) {
  useEscapeToClose(true, close);
  return (
    <DialogFrame title={title} close={close}>
      <div className="dialog__body" role="alert">
        <div className="note region-failed">Cette partie de l'écran n'a pas pu s'afficher.</div>
      </div>
    </DialogFrame>
  );
}

interface Props {
  open: boolean;
  close(): void;
  title: string;
  children?: ReactNode;
}

interface State {
  failed: boolean;
  open: boolean;
}

export class DialogBoundary extends Component<Props, State> {
  state = { failed: false, open: this.props.open };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  // Opening or closing the dialog gives it a fresh try; a failure keeps its note until then.
  static getDerivedStateFromProps(props: Props, state: State) {
    return props.open === state.open ? null : { open: props.open, failed: false };
  }

  componentDidCatch(error: unknown) {
    console.error(error);
  }

  render() {
    if (!this.state.failed) return this.props.children;
    return this.props.open ? <FailedDialog title={this.props.title} close={this.props.close} /> : null;
  }
}

/** The boundary of a large dialog shown by its flag in `uiStore`. */
export function FlagDialogBoundary({ flag, title, children }: { flag: DialogFlag; title: string; children?: ReactNode }) {
  const open = useUiStore((s) => s[flag]);
  return (
    <DialogBoundary open={open} close={() => useUiStore.setState({ [flag]: false } as Partial<UiState>)} title={title}>
      {children}
    </DialogBoundary>
  );
}
