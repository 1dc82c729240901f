// The live page: one card per filled executor, redrawn from the show and from every status report.
import { useMemo } from "react";
import { statusRow } from "../scenes/ExecutorStrip";
import { showStore } from "../show/showStore";
import { useUiStore } from "../stores/uiStore";
import { liveCards } from "./live";
import { LiveCard } from "./LiveCard";
import "./live.css";

const kEmptyText =
  "Aucun exécuteur rempli. En mode Programmation, enregistre des scènes et glisse-les sur les exécuteurs : elles apparaîtront ici en cartes cliquables.";

export function LivePage() {
  const scenes = showStore((s) => s.show.scenes);
  const executors = showStore((s) => s.show.executors);
  const rows = useUiStore((s) => s.status?.executors);
  const faders = useUiStore((s) => s.executors);
  // Rebuilt only when scenes or executors change, so each card keeps its scene list between polls.
  const cards = useMemo(() => liveCards({ ...showStore.getState().show, scenes, executors }), [scenes, executors]);
  return (
    <section className="livepage" aria-label="Exécuteurs du mode Live">
      {cards.length === 0 ? (
        <div className="note livepage__empty">
          {kEmptyText}
        </div>
      ) : (
        cards.map((c) => (
          <LiveCard key={c.id} id={c.id} record={c.record} scenes={c.scenes} row={statusRow(rows, c.id)} level={faders[c.id - 1]?.level ?? 0} />
        ))
      )}
    </section>
  );
}
