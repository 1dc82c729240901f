// The venue seen from above: the plan, the light each fixture emits, aim points, zone centres and fixtures.
import { memo, useId, useLayoutEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import type { SkyEffect } from "../look/skyBeam";
import { openAutoUseMenu } from "../patch/AutoUseMenu";
import { expandFixtures } from "../show/fixtures";
import { showStore } from "../show/showStore";
import { useUiStore } from "../stores/uiStore";
import {
  bandSelection,
  contextIds,
  dragPreview,
  masterLevel,
  menuFixtureIds,
  pastThreshold,
  pressBar,
  pressFixture,
  skyScene,
  type SkyBar,
  type SkyFixture,
  type SkyScene,
} from "./skyModel";
import { SkyPlan } from "./SkyPlan";
import "./sky.css";

type Point = { x: number; y: number };

type Press =
  | { kind: "move"; from: Point; moved: boolean; starts: Map<number, Point> }
  | { kind: "point" | "zone"; id: number; from: Point; moved: boolean; at: Point }
  | { kind: "band"; from: Point; moved: boolean; additive: boolean; to: Point };

export type Clock = () => number;

const pageClock: Clock = () => performance.now() / 1000;

// A benchmark sets window.__skyRedraws to a list to receive the time of each redraw (looks and commit).
function redrawProbe(): number[] | undefined {
  const list = (window as { __skyRedraws?: unknown }).__skyRedraws;
  return Array.isArray(list) ? (list as number[]) : undefined;
}

function isAdditive(e: { shiftKey: boolean; metaKey: boolean; ctrlKey: boolean }): boolean {
  return e.shiftKey || e.metaKey || e.ctrlKey;
}

function dataOf(target: EventTarget | null, name: string): number | undefined {
  const el = target instanceof Element ? target.closest(`[data-${name}]`) : null;
  const v = el ? Number(el.getAttribute(`data-${name}`)) : NaN;
  return Number.isFinite(v) ? v : undefined;
}

export function SkyView({ output, clock = pageClock }: { output: Record<string, number> | null; clock?: Clock }) {
  const show = showStore((s) => s.show);
  const selected = showStore((s) => s.selected);
  const programmer = showStore((s) => s.values);
  const mode = useUiStore((s) => s.mode);
  const master = useUiStore((s) => masterLevel(s.master, s.blackout));
  const svg = useRef<SVGSVGElement>(null);
  const press = useRef<Press | null>(null);
  const [preview, setPreviewState] = useState<Map<number, Point> | null>(null);
  const previewRef = useRef<Map<number, Point> | null>(null);
  const setPreview = (next: Map<number, Point> | null) => {
    previewRef.current = next;
    setPreviewState(next);
  };
  const [band, setBand] = useState<{ from: Point; to: Point } | null>(null);
  const gradient = useId();
  const grid = useId();

  const started = useRef(0);
  started.current = performance.now();
  useLayoutEffect(() => {
    redrawProbe()?.push(performance.now() - started.current);
  });

  const values = output ?? programmer;
  const scene = skyScene(show, values, selected, master, clock(), preview ?? undefined);
  const height = scene.height;

  const toSky = (e: { clientX: number; clientY: number }): Point => {
    const el = svg.current;
    const m = el?.getScreenCTM();
    if (!el || !m) return { x: 0, y: 0 };
    const p = new DOMPoint(e.clientX, e.clientY).matrixTransform(m.inverse());
    return { x: p.x, y: p.y };
  };

  const startMove = (ids: number[], from: Point) => {
    const positions = new Map(expandFixtures(show).map((f) => [f.id, { x: Number(f.x) || 0, y: Number(f.y) || 0 }]));
    const starts = new Map<number, Point>();
    for (const id of ids) {
      const p = positions.get(id);
      if (p) starts.set(id, p);
    }
    press.current = { kind: "move", from, moved: false, starts };
  };

  const onPointerDown = (e: ReactPointerEvent<SVGSVGElement>) => {
    const from = toSky(e);
    const store = showStore.getState();
    const fixture = dataOf(e.target, "fixture");
    const bar = dataOf(e.target, "bar");
    const point = dataOf(e.target, "point");
    const zone = dataOf(e.target, "zone");
    if ((fixture !== undefined || bar !== undefined) && e.button !== 0) return;
    if (fixture !== undefined) {
      const next = pressFixture(store.selected, fixture, isAdditive(e));
      store.select(next, "set");
      startMove(next, from);
    } else if (bar !== undefined) {
      const parts = scene.bars.find((b) => b.id === bar)?.parts ?? [];
      const next = pressBar(store.selected, parts, isAdditive(e));
      store.select(next, "set");
      startMove(next, from);
    } else if (point !== undefined || zone !== undefined) {
      if (e.button !== 0) return;
      press.current = { kind: point !== undefined ? "point" : "zone", id: (point ?? zone)!, from, moved: false, at: from };
    } else {
      if (e.button !== 0) return;
      press.current = { kind: "band", from, moved: false, additive: isAdditive(e), to: from };
    }
    try {
      svg.current?.setPointerCapture(e.pointerId);
    } catch {
      // A pointer the browser no longer tracks: the drag simply ends at the view's edge.
    }
  };

  const onPointerMove = (e: ReactPointerEvent<SVGSVGElement>) => {
    const p = press.current;
    if (!p) return;
    const at = toSky(e);
    if (!p.moved && !pastThreshold(p.from, at)) return;
    p.moved = true;
    const store = showStore.getState();
    if (p.kind === "point" || p.kind === "zone") {
      p.at = at;
      const x = at.x / 1000;
      const y = at.y / height;
      if (p.kind === "point") store.movePoint(p.id, x, y, false);
      else store.moveZone(p.id, x, y, false);
    } else if (p.kind === "move") {
      if (useUiStore.getState().mode !== "prog") return;
      setPreview(dragPreview(p.starts, at.x - p.from.x, at.y - p.from.y, height));
    } else if (p.kind === "band") {
      p.to = at;
      setBand({ from: p.from, to: at });
    }
  };

  const onPointerUp = () => {
    const p = press.current;
    press.current = null;
    if (!p) return;
    const store = showStore.getState();
    if (p.kind === "point" || p.kind === "zone") {
      if (!p.moved) return;
      if (p.kind === "point") store.movePoint(p.id, p.at.x / 1000, p.at.y / height, true);
      else store.moveZone(p.id, p.at.x / 1000, p.at.y / height, true);
    } else if (p.kind === "move") {
      const moved = previewRef.current;
      if (p.moved && moved && moved.size > 0) {
        store.moveFixtures(Object.fromEntries([...moved].map(([id, at]) => [String(id), at])));
      }
      setPreview(null);
    } else if (p.kind === "band") {
      setBand(null);
      if (p.moved) {
        const box = { x0: p.from.x, y0: p.from.y, x1: p.to.x, y1: p.to.y };
        store.select(bandSelection(scene.fixtures, expandFixtures(store.show), box, store.selected, p.additive), "set");
      } else if (!p.additive) {
        store.select([], "set");
      }
    }
  };

  const onContextMenu = (e: React.MouseEvent<SVGSVGElement>) => {
    const fixture = dataOf(e.target, "fixture");
    const bar = dataOf(e.target, "bar");
    if (fixture === undefined && bar === undefined) return;
    e.preventDefault();
    const clicked =
      bar !== undefined
        ? (scene.bars.find((b) => b.id === bar)?.parts ?? [])
        : (scene.bars.find((b) => b.parts.includes(fixture!))?.parts ?? [fixture!]);
    const ids = contextIds(clicked, showStore.getState().selected);
    openAutoUseMenu(menuFixtureIds(ids), e.clientX, e.clientY, true);
  };

  const bandBox = band && {
    x: Math.min(band.from.x, band.to.x),
    y: Math.min(band.from.y, band.to.y),
    w: Math.abs(band.to.x - band.from.x),
    h: Math.abs(band.to.y - band.from.y),
  };

  return (
    <svg
      ref={svg}
      className="sky"
      viewBox={`0 0 1000 ${height}`}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={onPointerUp}
      onContextMenu={onContextMenu}
    >
      <Backdrop width={1000} height={height} gradient={gradient} grid={grid} />
      <SkyPlan plan={scene.plan} />
      <g className="sky__light" style={{ mixBlendMode: "screen" }}>
        {scene.beams.map((b, i) => (
          <polygon key={i} points={b.points.map((p) => p.join(",")).join(" ")} fill={b.fill} opacity={b.opacity} />
        ))}
        {scene.effects.map((fx, i) => (
          <Effect key={i} effect={fx} />
        ))}
      </g>
      {scene.bars.map((b) => (
        <Bar key={b.id} bar={b} prog={mode === "prog"} />
      ))}
      <AimPoints scene={scene} />
      <ZoneCentres scene={scene} />
      {scene.fixtures.map((f) => (
        <Fixture
          key={f.id}
          id={f.id}
          x={f.x}
          y={f.y}
          name={f.name}
          kind={f.kind}
          part={f.part}
          selected={f.selected}
          zoneName={f.zone?.name}
          zoneColour={f.zone?.colour}
          prog={mode === "prog"}
        />
      ))}
      {bandBox ? (
        <rect
          className="sky__band"
          x={bandBox.x}
          y={bandBox.y}
          width={bandBox.w}
          height={bandBox.h}
          fill="rgba(255,206,97,0.08)"
          stroke="#FFCE61"
          strokeDasharray="5 4"
        />
      ) : null}
    </svg>
  );
}

const Backdrop = memo(function Backdrop({ width, height, gradient, grid }: { width: number; height: number; gradient: string; grid: string }) {
  return (
    <>
      <defs>
        <radialGradient id={gradient} cx="50%" cy="30%" r="70%">
          <stop offset="0%" stopColor="#1d130a" />
          <stop offset="100%" stopColor="#0B0B11" stopOpacity={0} />
        </radialGradient>
        <pattern id={grid} width={25} height={25} patternUnits="userSpaceOnUse">
          <path d="M 25 0 L 0 0 0 25" fill="none" stroke="rgba(255,255,255,0.045)" strokeWidth={1} />
        </pattern>
      </defs>
      <rect width={width} height={height} fill={`url(#${gradient})`} />
      <rect width={width} height={height} fill={`url(#${grid})`} />
    </>
  );
});

function Effect({ effect }: { effect: SkyEffect }) {
  switch (effect.kind) {
    case "fog":
      return (
        <g opacity={effect.opacity}>
          {effect.puffs.map((p, i) => (
            <circle key={i} cx={p.x} cy={p.y} r={p.r} fill={effect.fill} />
          ))}
        </g>
      );
    case "flash":
      return <circle cx={effect.x} cy={effect.y} r={effect.r} fill={effect.fill} opacity={effect.opacity} />;
    case "rays":
      return (
        <g opacity={effect.opacity} strokeWidth={1.4}>
          {effect.lines.map((l, i) => (
            <line key={i} x1={l.x1} y1={l.y1} x2={l.x2} y2={l.y2} stroke={l.stroke} />
          ))}
        </g>
      );
    case "dots":
      return (
        <g opacity={effect.opacity}>
          {effect.dots.map((d, i) => (
            <circle key={i} cx={d.x} cy={d.y} r={d.r} fill={d.fill} />
          ))}
        </g>
      );
  }
}

function Bar({ bar, prog }: { bar: SkyBar; prog: boolean }) {
  const L = bar.length;
  return (
    <g className="sky__bar" data-bar={bar.id} transform={`translate(${bar.x} ${bar.y})`} style={{ cursor: prog ? "grab" : "pointer" }}>
      <title>{bar.zone ? `${bar.name} · zone ${bar.zone.name}` : bar.name}</title>
      <g transform={`rotate(${bar.angle})`}>
        {bar.zone ? (
          <rect x={-(L + 10) / 2} y={-14} width={L + 10} height={28} rx={14} fill="none" stroke={bar.zone.colour} strokeWidth={2.5} opacity={0.9} />
        ) : null}
        <rect
          x={-L / 2}
          y={-9}
          width={L}
          height={18}
          rx={9}
          fill="#15151b"
          stroke={bar.selected ? "#FFCE61" : "rgba(255,255,255,0.3)"}
          strokeWidth={bar.selected ? 2.5 : 1.2}
        />
      </g>
      <text className={bar.selected ? "fx__name fx__name--on" : "fx__name"} y={30} textAnchor="middle">
        {bar.name}
      </text>
    </g>
  );
}

function AimPoints({ scene }: { scene: SkyScene }) {
  return (
    <>
      {scene.points.map((p) => (
        <g key={p.id} className="aimpt" data-point={p.id} transform={`translate(${p.sx} ${p.sy})`} style={{ cursor: "move" }}>
          <circle r={22} fill="transparent" />
          <circle r={15} fill="rgba(255,206,97,0.07)" stroke="#FFCE61" strokeWidth={1.5} strokeDasharray="4 3" />
          <path d="M -22 0 L -8 0 M 8 0 L 22 0 M 0 -22 L 0 -8 M 0 8 L 0 22" stroke="#FFCE61" strokeWidth={1.5} />
          <circle r={3} fill="#FFCE61" />
          <text className="aimpt__name" x={20} y={-16}>
            {p.name}
          </text>
        </g>
      ))}
    </>
  );
}

function ZoneCentres({ scene }: { scene: SkyScene }) {
  return (
    <>
      {scene.zones.map((z) => (
        <g key={z.id} className="zonept" data-zone={z.id} transform={`translate(${z.x} ${z.y})`} style={{ cursor: "move" }}>
          <title>{`Centre de la zone ${z.name} : ses lyres le visent au repos`}</title>
          <circle r={22} fill="transparent" />
          <circle r={13} fill={z.colour} fillOpacity={0.16} stroke={z.colour} strokeWidth={2} />
          <path d="M -20 0 L 20 0 M 0 -20 L 0 20" stroke={z.colour} strokeWidth={1.6} />
          <circle r={3.5} fill={z.colour} />
          <text className="zonept__name" x={18} y={-14} fill={z.colour}>
            {z.name}
          </text>
        </g>
      ))}
    </>
  );
}

// The zone flattened into strings, so that the memo's shallow compare sees a fixture that did not change.
type FixtureProps = Omit<SkyFixture, "zone"> & {
  zoneName: string | undefined;
  zoneColour: string | undefined;
  prog: boolean;
};

function body(f: FixtureProps, r: number, stroke: string, width: number): ReactNode {
  const common = { fill: "#1b1b22", stroke, strokeWidth: width };
  switch (f.kind) {
    case "laser":
      return <polygon points={`0,${-(r + 2)} ${r + 2},0 0,${r + 2} ${-(r + 2)},0`} {...common} />;
    case "fog":
    case "strobe":
    case "blinder":
      return <rect x={-(r + 1)} y={-(r - 2)} width={2 * r + 2} height={2 * r - 4} rx={f.kind === "fog" ? 5 : 2} {...common} />;
    case "effect":
      return <circle r={r} strokeDasharray={f.part ? "2 2" : "3 2"} {...common} />;
    default:
      return <circle r={r} {...common} />;
  }
}

function dotColour(f: FixtureProps): string {
  if (f.selected) return "#FFCE61";
  if (f.kind === "laser") return "#19D14A";
  if (f.kind === "strobe" || f.kind === "blinder") return "#FFFFFF";
  if (f.kind === "fog") return "#c9c5d6";
  return "#9D9A92";
}

// Plain props, so that a redraw for new output values leaves unchanged fixtures alone.
const Fixture = memo(function Fixture(f: FixtureProps) {
  const r = f.part ? 6.5 : 10;
  return (
    <g className="fx" data-fixture={f.id} transform={`translate(${f.x} ${f.y})`} style={{ cursor: f.prog ? "grab" : "pointer" }}>
      <title>{f.zoneName !== undefined ? `${f.name} · zone ${f.zoneName}` : f.name}</title>
      <circle r={f.part ? 9 : 16} fill="transparent" />
      {!f.part && f.zoneColour ? <circle r={r + 5} fill="none" stroke={f.zoneColour} strokeWidth={2.5} opacity={0.9} /> : null}
      {body(f, r, f.selected ? "#FFCE61" : "rgba(255,255,255,0.45)", f.selected ? 3 : 1.5)}
      <circle r={f.part ? 2.5 : 4} fill={dotColour(f)} />
      {!f.part ? (
        <text className={f.selected ? "fx__name fx__name--on" : "fx__name"} y={26} textAnchor="middle">
          {f.name}
        </text>
      ) : null}
    </g>
  );
});
