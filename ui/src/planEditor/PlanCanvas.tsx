// The SVG editor: room, dimensions, the plan layer, handles, aim points, zones, fixtures and the band.
import { useRef, type DragEvent, type PointerEvent as ReactPointerEvent } from "react";
import { findItem, planOf, type Point } from "../plan/geometry";
import { resizeCursor, resizeHandles, type Handle } from "../plan/handles";
import { formatMetres } from "../plan/labels";
import { faceAngles, faceOf, hangOf, headHeight } from "../plan/mounting";
import { PlanLayer } from "../plan/PlanLayer";
import { pointsOf, zoneColour, zoneOf, zonesOf } from "../plan/points";
import { fixturesOf } from "../show/fixtures";
import { clamp, num } from "../show/safe";
import type { ItemKind, ShowDocument, TrussShape } from "../show/types";
import { kPlanDragType, parsePlanDrop } from "./library";
import type { EditorState, Modifiers, PressTarget } from "./pointer";

const U = 100;
const kMargin = 130;
const kGold = "#FFCE61";

export interface PlanCanvasProps {
  show: ShowDocument;
  state: EditorState;
  onPress(target: PressTarget, p: Point, button: number, mods: Modifiers): void;
  onMove(p: Point, mods: Modifiers): void;
  onRelease(): void;
  onDropItem(what: { kind: ItemKind; shape?: TrussShape }, p: Point): void;
}

function modsOf(e: { altKey: boolean; shiftKey: boolean; ctrlKey: boolean; metaKey: boolean }): Modifiers {
  return { alt: e.altKey, shift: e.shiftKey, ctrl: e.ctrlKey || e.metaKey };
}

/** What a press landed on, from the markers' data attributes. */
function targetOf(element: Element | null, selectedItem: number | null): PressTarget {
  const hit = element?.closest("[data-handle],[data-fixture],[data-point],[data-zone],[data-item]");
  if (!hit) return { kind: "background" };
  const data = (hit as SVGElement).dataset;
  if (data.handle && selectedItem !== null) return { kind: "handle", id: selectedItem, handle: data.handle as Handle };
  if (data.fixture) return { kind: "fixture", id: Number(data.fixture) };
  if (data.point) return { kind: "point", id: Number(data.point) };
  if (data.zone) return { kind: "zone", id: Number(data.zone) };
  if (data.item) return { kind: "item", id: Number(data.item) };
  return { kind: "background" };
}

function Dimensions({ W, H, w, d }: { W: number; H: number; w: number; d: number }) {
  return (
    <g className="pe-dim">
      <line x1={0} y1={-55} x2={W} y2={-55} />
      <line x1={0} y1={-70} x2={0} y2={-40} />
      <line x1={W} y1={-70} x2={W} y2={-40} />
      <text x={W / 2} y={-72} textAnchor="middle">
        {formatMetres(w)}
      </text>
      <line x1={-55} y1={0} x2={-55} y2={H} />
      <line x1={-70} y1={0} x2={-40} y2={0} />
      <line x1={-70} y1={H} x2={-40} y2={H} />
      <text x={-72} y={H / 2} textAnchor="middle" transform={`rotate(-90 ${-72} ${H / 2})`}>
        {formatMetres(d)}
      </text>
      <text x={W / 2} y={H + 80} textAnchor="middle" className="pe-dim__front">
        ↓ SALLE (DEVANT)
      </text>
    </g>
  );
}

