// The "Programmeur" tab: the chosen fixtures, their feature tabs and controls, encoders and values.
import { useState } from "react";
import { Encoder } from "../common/Encoder";
import { MatrixPanel } from "../matrix/MatrixPanel";
import { findProfile } from "../profiles/registry";
import type { FixtureProfile } from "../profiles/types";
import { expandFixtures } from "../show/fixtures";
import { isTubeId } from "../show/ids";
import { showStore } from "../show/showStore";
import type { ExpandedFixture } from "../show/types";
import { useUiStore } from "../stores/uiStore";
import { EffectsPanel } from "./EffectsPanel";
import { FeaturePanel } from "./FeaturePanel";
import { FeatureTabs } from "./FeatureTabs";
import { HeadRow } from "./HeadRow";
import { masterControls } from "./masters";
import { PartsBar } from "./PartsBar";
import { encodersFor, tabList } from "./tabs";
import { ValuesTable } from "./ValuesTable";
import "./programmer.css";

const kHint =
  "Clique un appareil dans la vue du ciel ou un groupe en haut (Maj + clic pour en ajouter, ou glisse pour en entourer plusieurs).";

function EncoderRow({ tab, profile, first }: { tab: string; profile: FixtureProfile | undefined; first: ExpandedFixture | undefined }) {
  const values = showStore((s) => s.values);
  const masters = useUiStore((s) => s.masters);
  const cells = [];
  if (tab === "effects") {
    for (const m of masterControls) {
      cells.push(
        <Encoder
          key={m.key}
          label={m.label}
          value={m.position(masters)}
          text={m.text(masters)}
          onChange={(p) => useUiStore.getState().setMasters({ [m.key]: m.value(p) })}
        />,
      );
    }
  } else if (first) {
    encodersFor(profile, first, values, tab).forEach((spec, i) => {
      cells.push(
        <Encoder
          key={`${spec.label}-${i}`}
          label={spec.label}
          value={spec.value}
          text={spec.text}
          steps={spec.steps}
          onChange={(x) => showStore.getState().setValue(spec.attr, spec.toValue(x))}
        />,
      );
    });
  }
  while (cells.length < 4) cells.push(<Encoder key={`empty-${cells.length}`} label="" value={0} text="" />);
  return <div className="encoders">{cells}</div>;
}

export function ProgrammerPanel() {
  const show = showStore((s) => s.show);
  const selected = showStore((s) => s.selected);
  const tubeCount = useUiStore((s) => s.tubes?.tubes.length ?? 0);
  const open = useUiStore((s) => s.open);
  const [tab, setTab] = useState("color");
  // Half-colour mode per colour wheel, kept while the operator moves between tabs.
  const [halfModes, setHalfModes] = useState<Record<string, boolean>>({});

  const expanded = expandFixtures(show);
  if (expanded.length === 0 && tubeCount === 0) {
    return (
      <div className="programmer programmer--empty">
        <p className="note">Ajoute d'abord des appareils pour les régler ici.</p>
        <button type="button" className="btn btn--gold" onClick={() => open("add")}>
          Ajouter des appareils…
        </button>
      </div>
    );
  }

  const chosen = new Set(selected);
  const fixtures = expanded.filter((f) => chosen.has(f.id));
  const tubes = selected.filter(isTubeId).length;
  const first = fixtures[0];
  const profile = first ? findProfile(first.profile) : undefined;
  const tabs = tabList(profile, first !== undefined, tubeCount > 0);
  const shown = tabs.includes(tab) ? tab : tabs[0];

  let body;
  if (shown === undefined) body = <p className="note">{kHint}</p>;
  else if (shown === "matrix") body = <MatrixPanel />;
  else if (!first || !profile) body = <p className="note">{kHint}</p>;
  else if (shown === "effects") body = <EffectsPanel fixtures={fixtures} all={expanded} />;
  else {
    body = (
      <FeaturePanel
        profile={profile}
        first={first}
        fixtures={fixtures}
        tab={shown}
        halfModes={halfModes}
        setHalfMode={(attr, on) => setHalfModes((modes) => ({ ...modes, [attr]: on }))}
      />
    );
  }

  return (
    <div className="programmer">
      <HeadRow fixtures={fixtures} tubes={tubes} onTubes={() => setTab("matrix")} />
      <PartsBar expanded={expanded} />
      {tabs.length > 0 ? (
        <FeatureTabs tabs={tabs} shown={shown} profile={profile} first={first} fixtures={fixtures} onTab={setTab} />
      ) : null}
      <div className="programmer__body">{body}</div>
      {shown !== undefined && shown !== "lamp" && shown !== "matrix" && first ? (
        <EncoderRow tab={shown} profile={profile} first={first} />
      ) : null}
      <ValuesTable profile={profile} fixtures={fixtures} />
    </div>
  );
}
