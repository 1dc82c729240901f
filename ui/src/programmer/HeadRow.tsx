// The programmer's head: chosen fixtures as chips, the value count, clearing and recording.
import { pluralCount } from "../common/text";
import { fixtureColour } from "../show/colour";
import { showStore } from "../show/showStore";
import type { ExpandedFixture } from "../show/types";
import { useUiStore } from "../stores/uiStore";
import { fixtureLabel } from "./palettes";

const kChips = 8;

export function HeadRow({ fixtures, tubes, onTubes }: { fixtures: readonly ExpandedFixture[]; tubes: number; onTubes(): void }) {
  const values = showStore((s) => s.values);
  const hasEffects = showStore((s) => s.effects.length > 0);
  const hasLook = showStore((s) => s.matrix !== null);
  const open = useUiStore((s) => s.open);
  const showToast = useUiStore((s) => s.showToast);
  const count = Object.keys(values).length;
  const empty = count === 0 && !hasEffects && !hasLook;
  const store = showStore.getState;
  return (
    <div className="phead">
      <div className="phead__chips">
        {fixtures.length === 0 && tubes === 0 ? <span className="muted">Aucune sélection</span> : null}
        {fixtures.slice(0, kChips).map((f) => (
          <button
            key={f.id}
            type="button"
            className="selchip"
            title="Ne garder que celui-ci"
            onClick={() => store().select([f.id])}
          >
            <span className="selchip__dot" style={{ background: fixtureColour(f, values).css }} />
            {fixtureLabel(f)}
          </button>
        ))}
        {fixtures.length > kChips ? <span className="muted">+{fixtures.length - kChips}</span> : null}
        {tubes > 0 ? (
          <button type="button" className="selchip selchip--tubes" title="Tubes choisis : fonction Matrice" onClick={onTubes}>
            {pluralCount(tubes, "tube")}
          </button>
        ) : null}
      </div>
      <span className="phead__count">{pluralCount(count, "valeur")}</span>
      <button type="button" className="btn btn--sm" disabled={fixtures.length === 0} onClick={() => store().clearProgrammer(true)}>
        Effacer
      </button>
      <button type="button" className="btn btn--sm" disabled={empty} onClick={() => store().clearProgrammer()}>
        Tout effacer
      </button>
      <button
        type="button"
        className="btn btn--sm btn--gold"
        onClick={() => (empty ? showToast("Le programmeur est vide : règle d'abord des appareils.") : open("record"))}
      >
        Enregistrer…
      </button>
    </div>
  );
}
