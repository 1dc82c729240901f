// A page with the shared dialog pieces alone, driven from the browser tests through window.harness.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import "../../src/styles/index.css";
import "../../src/frame/frame.css";
import { ConfirmDialog } from "../../src/common/ConfirmDialog";
import { DialogFrame } from "../../src/common/DialogFrame";
import { ErrorBoundary } from "../../src/common/ErrorBoundary";
import { Marquee } from "../../src/common/Marquee";
import { NumberField } from "../../src/common/NumberField";
import { Toast } from "../../src/common/Toast";
import { useEscapeToClose } from "../../src/common/useEscapeToClose";
import { registerDocumentHandlers } from "../../src/frame/pageHandlers";
import { useUiStore } from "../../src/stores/uiStore";

export interface Harness {
  log: string[];
  ask(danger: boolean): void;
  toast(text: string): void;
  setDialog(open: boolean): void;
  setMarquee(text: string): void;
  breakRegion(): void;
  numbers: number[];
}

const log: string[] = [];
const numbers: number[] = [];
let setDialogOpen: (open: boolean) => void = () => {};
let setMarqueeText: (text: string) => void = () => {};
let setRegionBroken: (broken: boolean) => void = () => {};

function Region() {
  const [broken, setBroken] = useState(false);
  setRegionBroken = setBroken;
  if (broken) throw new Error("essai");
  return <div className="region-ok">Région</div>;
}

function Dialog({ close }: { close: () => void }) {
  useEscapeToClose(true, close);
  const [value, setValue] = useState(5);
  const [text, setText] = useState("Court");
  setMarqueeText = setText;
  return (
    <DialogFrame title="Essai" sub="Sous-titre" close={close}>
      <div className="dialog__body">
        <NumberField
          id="num"
          value={value}
          min={1}
          max={512}
          onChange={(n) => {
            numbers.push(n);
            setValue(n);
          }}
        />
        <div style={{ width: 120 }}>
          <Marquee className="label-x" title="titre">
            {text}
          </Marquee>
        </div>
      </div>
    </DialogFrame>
  );
}

function Page() {
  const [open, setOpen] = useState(false);
  setDialogOpen = (next) => {
    setOpen(next);
    useUiStore.getState().setArtnetOpen(next);
  };
  return (
    <>
      {open ? (
        <Dialog
          close={() => {
            log.push("close");
            setDialogOpen(false);
          }}
        />
      ) : null}
      <ErrorBoundary className="side">
        <Region />
      </ErrorBoundary>
      <button type="button" onClick={() => log.push("still here")}>
        Encore là
      </button>
      <ConfirmDialog />
      <Toast />
    </>
  );
}

const harness: Harness = {
  log,
  numbers,
  ask: (danger) =>
    useUiStore.getState().ask({ text: "Tout effacer ?", ok: "Effacer", danger, action: () => log.push("action") }),
  toast: (text) => useUiStore.getState().showToast(text),
  setDialog: (open) => setDialogOpen(open),
  setMarquee: (text) => setMarqueeText(text),
  breakRegion: () => setRegionBroken(true),
};
(window as unknown as { harness: Harness }).harness = harness;

registerDocumentHandlers();
createRoot(document.getElementById("root")!).render(<Page />);
