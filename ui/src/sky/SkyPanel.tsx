// The sky view with its empty-show notice.
import { fixturesOf } from "../show/fixtures";
import { showStore } from "../show/showStore";
import { useUiStore } from "../stores/uiStore";
import { SkyView, type Clock } from "./SkyView";

export function SkyPanel({ output, clock }: { output: Record<string, number> | null; clock?: Clock }) {
  const empty = showStore((s) => fixturesOf(s.show).length === 0);
  return (
    <div className="skywrap">
      <SkyView output={output} {...(clock ? { clock } : {})} />
      {empty ? (
        <div className="skyempty">
          <div className="skyempty__title">Aucun appareil pour l'instant</div>
          <div className="note">Les appareils ajoutés apparaissent ici, vus du dessus.</div>
          <button type="button" className="btn btn--gold" onClick={() => useUiStore.getState().open("add")}>
            Ajouter des appareils…
          </button>
        </div>
      ) : null}
    </div>
  );
}
