// Chips that choose a whole group of tubes at once.
import { isTubeId, tubeFixtureId } from "../show/ids";
import { showStore } from "../show/showStore";
import { useUiStore } from "../stores/uiStore";
import { tubeGroups } from "./vocabulary";

export function TubePicker() {
  const tubes = useUiStore((s) => s.tubes?.tubes);
  const selected = showStore((s) => s.selected);
  if (!tubes || tubes.length === 0) return null;
  const chosen = selected.filter(isTubeId).sort((a, b) => a - b);
  const same = (ids: number[]) => ids.length === chosen.length && ids.every((id, i) => id === chosen[i]);
  return (
    <div className="tubepicker" role="group" aria-label="Choisir des tubes">
      {tubeGroups(tubes).map((group) => {
        const ids = group.tubes.map(tubeFixtureId).sort((a, b) => a - b);
        const on = ids.length > 0 && same(ids);
        return (
          <button
            key={group.name}
            type="button"
            className={on ? "chip chip--on" : "chip"}
            aria-pressed={on}
            disabled={ids.length === 0}
            onClick={() => showStore.getState().select(ids)}
          >
            {group.name}
          </button>
        );
      })}
      <button
        type="button"
        className="chip"
        disabled={chosen.length === 0}
        onClick={() => showStore.getState().select(selected.filter((id) => !isTubeId(id)))}
      >
        Aucun
      </button>
    </div>
  );
}
