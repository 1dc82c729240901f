// The sky view's part of the left view's head: quick selections and the fixture count.
import { expandFixtures, fixturesOf } from "../show/fixtures";
import { showStore } from "../show/showStore";
import { countText, evenFixtures, oddFixtures } from "./skyModel";

export function SkyHead() {
  const show = showStore((s) => s.show);
  const selected = showStore((s) => s.selected);
  const n = fixturesOf(show).length;
  if (n === 0) return null;
  const select = (ids: number[]) => showStore.getState().select(ids, "set");
  const expanded = () => expandFixtures(showStore.getState().show);
  return (
    <div className="skyhead">
      <button type="button" className="btn btn--xs" onClick={() => select(expanded().map((f) => f.id))}>
        Tout
      </button>
      <button type="button" className="btn btn--xs" onClick={() => select(evenFixtures(expanded()))}>
        Pairs
      </button>
      <button type="button" className="btn btn--xs" onClick={() => select(oddFixtures(expanded()))}>
        Impairs
      </button>
      <button type="button" className="btn btn--xs" onClick={() => select([])}>
        Aucun
      </button>
      <span className="skyhead__count">{countText(n, selected.length)}</span>
    </div>
  );
}
