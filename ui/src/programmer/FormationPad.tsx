// The formation pad: the chosen heads' spots on the floor, dragged together so each keeps its place
// around the formation's middle, and "Écart" to close or open the formation.
import { useMemo, useRef, useState, type PointerEvent } from "react";
import { aimModel, type AimModel } from "../aim/aim";
import { calibrationOf } from "../aim/compileAim";
import { useOutputPoll } from "../frame/polling";
import { itemDepth, itemWidth, planOf } from "../plan/geometry";
import { pointsOf } from "../plan/points";
import { fixtureColour } from "../show/colour";
import { programmerValue } from "../show/fixtures";
import { isTubeId } from "../show/ids";
import { isFiniteNumber, num } from "../show/safe";
import { showStore } from "../show/showStore";
import type { ExpandedFixture } from "../show/types";
import { anchorOf, floorPoint, formationValues, roomFit, type Anchor, type Spot } from "./formation";

const kPad = 180;

export function FormationPad({ fixtures }: { fixtures: readonly ExpandedFixture[] }) {
  const show = showStore((s) => s.show);
  const values = showStore((s) => s.values);
  const live = useOutputPoll(true);
  const [spread, setSpread] = useState(100);
  const anchor = useRef<Anchor | null>(null);

  const plan = planOf(show);
  // Models change with the show only, not with every move of a drag.
  const idsKey = fixtures.map((f) => f.id).join(",");
  const heads = useMemo(() => {
    const out: { id: number; fixture: ExpandedFixture; model: AimModel }[] = [];
    const room = planOf(show);
    for (const f of fixtures) {
      if (isTubeId(f.id)) continue;
      const model = aimModel(f, calibrationOf(show, f.id), room);
      if (model) out.push({ id: f.id, fixture: f, model });
    }
    return out;
    // The fixture list is rebuilt on every render; its ids and the show say when it changed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [show, idsKey]);
  const valueOf = (f: ExpandedFixture, attr: string) => {
    const v = live?.[`${f.id}.${attr}`];
    return isFiniteNumber(v) ? v : programmerValue(values, f, attr);
  };
  const spots: Spot[] = heads.map((h) => floorPoint(h.model, valueOf(h.fixture, "pan"), valueOf(h.fixture, "tilt")));
  const middle = anchorOf(spots).middle;
  const fit = roomFit(kPad, kPad, plan.w, plan.d);
  const px = (p: Spot) => ({ x: fit.ox + p.x * fit.scale, y: fit.oy + p.y * fit.scale });

  const send = (a: Anchor, at: Spot, k: number) => {
    anchor.current = { middle: at, offsets: a.offsets };
    showStore.getState().setValues(formationValues(heads, a.offsets, at, k));
  };
  // The pad's box is read once per drag: reading it on every move would force a layout each time.
  const padBox = useRef<DOMRect | null>(null);
  const pointerSpot = (event: PointerEvent<HTMLDivElement>): Spot | undefined => {
    const box = padBox.current;
    if (!box || box.width <= 0 || box.height <= 0) return undefined;
    const x = ((event.clientX - box.left) / box.width) * kPad;
    const y = ((event.clientY - box.top) / box.height) * kPad;
    return { x: (x - fit.ox) / fit.scale, y: (y - fit.oy) / fit.scale };
  };

  if (heads.length === 0) {
    return (
      <div className="fpad">
        <div className="fpad__area">
          <span className="fpad__empty">Choisis des lyres</span>
        </div>
      </div>
    );
  }

  const first = pointsOf(show)[0]!;
  const centre = px({ x: num(first.x, 0.5) * plan.w, y: num(first.y, 0.72) * plan.d });
  const m = px(middle);
  const room = px({ x: 0, y: 0 });
  const items = plan.items.filter((i) => (i.kind === "floor" || i.kind === "stage") && !num(i.rot, 0));

  return (
    <div className="fpad">
      <div
        className="fpad__area"
        role="application"
        aria-label="Formation"
        onPointerDown={(event) => {
          if (event.button !== 0) return;
          padBox.current = event.currentTarget.getBoundingClientRect();
          const at = pointerSpot(event);
          if (!at) return;
          event.currentTarget.setPointerCapture(event.pointerId);
          setSpread(100);
          send(anchorOf(spots), at, 100);
        }}
        onPointerMove={(event) => {
          if (!event.currentTarget.hasPointerCapture(event.pointerId) || !anchor.current) return;
          const at = pointerSpot(event);
          if (at) send(anchor.current, at, spread);
        }}
      >
        <svg width="100%" height="100%" viewBox={`0 0 ${kPad} ${kPad}`}>
          <rect x={room.x} y={room.y} width={plan.w * fit.scale} height={plan.d * fit.scale} fill="none" stroke="#ffffff33" />
          {items.map((i) => (
            <rect
              key={i.id}
              x={fit.ox + (num(i.x, 0) - itemWidth(i) / 2) * fit.scale}
              y={fit.oy + (num(i.y, 0) - itemDepth(i) / 2) * fit.scale}
              width={itemWidth(i) * fit.scale}
              height={itemDepth(i) * fit.scale}
              fill={i.kind === "floor" ? "#ffffff0d" : "#ffffff1a"}
              stroke="#ffffff26"
            />
          ))}
          <circle cx={centre.x} cy={centre.y} r={5} fill="none" stroke="#ffce61" strokeWidth={1.5}>
            <title>Point central calibré</title>
          </circle>
          {heads.map((h, i) => {
            const p = px(spots[i]!);
            return (
              <circle key={h.id} cx={p.x} cy={p.y} r={4} fill={fixtureColour(h.fixture, values).css} stroke="#000a">
                <title>{typeof h.fixture.name === "string" ? h.fixture.name : `#${h.id}`}</title>
              </circle>
            );
          })}
          <g>
            <title>Milieu de la formation</title>
            <line x1={m.x - 5} y1={m.y} x2={m.x + 5} y2={m.y} stroke="#fff" />
            <line x1={m.x} y1={m.y - 5} x2={m.x} y2={m.y + 5} stroke="#fff" />
          </g>
        </svg>
      </div>
      <label className="fpad__spread" title="Resserre (0 %) ou ouvre la formation autour de son milieu, en gardant ses proportions">
        Écart
        <input
          type="range"
          min={0}
          max={200}
          value={spread}
          aria-label="Écart"
          onChange={(event) => {
            const k = Number(event.target.value);
            setSpread(k);
            const a = anchor.current ?? anchorOf(spots);
            send(a, a.middle, k);
          }}
        />
        {spread} %
      </label>
    </div>
  );
}
