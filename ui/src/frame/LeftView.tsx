// The left view: its tabs and the view chosen; it polls the output for the page's whole life.
import { type ReactNode } from "react";
import { ErrorBoundary } from "../common/ErrorBoundary";
import { useOutputPoll } from "./polling";
import { LedView } from "../matrix/LedView";
import "../matrix/matrix.css";
import { SkyHead } from "../sky/SkyHead";
import { SkyPanel } from "../sky/SkyPanel";
import { useUiStore, type LeftView as LeftViewKey } from "../stores/uiStore";
import { StageView3D } from "../view3d/StageView3D";

const kTabs: readonly { key: LeftViewKey; label: string }[] = [
  { key: "sky", label: "Vue du ciel" },
  { key: "3d", label: "3D" },
  { key: "leds", label: "Matrice LED" },
];

function viewBody(view: LeftViewKey, output: Record<string, number> | null): ReactNode {
  switch (view) {
    case "leds":
      return <LedView />;
    case "3d":
      return <StageView3D />;
    default:
      return <SkyPanel output={output} />;
  }
}

export function LeftView({ big }: { big: boolean }) {
  const leftView = useUiStore((s) => s.leftView);
  const setLeftView = useUiStore((s) => s.setLeftView);
  const output = useOutputPoll(true);
  return (
    <section className={big ? "plan plan--big" : "plan"}>
      <div className="plan__head">
        <div className="plan__tabs seg" role="tablist" aria-label="Vue de gauche">
          {kTabs.map((tab) => (
            <button
              key={tab.key}
              type="button"
              role="tab"
              aria-selected={leftView === tab.key}
              className={leftView === tab.key ? "seg__opt seg__opt--on" : "seg__opt"}
              onClick={() => setLeftView(tab.key)}
            >
              {tab.label}
            </button>
          ))}
        </div>
        {leftView === "sky" ? <SkyHead /> : null}
      </div>
      <div className="plan__body">
        <ErrorBoundary key={leftView} className="plan__failed">
          {viewBody(leftView, output)}
        </ErrorBoundary>
      </div>
    </section>
  );
}
