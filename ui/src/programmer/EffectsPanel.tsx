// The sixteen effect tiles and the running effects with their size and cycle.
import { effectName, effectTable } from "../show/effects";
import { showStore } from "../show/showStore";
import type { ExpandedFixture } from "../show/types";
import { useUiStore } from "../stores/uiStore";
import { fixtureLabel } from "./palettes";

const kCycles: ReadonlyArray<[number, string]> = [
  [0.5, "½"],
  [1, "1"],
  [2, "2"],
  [4, "4"],
  [8, "8"],
  [16, "16"],
];

export function EffectsPanel({ fixtures, all }: { fixtures: readonly ExpandedFixture[]; all: readonly ExpandedFixture[] }) {
  const effects = showStore((s) => s.effects);
  const toggleEffect = showStore((s) => s.toggleEffect);
  const updateEffect = showStore((s) => s.updateEffect);
  const removeEffect = showStore((s) => s.removeEffect);
  const showToast = useUiStore((s) => s.showToast);
  const names = new Map(all.map((f) => [f.id, fixtureLabel(f)]));
  const nameOf = (id: number) => names.get(id) ?? `#${id}`;
  return (
    <div className="effects">
      <div className="effects__grid">
        {effectTable.map((e) => {
          const on =
            fixtures.length > 0 && effects.some((x) => x.kind === e.kind && fixtures.every((f) => x.fixtures.includes(f.id)));
          return (
            <button
              key={e.kind}
              type="button"
              className={on ? "etile etile--on" : "etile"}
              aria-pressed={on}
              onClick={() => {
                if (toggleEffect(e.kind) === "none") showToast("Sélectionne d'abord des appareils.");
              }}
            >
              <span className={`etile__icon etile__icon--${e.kind}`} />
              {e.name}
            </button>
          );
        })}
      </div>
      {effects.length === 0 ? (
        <div className="note">
          Un clic lance l'effet sur la sélection, un 2e clic l'arrête. Les molettes en dessous règlent la vitesse, la taille et le
          déphasage de tous les effets.
        </div>
      ) : (
        <div className="effects__rows">
          {effects.map((e, i) => {
            const name = effectName(e.kind);
            const ids = Array.isArray(e.fixtures) ? e.fixtures : [];
            return (
              <div key={`${e.kind}-${i}`} className="erow">
                <span className="erow__name">{name}</span>
                <span className="erow__who" title={ids.map(nameOf).join(", ")}>
                  {ids.length === 1 ? nameOf(ids[0]!) : `${ids.length} appareils`}
                </span>
                <label className="erow__size">
                  Taille
                  <input
                    type="range"
                    min={0}
                    max={100}
                    value={Math.round((Number.isFinite(e.size) ? e.size : 0) * 100)}
                    aria-label={`Taille ${name}`}
                    onChange={(event) => updateEffect(i, { size: Number(event.target.value) / 100 })}
                  />
                </label>
                <span className="erow__cycle">
                  Cycle
                  {kCycles.map(([beats, label]) => (
                    <button
                      key={label}
                      type="button"
                      className={e.beats === beats ? "chip chip--on" : "chip"}
                      title={`${label} temps par cycle`}
                      onClick={() => updateEffect(i, { beats })}
                    >
                      {label}
                    </button>
                  ))}
                </span>
                <button type="button" className="btn btn--xs" aria-label={`Arrêter ${name}`} onClick={() => removeEffect(i)}>
                  ✕
                </button>
              </div>
            );
          })}
        </div>
      )}
    </div>
  );
}
