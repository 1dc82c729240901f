// The "Matrice LED" left view: the tube picker and the live front view, where a click chooses tubes.
import { isTubeId, tubeFixtureId } from "../show/ids";
import { showStore } from "../show/showStore";
import { useUiStore } from "../stores/uiStore";
import { TubeCanvas } from "./TubeCanvas";
import { TubePicker } from "./TubePicker";
import "./matrix.css";

export function LedView() {
  const config = useUiStore((s) => s.tubes);
  const test = useUiStore((s) => s.status?.tubeTest ?? null);
  const selected = showStore((s) => s.selected);
  const openTubes = () => useUiStore.getState().setTubesOpen(true);
  const has = config !== null && config.tubes.length > 0;
  const chosen = selected.filter(isTubeId).map((id) => id - tubeFixtureId(0));
  const pick = (tube: number, modifier: boolean) => {
    const store = showStore.getState();
    if (tube < 0) {
      if (!modifier) store.select(store.selected.filter((id) => !isTubeId(id)));
      return;
    }
    store.select([tubeFixtureId(tube)], modifier ? "toggle" : "set");
  };
  return (
    <div className="ledview">
      <div className="ledview__bar">
        <TubePicker />
        <span className="grow" />
        <button type="button" className="btn btn--sm" onClick={openTubes}>
          Configurer les tubes
        </button>
      </div>
      {has ? (
        <TubeCanvas
          config={config}
          numbers={false}
          highlight={test?.type === "identify" ? test.tube : null}
          selected={chosen}
          onPick={pick}
          className="tubecanvas ledview__canvas"
        />
      ) : (
        <div className="ledview__empty">
          <div className="ledview__title">Aucun tube</div>
          <p className="note">Ajoute tes tubes avec « Configurer les tubes ».</p>
        </div>
      )}
    </div>
  );
}
