// One filled executor on the live page: its head, level bar and one button per scene, laid out by its kind.
import { memo, useMemo, useState } from "react";
import { Marquee } from "../common/Marquee";
import type { ExecutorStatus } from "../core/types";
import { statusRow } from "../scenes/ExecutorStrip";
import { sceneColours } from "../scenes/scenes";
import { showStore } from "../show/showStore";
import type { ExecutorRecord, SceneRecord } from "../show/types";
import { useUiStore } from "../stores/uiStore";
import { cardKind, liveCardTitle, liveKindLabel, moveGlyph, shortenedNames, swatchBackground, type LiveKind } from "./live";
import { LiveCardMenu } from "./LiveCardMenu";

const ui = () => useUiStore.getState();

export interface LiveCardProps {
  id: number;
  record: ExecutorRecord;
  scenes: SceneRecord[];
  row: ExecutorStatus | undefined;
  level: number;
}

// The card follows its own status row only: a poll that leaves it alike draws nothing.
function sameCard(a: LiveCardProps, b: LiveCardProps): boolean {
  if (a.id !== b.id || a.record !== b.record || a.scenes !== b.scenes || a.level !== b.level) return false;
  const x = a.row;
  const y = b.row;
  if (x === y) return true;
  if (!x || !y) return false;
  // The output level changes with every poll while playing: LevelBar follows it on its own.
  return x.active === y.active && x.current === y.current && x.next === y.next;
}

function barWidth(row: ExecutorStatus | undefined, level: number): number {
  const out = row?.active === true ? (Number.isFinite(row.out) ? row.out : level) : 0;
  return Math.round(Math.min(1, Math.max(0, out)) * 1000) / 10;
}

function LevelBar({ id }: { id: number }) {
  const width = useUiStore((s) => barWidth(statusRow(s.status?.executors, id), s.executors[id - 1]?.level ?? 0));
  return (
    <div className="lcard__level">
      <div className="lcard__levelbar" style={{ width: `${width}%` }} />
    </div>
  );
}

interface SceneButtonProps {
  id: number;
  index: number;
  scene: SceneRecord;
  label: string;
  on: boolean;
  inCue: boolean;
  className: string;
  glyph?: string;
  background?: string;
  unknown?: boolean;
}

const SceneButton = memo(function SceneButton({ id, index, scene, label, on, inCue, className, glyph, background, unknown }: SceneButtonProps) {
  const classes = ["lcard__scene", className];
  if (on) classes.push("lcard__scene--on");
  if (inCue) classes.push("lcard__scene--cue");
  return (
    <button
      type="button"
      className={classes.join(" ")}
      data-sc={`cue:${id}:${index}`}
      aria-pressed={on}
      title={`${scene.name} : lancer`}
      style={background ? { background } : undefined}
      onClick={() => ui().execFire(id, index)}
    >
      {unknown ? <span className="lcard__unknown">?</span> : null}
      {glyph ? <span className="lcard__glyph">{glyph}</span> : null}
      <Marquee className="lcard__label">{label}</Marquee>
    </button>
  );
});

export const LiveCard = memo(function LiveCard({ id, record, scenes, row, level }: LiveCardProps) {
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const kind: LiveKind = cardKind(record, scenes);
  // Only colour cards read the patch (for their swatches); the others need not follow fixture edits.
  const fixtures = showStore((s) => (kind === "color" ? s.show.fixtures : null));
  const title = liveCardTitle(record, scenes, id);
  const labels = useMemo(() => shortenedNames(scenes.map((s) => (typeof s.name === "string" ? s.name : ""))), [scenes]);
  const swatches = useMemo(
    () => (fixtures ? scenes.map((s) => swatchBackground(sceneColours(s, showStore.getState().show).colours)) : []),
    [scenes, fixtures],
  );
  const playing = row?.active === true;
  const current = playing ? row.current : null;
  const next = !playing ? (row?.next ?? null) : null;

  const button = (scene: SceneRecord, index: number, className: string, extra: Partial<SceneButtonProps> = {}) => (
    <SceneButton
      key={index}
      id={id}
      index={index}
      scene={scene}
      label={labels[index] ?? ""}
      on={current === index}
      inCue={next === index}
      className={className}
      {...extra}
    />
  );

  let body;
  if (kind === "color") {
    body = (
      <div className="lcard__swatches">
        {scenes.map((s, i) => button(s, i, "lcard__swatch", { background: swatches[i], unknown: swatches[i] === undefined }))}
      </div>
    );
  } else if (kind === "dimmer") {
    const p = Math.round(level * 100);
    body = (
      <>
        <div className="lcard__dimmer">
          <input
            type="range"
            min={0}
            max={100}
            value={p}
            aria-label={`Intensité de l'exécuteur ${id}`}
            onChange={(event) => ui().setExecLevel(id, Number(event.target.value) / 100)}
          />
          <span className="lcard__pct num">{p} %</span>
        </div>
        {scenes.length > 1 ? <div className="lcard__small">{scenes.map((s, i) => button(s, i, "lcard__btn lcard__btn--sm"))}</div> : null}
      </>
    );
  } else {
    body = (
      <div className="lcard__list">
        {scenes.map((s, i) => button(s, i, "lcard__btn", kind === "move" ? { glyph: moveGlyph(s) } : {}))}
      </div>
    );
  }

  return (
    <div className={playing ? "lcard lcard--playing" : "lcard"} data-live={id} data-kind={kind}>
      <div
        className="lcard__head"
        title="Clic droit : changer l'affichage de cette carte"
        onContextMenu={(event) => {
          event.preventDefault();
          setMenu({ x: event.clientX, y: event.clientY });
        }}
      >
        <span className="lcard__num">EXÉ {id}</span>
        <Marquee className="lcard__title">{title}</Marquee>
        <span className="lcard__kind">{liveKindLabel(kind)}</span>
        <button
          type="button"
          className="btn btn--sm btn--stop lcard__stop"
          data-sc={`exec:${id}:stop`}
          title="Couper l'exécuteur"
          disabled={!playing && level <= 0}
          onClick={() => ui().execRelease(id)}
        >
          ■
        </button>
      </div>
      <LevelBar id={id} />
      {body}
      {menu ? <LiveCardMenu id={id} x={menu.x} y={menu.y} current={record.live} close={() => setMenu(null)} /> : null}
    </div>
  );
}, sameCard);
