// The masters encoders and the big GO block: target, GO, back, stop, pause, tempo, blackout, grand master.
import { useEffect, useState } from "react";
import { cmdKeyText } from "../common/cmdKey";
import { Encoder } from "../common/Encoder";
import { masterControls } from "../programmer/masters";
import { showStore } from "../show/showStore";
import { useUiStore } from "../stores/uiStore";
import { LevelFader } from "./LevelFader";
import { cuesOf, executorOf, plural, sceneName } from "./scenes";

export function MastersPanel() {
  const masters = useUiStore((s) => s.masters);
  const setMasters = useUiStore((s) => s.setMasters);
  return (
    <section className="masters" aria-label="Réglages généraux">
      <div className="masters__head">
        <span className="label">MASTERS</span>
        <button
          type="button"
          className="btn btn--xs"
          title="Vitesse ×1, taille 100 %, déphasage 0°, fondu 0 s"
          onClick={() => setMasters({ speed: 1, size: 1, phase: 0, fade: 0 })}
        >
          Remettre
        </button>
      </div>
      <div className="masters__encoders">
        {masterControls.map((c) => (
          <Encoder
            key={c.key}
            label={c.label}
            value={c.position(masters)}
            text={c.text(masters)}
            steps={c.key === "fade" ? 101 : undefined}
            onChange={(p) => setMasters({ [c.key]: c.value(p) })}
          />
        ))}
      </div>
    </section>
  );
}

function BeatDot({ bpm }: { bpm: number }) {
  const [on, setOn] = useState(false);
  useEffect(() => {
    const period = 60000 / Math.max(1, bpm);
    const lit = Math.min(120, period / 3);
    let off: number | undefined;
    const beat = () => {
      setOn(true);
      off = window.setTimeout(() => setOn(false), lit);
    };
    beat();
    const timer = window.setInterval(beat, period);
    return () => {
      window.clearInterval(timer);
      if (off !== undefined) window.clearTimeout(off);
    };
  }, [bpm]);
  return <span className={on ? "biggo__dot biggo__dot--on" : "biggo__dot"} aria-hidden="true" />;
}

export function BigGoPanel() {
  const show = showStore((s) => s.show);
  const execSel = useUiStore((s) => s.execSel);
  const report = useUiStore((s) => s.status);
  const frozen = useUiStore((s) => s.frozen);
  const blackout = useUiStore((s) => s.blackout);
  const bpm = useUiStore((s) => s.bpm);
  const master = useUiStore((s) => s.master);
  const live = useUiStore((s) => s.mode === "live");
  const ui = useUiStore.getState;
  const key = cmdKeyText();

  const rows = execSel.map((id) => {
    const cues = cuesOf(executorOf(show, id));
    const st = report?.executors.find((e) => e.id === id);
    const inCue = cues.length > 0 ? cues[Math.max(0, Math.min(st?.next ?? 0, cues.length - 1))] : undefined;
    const running = st?.active === true || (st?.current !== null && st?.current !== undefined);
    return { id, n: cues.length, name: inCue !== undefined ? sceneName(show, inCue) : "vide", running };
  });
  const withCues = rows.filter((r) => r.n > 0);
  let target: string;
  if (rows.length === 0) target = `aucun exécuteur choisi (${key} + clic)`;
  else if (rows.length === 1) target = rows[0]!.n > 0 ? `EXÉ ${rows[0]!.id} · en cue : ${rows[0]!.name}` : `EXÉ ${rows[0]!.id} · vide`;
  else target = `EXÉ ${rows.map((r) => r.id).join(" + ")} · ${withCues.length} cue${plural(withCues.length)}`;
  const tip = rows.map((r) => `EXÉ ${r.id} : ${r.name}`).join("\n");
  const running = rows.filter((r) => r.running);

  return (
    <section className="biggo" aria-label="Grand GO">
      <div className="biggo__main">
        <div className="biggo__target" title={tip}>
          {target}
        </div>
        <button
          type="button"
          className="btn btn--gold biggo__go"
          data-sc="master:go"
          onClick={() => {
            if (withCues.length > 0) ui().execGo();
            else ui().showToast(rows.length > 0 ? "Les exécuteurs choisis sont vides." : `Choisis un ou plusieurs exécuteurs avec ${key} + clic.`);
          }}
        >
          GO
        </button>
        <div className="biggo__row">
          <button type="button" className="btn btn--sm" data-sc="master:back" disabled={withCues.length === 0} onClick={() => ui().execBack()}>
            ◀ Retour
          </button>
          <button
            type="button"
            className="btn btn--sm"
            data-sc="master:release"
            title="Couper les exécuteurs choisis"
            disabled={running.length === 0}
            onClick={() => running.forEach((r) => ui().execRelease(r.id))}
          >
            ■ Couper
          </button>
          <button
            type="button"
            className={frozen ? "btn btn--sm btn--goldline" : "btn btn--sm"}
            data-sc="master:pause"
            title="Fige les effets et les fondus"
            aria-pressed={frozen}
            onClick={() => ui().toggleFrozen()}
          >
            {frozen ? "Reprendre" : "Pause"}
          </button>
        </div>
        <div className="biggo__tempo">
          <BeatDot bpm={bpm} />
          <span className="label">BPM</span>
          <span className="biggo__bpm num">{bpm.toFixed(1)}</span>
          <button type="button" className="btn btn--sm" data-sc="tap" title="Tape en rythme (au moins 2 fois)" onClick={() => ui().tap()}>
            TAP
          </button>
        </div>
        <button
          type="button"
          className={blackout ? "btn btn--dangerfill biggo__bo" : "btn btn--danger biggo__bo"}
          data-sc="blackout"
          aria-pressed={blackout}
          onClick={() => ui().toggleBlackout()}
        >
          {blackout ? "BLACKOUT ACTIF" : "BLACKOUT"}
        </button>
      </div>
      <div className="biggo__gm">
        <div className="label biggo__gmlabel">
          GRAND
          <br />
          MASTER
        </div>
        <LevelFader value={master} master height={live ? 70 : 120} label="Grand master" onChange={(v) => ui().setMaster(v)} />
        <div className="biggo__pct num">{Math.round(master * 100)} %</div>
      </div>
    </section>
  );
}
