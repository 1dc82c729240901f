// The venue plan as SVG, 100 units per metre, shared by the sky view ("sky") and the plan editor ("edit").
import { memo, type PointerEvent as ReactPointerEvent } from "react";
import type { PlanItem, VenuePlan } from "../show/types";
import { num, text } from "../show/safe";
import { drawingOrder, unitsPerMetre, zigzagPath, zigzagRingPath } from "./drawing";
import { itemDepth, itemsOf, itemWidth, shapeOf, trussSegments } from "./geometry";
import { itemSizeText } from "./labels";
import "./planLayer.css";

export type PlanLayerMode = "sky" | "edit";

export interface PlanLayerProps {
  plan: VenuePlan;
  mode: PlanLayerMode;
  selected?: number | null;
  onItemPress?: (id: number, event: ReactPointerEvent<SVGGElement>) => void;
}

const U = unitsPerMetre;

function TrussShapes({ item }: { item: PlanItem }) {
  if (shapeOf(item) === "circle") {
    const r = (itemWidth(item) / 2) * U;
    return (
      <>
        <circle className="pl__hit" r={r} />
        <circle className="pl__chord" r={Math.max(0, r - 12)} />
        <circle className="pl__chord" r={r + 12} />
        <path className="pl__web" d={zigzagRingPath(r)} />
      </>
    );
  }
  return (
    <>
      {trussSegments(item).map(([p, q], i) => {
        const a = { x: p.x * U, y: p.y * U };
        const b = { x: q.x * U, y: q.y * U };
        // Bars run along an axis: the chords sit 12 units either side of it.
        const horizontal = a.y === b.y;
        const ox = horizontal ? 0 : 12;
        const oy = horizontal ? 12 : 0;
        return (
          <g key={i}>
            <line className="pl__hit" x1={a.x} y1={a.y} x2={b.x} y2={b.y} />
            <line className="pl__chord" x1={a.x - ox} y1={a.y - oy} x2={b.x - ox} y2={b.y - oy} />
            <line className="pl__chord" x1={a.x + ox} y1={a.y + oy} x2={b.x + ox} y2={b.y + oy} />
            <path className="pl__web" d={zigzagPath(a, b)} />
          </g>
        );
      })}
    </>
  );
}

function ItemShape({ item, w, d }: { item: PlanItem; w: number; d: number }) {
  switch (item.kind) {
    case "floor":
      return <rect className="pl__floor" x={-w / 2} y={-d / 2} width={w} height={d} rx={20} />;
    case "stage":
      return <rect className="pl__stage" x={-w / 2} y={-d / 2} width={w} height={d} rx={15} />;
    case "booth":
      return <rect className="pl__booth" x={-w / 2} y={-d / 2} width={w} height={d} rx={10} />;
    case "totem":
      return (
        <>
          <rect className="pl__totem" x={-w / 2} y={-d / 2} width={w} height={d} />
          <path className="pl__web" d={`M${-w / 2} ${-d / 2} L${w / 2} ${d / 2} M${w / 2} ${-d / 2} L${-w / 2} ${d / 2}`} />
        </>
      );
    case "truss":
      return <TrussShapes item={item} />;
    default:
      return null;
  }
}

function SkyLabel({ item, name, w, d }: { item: PlanItem; name: string; w: number; d: number }) {
  switch (item.kind) {
    case "stage":
      return (
        <text className="pl__txt" x={-w / 2 + 25} y={-d / 2 + 40} fontSize={20} letterSpacing={6} textAnchor="start">
          {name.toUpperCase()}
        </text>
      );
    case "booth":
      return (
        <text className="pl__txt" x={0} y={7} fontSize={20} letterSpacing={4} textAnchor="middle">
          DJ
        </text>
      );
    case "floor":
      return (
        <text className="pl__txt" x={0} y={d / 2 - 30} fontSize={20} letterSpacing={10} textAnchor="middle">
          {name.toUpperCase()}
        </text>
      );
    default:
      return null;
  }
}

function EditLabel({ item, name, w, d }: { item: PlanItem; name: string; w: number; d: number }) {
  if (item.kind === "truss" || item.kind === "totem") {
    const line = item.kind === "truss" && shapeOf(item) === "line";
    const back = item.kind === "truss" && shapeOf(item) === "circle" ? -w / 2 : -d / 2;
    return (
      <text className="pl__txt" x={0} y={line ? -35 : back - 20} fontSize={24} textAnchor="middle">
        <tspan className="pl__txt--name">{name}</tspan>
        <tspan className="pl__txt--size" fontSize={19}>
          {`  ·  ${itemSizeText(item)}`}
        </tspan>
      </text>
    );
  }
  if (item.kind === "booth" || d < 1.2 * U) {
    return (
      <text className="pl__txt pl__txt--name" x={0} y={9} fontSize={24} textAnchor="middle">
        {name}
      </text>
    );
  }
  return (
    <>
      <text className="pl__txt pl__txt--name" x={-w / 2 + 20} y={-d / 2 + 38} fontSize={26}>
        {name}
      </text>
      <text className="pl__txt pl__txt--size" x={-w / 2 + 20} y={-d / 2 + 68} fontSize={20}>
        {itemSizeText(item)}
      </text>
    </>
  );
}

export const PlanLayer = memo(function PlanLayer({ plan, mode, selected, onItemPress }: PlanLayerProps) {
  return (
    <g className={`pl pl--${mode}`}>
      {drawingOrder(itemsOf(plan)).map((item, index) => {
        const w = itemWidth(item) * U;
        const d = itemDepth(item) * U;
        const name = text(item.name, "");
        const sel = selected != null && item.id === selected;
        return (
          <g
            key={`${String(item.id)}-${index}`}
            className={`pl__item pl__item--${item.kind}${sel ? " pl__item--sel" : ""}`}
            data-item={item.id}
            transform={`translate(${num(item.x, 0) * U} ${num(item.y, 0) * U}) rotate(${num(item.rot, 0)})`}
            onPointerDown={onItemPress ? (e) => onItemPress(item.id, e) : undefined}
          >
            <ItemShape item={item} w={w} d={d} />
            {mode === "sky" ? <SkyLabel item={item} name={name} w={w} d={d} /> : <EditLabel item={item} name={name} w={w} d={d} />}
          </g>
        );
      })}
    </g>
  );
});
