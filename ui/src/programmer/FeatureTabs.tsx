// The feature tabs: icon, label, the cross that releases the tab, and the line of what is set.
import { lookSummary } from "../matrix/vocabulary";
import { aimPointList } from "../plan/points";
import type { FixtureProfile } from "../profiles/types";
import { fixtureColour } from "../show/colour";
import { effectName } from "../show/effects";
import { isTubeId } from "../show/ids";
import { clamp, isFiniteNumber, list } from "../show/safe";
import { showStore } from "../show/showStore";
import type { ExpandedFixture, MatrixLookDoc } from "../show/types";
import { tabAttributes, tabLabel, tabSummary } from "./tabs";

function lookColour(look: MatrixLookDoc, i: number): string {
  const c = list(list(look.colors)[i]);
  const byte = (v: unknown) => Math.round(clamp(isFiniteNumber(v) ? v : 0, 0, 255)).toString(16).padStart(2, "0");
  return `#${byte(c[0])}${byte(c[1])}${byte(c[2])}`;
}

function lookName(look: MatrixLookDoc): string {
  return typeof look.pattern === "string" && typeof look.motion === "string" ? lookSummary(look) : "";
}

interface Props {
  tabs: readonly string[];
  shown: string | undefined;
  profile: FixtureProfile | undefined;
  first: ExpandedFixture | undefined;
  fixtures: readonly ExpandedFixture[];
  onTab(tab: string): void;
}

export function FeatureTabs({ tabs, shown, profile, first, fixtures, onTab }: Props) {
  const show = showStore((s) => s.show);
  const values = showStore((s) => s.values);
  const effects = showStore((s) => s.effects);
  const look = showStore((s) => s.matrix);
  const store = showStore.getState;
  const ids = new Set(fixtures.map((f) => f.id));
  // One pass over the programmer: which attributes the chosen fixtures hold, and whether tubes hold any.
  const held = new Set<string>();
  let tubesSet = false;
  for (const key of Object.keys(values)) {
    const dot = key.indexOf(".");
    const id = Number(key.slice(0, dot));
    if (ids.has(id)) held.add(key.slice(dot + 1));
    else if (isTubeId(id)) tubesSet = true;
  }

  return (
    <div className="ftabs" role="tablist" aria-label="Fonctions">
      {tabs.map((tab) => {
        let set = false;
        let line = "non réglé";
        let icon: string | undefined;
        let cross: { title: string; run(): void } | undefined;
        if (tab === "effects") {
          set = effects.some((e) => e.fixtures.some((id) => ids.has(id)));
          const names = first ? effects.filter((e) => e.fixtures.includes(first.id)).map((e) => effectName(e.kind)) : [];
          line = names.length > 0 ? names.join(" · ") : "aucun";
        } else if (tab === "lamp") {
          line = "Allumer, éteindre, reset";
        } else if (tab === "matrix") {
          if (look) {
            const a = lookColour(look, 0);
            const b = list(look.colors).length > 1 ? lookColour(look, 1) : a;
            icon = `linear-gradient(90deg, ${a} 0 50%, ${b} 50% 100%)`;
            cross = { title: "Éteindre le motif de la matrice", run: () => store().setMatrix(null) };
            line = lookName(look) || "non réglé";
          } else if (tubesSet) {
            line = "tubes réglés";
          }
        } else if (first) {
          const attrs = tabAttributes(profile, tab);
          set = attrs.some((a) => held.has(a));
          if (set) {
            cross = { title: "Retirer du programmeur : ne sera pas enregistré dans la scène", run: () => store().releaseAttrs(attrs) };
            const aim = values[`${first.id}.aim`];
            if (tab === "position" && aim !== undefined) {
              const point = aimPointList(show).find((p) => p.id === Math.round(aim));
              line = `⌖ ${point ? point.name : aim}`;
            } else {
              line = tabSummary(profile, first, values, tab);
            }
          }
          if (tab === "color" && set) icon = fixtureColour(first, values).css;
        }
        const selectedTab = tab === shown;
        return (
          <div key={tab} className={`ftab${selectedTab ? " ftab--on" : ""}${set || cross ? " ftab--set" : ""}`}>
            <button type="button" role="tab" aria-selected={selectedTab} className="ftab__main" onClick={() => onTab(tab)}>
              <span className={`ftab__icon ftab__icon--${tab}`} style={icon ? { background: icon } : undefined} />
              <span className="ftab__label">{tabLabel(tab)}</span>
              <span className="ftab__line">{line}</span>
            </button>
            {cross ? (
              <button type="button" className="ftab__x" title={cross.title} aria-label={cross.title} onClick={cross.run}>
                ×
              </button>
            ) : null}
          </div>
        );
      })}
    </div>
  );
}
