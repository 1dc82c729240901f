// The side panel of programming mode: its tabs and the panel of the chosen one.
import { ProgrammerPanel } from "../programmer/ProgrammerPanel";
import { useUiStore } from "../stores/uiStore";

export function SidePanel() {
  const panelTab = useUiStore((s) => s.panelTab);
  const setPanelTab = useUiStore((s) => s.setPanelTab);
  const programmer = panelTab !== "scenes";
  return (
    <div className="sidepanel">
      <div className="sidepanel__tabs seg" role="tablist" aria-label="Panneau">
        <button
          type="button"
          role="tab"
          aria-selected={programmer}
          className={programmer ? "seg__opt seg__opt--on" : "seg__opt"}
          onClick={() => setPanelTab("programmer")}
        >
          Programmeur
        </button>
      </div>
      {programmer ? <ProgrammerPanel /> : null}
    </div>
  );
}
