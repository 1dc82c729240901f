// The side panel of programming mode: its tabs and the panel of the chosen one.
import { ProgrammerPanel } from "../programmer/ProgrammerPanel";
import { ScenesPanel } from "../scenes/ScenesPanel";
import { scenesOf } from "../scenes/scenes";
import { showStore } from "../show/showStore";
import { useUiStore } from "../stores/uiStore";

export function SidePanel() {
  const panelTab = useUiStore((s) => s.panelTab);
  const setPanelTab = useUiStore((s) => s.setPanelTab);
  const programmer = panelTab !== "scenes";
  const sceneCount = showStore((s) => scenesOf(s.show).length);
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
        <button
          type="button"
          role="tab"
          aria-selected={!programmer}
          className={!programmer ? "seg__opt seg__opt--on" : "seg__opt"}
          onClick={() => setPanelTab("scenes")}
        >
          {sceneCount > 0 ? `Scènes (${sceneCount})` : "Scènes"}
        </button>
      </div>
      {programmer ? <ProgrammerPanel /> : <ScenesPanel />}
    </div>
  );
}
