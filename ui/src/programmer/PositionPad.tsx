// The position pad: the same pan and tilt for every chosen head, dragged on a square.
import type { PointerEvent } from "react";
import { findProfile } from "../profiles/registry";
import { kDefaultPanDeg, kDefaultTiltDeg } from "../profiles/types";
import { fixtureHasAttr, programmerValue } from "../show/fixtures";
import { clamp01, isFiniteNumber } from "../show/safe";
import { showStore } from "../show/showStore";
import type { ExpandedFixture } from "../show/types";
import { useUiStore } from "../stores/uiStore";
import { FormationPad } from "./FormationPad";

function degrees(range: unknown, fallback: number): number {
  return isFiniteNumber(range) && range > 0 ? range : fallback;
}

export function PanTiltPad({ first, fixtures }: { first: ExpandedFixture; fixtures: readonly ExpandedFixture[] }) {
  const values = showStore((s) => s.values);
  const pan = clamp01(programmerValue(values, first, "pan") / 65535);
  const tilt = clamp01(programmerValue(values, first, "tilt") / 65535);
  const profile = findProfile(first.profile);
  const panDeg = Math.round(pan * degrees(profile?.panDeg, kDefaultPanDeg));
  const tiltDeg = Math.round(tilt * degrees(profile?.tiltDeg, kDefaultTiltDeg));

  const place = (event: PointerEvent<HTMLDivElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) return;
    const x = clamp01((event.clientX - box.left) / box.width);
    const y = clamp01((event.clientY - box.top) / box.height);
    const entries: Record<string, Record<string, number>> = {};
    for (const f of fixtures) {
      if (fixtureHasAttr(f, "pan") && fixtureHasAttr(f, "tilt")) entries[String(f.id)] = { pan: x * 65535, tilt: (1 - y) * 65535 };
    }
    showStore.getState().setValues(entries);
  };
  return (
    <div
      className="ptpad"
      role="slider"
      aria-label="Pan / tilt"
      aria-valuetext={`pan ${panDeg}°, tilt ${tiltDeg}°`}
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.currentTarget.setPointerCapture(event.pointerId);
        place(event);
      }}
      onPointerMove={(event) => {
        if (event.currentTarget.hasPointerCapture(event.pointerId)) place(event);
      }}
    >
      <span className="ptpad__h" />
      <span className="ptpad__v" />
      <span className="ptpad__dot" style={{ left: `${pan * 100}%`, top: `${(1 - tilt) * 100}%` }} />
      <span className="ptpad__pan">PAN</span>
      <span className="ptpad__tilt">TILT</span>
    </div>
  );
}

export function PositionPad({ first, fixtures }: { first: ExpandedFixture; fixtures: readonly ExpandedFixture[] }) {
  const posMode = useUiStore((s) => s.posMode);
  const setPosMode = useUiStore((s) => s.setPosMode);
  const option = (mode: string, text: string, title: string) => (
    <button
      type="button"
      className={posMode === mode ? "seg__opt seg__opt--on" : "seg__opt"}
      aria-pressed={posMode === mode}
      title={title}
      onClick={() => setPosMode(mode)}
    >
      {text}
    </button>
  );
  return (
    <div className="posPad">
      <div className="seg" title="Mode du pavé de position">
        {option("same", "Identiques", "Toutes les lyres choisies reçoivent le même pan / tilt")}
        {option(
          "formation",
          "Formation",
          "On déplace les faisceaux au sol : chaque lyre garde sa place par rapport au centre calibré",
        )}
      </div>
      {posMode === "formation" ? <FormationPad fixtures={fixtures} /> : <PanTiltPad first={first} fixtures={fixtures} />}
    </div>
  );
}
