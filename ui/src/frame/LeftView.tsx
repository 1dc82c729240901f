// The left view of programming mode: its tabs and the view chosen (the sky and 3D views fill theirs).
import { LedView } from "../matrix/LedView";
import "../matrix/matrix.css";
import { useUiStore, type LeftView as LeftViewKey } from "../stores/uiStore";

const kTabs: readonly { key: LeftViewKey; label: string }[] = [
  { key: "sky", label: "Vue du ciel" },
  { key: "3d", label: "3D" },
  { key: "leds", label: "Matrice LED" },
];

export function LeftView({ big }: { big: boolean }) {
  const leftView = useUiStore((s) => s.leftView);
  const setLeftView = useUiStore((s) => s.setLeftView);
  return (
    <section className={big ? "plan plan--big" : "plan"}>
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
      <div className="plan__body">{leftView === "leds" ? <LedView /> : null}</div>
    </section>
  );
}