export function PlanCanvas({ show, state, onPress, onMove, onRelease, onDropItem }: PlanCanvasProps) {
  const svgRef = useRef<SVGSVGElement>(null);
  const plan = planOf(show);
  const W = plan.w * U;
  const H = plan.d * U;
  const sel = state.selection;
  const zoneSel = sel?.kind === "zone" ? sel.id : null;
  const zones = zonesOf(show);
  const selZoneIndex = zones.findIndex((z) => z.id === zoneSel);
  const selZone = selZoneIndex >= 0 ? zones[selZoneIndex] : undefined;
  const selItem = sel?.kind === "item" ? findItem(plan, sel.id) : undefined;

  const toMetres = (clientX: number, clientY: number): Point => {
    const svg = svgRef.current;
    const m = svg?.getScreenCTM();
    if (!svg || !m) return { x: 0, y: 0 };
    const p = new DOMPoint(clientX, clientY).matrixTransform(m.inverse());
    return { x: p.x / U, y: p.y / U };
  };

  const down = (e: ReactPointerEvent<SVGSVGElement>) => {
    e.currentTarget.setPointerCapture?.(e.pointerId);
    onPress(targetOf(e.target as Element, selItem ? selItem.id : null), toMetres(e.clientX, e.clientY), e.button, modsOf(e));
  };
  const accepts = (e: DragEvent) => Array.from(e.dataTransfer.types).includes(kPlanDragType);

  const handles = selItem ? resizeHandles(selItem) : [];
  const edges = selItem && (selItem.kind !== "truss" || selItem.shape === "grid") && selItem.kind !== "totem";
  const iw = selItem ? num(selItem.w, 0) * U : 0;
  const id = selItem ? num(selItem.d, 0) * U : 0;
  const rot = selItem ? num(selItem.rot, 0) : 0;

  return (
    <svg
      ref={svgRef}
      className="pe-svg"
      viewBox={`${-kMargin} ${-kMargin} ${W + 2 * kMargin} ${H + 2 * kMargin}`}
      preserveAspectRatio="xMidYMid meet"
      onPointerDown={down}
      onPointerMove={(e) => onMove(toMetres(e.clientX, e.clientY), modsOf(e))}
      onPointerUp={onRelease}
      onPointerCancel={onRelease}
      onDragOver={(e) => {
        if (!accepts(e)) return;
        e.preventDefault();
        e.dataTransfer.dropEffect = "copy";
      }}
      onDrop={(e) => {
        if (!accepts(e)) return;
        e.preventDefault();
        const what = parsePlanDrop(e.dataTransfer.getData(kPlanDragType));
        if (!what) return;
        const p = toMetres(e.clientX, e.clientY);
        onDropItem(what, { x: clamp(p.x, 0, plan.w), y: clamp(p.y, 0, plan.d) });
      }}
    >
      <defs>
        <pattern id="pe-grid" width={U} height={U} patternUnits="userSpaceOnUse">
          <path d={`M${U} 0 L0 0 L0 ${U}`} fill="none" stroke="rgba(255,255,255,0.05)" strokeWidth={1.5} />
        </pattern>
      </defs>
      <rect className="pe-room" x={0} y={0} width={W} height={H} fill="#0e0e15" stroke="#ffffff47" strokeWidth={4} />
      <rect x={0} y={0} width={W} height={H} fill="url(#pe-grid)" pointerEvents="none" />
      <Dimensions W={W} H={H} w={plan.w} d={plan.d} />
      <g className={zoneSel !== null ? "pe-layer pe-layer--muted" : "pe-layer"}>
        <PlanLayer plan={plan} mode="edit" selected={selItem?.id ?? null} />
      </g>
      {selItem && handles.length > 0 ? (
        <g className="pe-handles" transform={`translate(${num(selItem.x, 0) * U} ${num(selItem.y, 0) * U}) rotate(${rot})`}>
          {edges
            ? (
                [
                  ["n", -iw / 2, -id / 2, iw / 2, -id / 2],
                  ["s", -iw / 2, id / 2, iw / 2, id / 2],
                  ["w", -iw / 2, -id / 2, -iw / 2, id / 2],
                  ["e", iw / 2, -id / 2, iw / 2, id / 2],
                ] as const
              ).map(([name, x1, y1, x2, y2]) => (
                <line
                  key={`edge-${name}`}
                  className="pe-edge"
                  data-handle={name}
                  x1={x1}
                  y1={y1}
                  x2={x2}
                  y2={y2}
                  style={{ cursor: resizeCursor(name, rot) }}
                />
              ))
            : null}
          {handles.map((h) => (
            <rect
              key={h.name}
              className="pe-handle"
              data-handle={h.name}
              x={h.x * U - 11}
              y={h.y * U - 11}
              width={22}
              height={22}
              rx={4}
              style={{ cursor: resizeCursor(h.name, rot) }}
            />
          ))}
        </g>
      ) : null}
      {pointsOf(show).map((p) => {
        const x = num(p.x, 0) * W;
        const y = num(p.y, 0) * H;
        return (
          <g key={p.id} className="pe-point" data-point={p.id} transform={`translate(${x} ${y})`}>
            <circle r={30} fill="transparent" />
            <circle r={18} fill="rgba(255,206,97,0.08)" stroke={kGold} strokeWidth={2.5} strokeDasharray="7 5" />
            <path d="M-28 0 L-10 0 M10 0 L28 0 M0 -28 L0 -10 M0 10 L0 28" stroke={kGold} strokeWidth={2} />
            <text x={26} y={-22} fill={kGold} fontSize={22}>
              {p.name}
            </text>
          </g>
        );
      })}
      {zones.map((z, i) => {
        const colour = zoneColour(z, i);
        const on = z.id === zoneSel;
        return (
          <g key={z.id} className="pe-zonemark" data-zone={z.id} transform={`translate(${num(z.x, 0) * W} ${num(z.y, 0) * H})`}>
            <circle r={32} fill="transparent" />
            <circle r={on ? 22 : 17} fill={colour} fillOpacity={0.18} stroke={colour} strokeWidth={on ? 5 : 3} />
            <path d="M-30 0 L30 0 M0 -30 L0 30" stroke={colour} strokeWidth={2} />
            <text x={28} y={-24} fill={colour} fontSize={22}>
              {z.name}
            </text>
          </g>
        );
      })}
      {fixturesOf(show).map((f) => {
        const preview = state.preview?.id === f.id ? state.preview : null;
        const x = preview ? preview.x * U : num(f.x, 0) * W;
        const y = preview ? preview.y * U : num(f.y, 0) * H;
        const zone = zoneOf(show, f.id);
        const zoneIndex = zone ? zones.findIndex((z) => z.id === zone.id) : -1;
        const hangs = hangOf(plan, f) === "down";
        const selected = sel?.kind === "fixture" && sel.id === f.id;
        return (
          <g key={f.id} className="pe-fixture" data-fixture={f.id} transform={`translate(${x} ${y})`}>
            <circle r={34} fill="transparent" />
            {zone ? (
              <circle
                r={27}
                fill="none"
                stroke={zoneColour(zone, zoneIndex)}
                strokeWidth={zone.id === zoneSel ? 7 : 4}
                opacity={zoneSel === null || zone.id === zoneSel ? 0.95 : 0.4}
              />
            ) : null}
            <path d="M-11 25 L11 25 L0 40 Z" fill="#fff9" transform={`rotate(${-faceAngles[faceOf(f)]})`} />
            <circle
              r={20}
              fill="#1b1b22"
              stroke={selected ? kGold : "#fff9"}
              strokeWidth={selected ? 5 : 3}
              strokeDasharray={hangs ? "8 5" : undefined}
            />
            <circle r={8} fill={selected ? kGold : "#fff9"} />
            <text y={64} textAnchor="middle" className="pe-fixture__name">
              {f.name}
            </text>
            <text y={88} textAnchor="middle" className="pe-fixture__height">
              {`${hangs ? "▼ " : "▲ "}${formatMetres(headHeight(plan, preview ? { ...f, x: preview.x / plan.w, y: preview.y / plan.d } : f))}`}
            </text>
          </g>
        );
      })}
      {state.band ? (
        <rect
          className="pe-band"
          x={Math.min(state.band.x0, state.band.x1) * U}
          y={Math.min(state.band.y0, state.band.y1) * U}
          width={Math.abs(state.band.x1 - state.band.x0) * U}
          height={Math.abs(state.band.y1 - state.band.y0) * U}
          fill={selZone ? `${zoneColour(selZone, selZoneIndex)}22` : "rgba(255,206,97,0.08)"}
          stroke={selZone ? zoneColour(selZone, selZoneIndex) : kGold}
          strokeWidth={3}
          strokeDasharray="12 9"
          pointerEvents="none"
        />
      ) : null}
    </svg>
  );
}
