// "Parties": choosing whole multi-part fixtures, groups of their parts, or single parts.
import { showStore } from "../show/showStore";
import type { ExpandedFixture } from "../show/types";
import { partChips } from "./parts";

export function PartsBar({ expanded }: { expanded: readonly ExpandedFixture[] }) {
  const show = showStore((s) => s.show);
  const selected = showStore((s) => s.selected);
  const chips = partChips(show, expanded, selected);
  if (chips.length === 0) return null;
  return (
    <div className="partsbar" role="group" aria-label="Parties">
      <span className="label">Parties</span>
      {chips.map((c) => (
        <button
          key={c.label}
          type="button"
          className={c.on ? "chip chip--on" : "chip"}
          title={c.title}
          aria-pressed={c.on}
          onClick={() => showStore.getState().select(c.ids)}
        >
          {c.label}
        </button>
      ))}
    </div>
  );
}
