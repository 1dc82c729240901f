// A rotary encoder: drag up or down, mouse wheel or arrow keys; optional whole steps.
import { useEffect, useRef, type KeyboardEvent, type PointerEvent } from "react";

export interface EncoderProps {
  label: string;
  value: number;
  text: string;
  steps?: number;
  onChange?: (value: number) => void;
}

const kDragPx = 220;
const kFineDragPx = 2000;

function clamp01(v: number): number {
  return Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 0;
}

// The size of one step, 0 for an encoder whose one step is its only position.
function stepSize(steps: number | undefined): number | undefined {
  if (steps === undefined) return undefined;
  return steps > 1 ? 1 / (steps - 1) : 0;
}

export function snapToStep(value: number, steps: number | undefined): number {
  const v = clamp01(value);
  const step = stepSize(steps);
  if (step === undefined) return v;
  return step === 0 ? 0 : clamp01(Math.round(v / step) * step);
}

function arcPath(value: number): string {
  const r = 14;
  const point = (deg: number) => {
    const a = (deg * Math.PI) / 180;
    return `${(18 + r * Math.sin(a)).toFixed(2)} ${(18 - r * Math.cos(a)).toFixed(2)}`;
  };
  const sweep = clamp01(value) * 270;
  if (sweep < 0.5) return "";
  return `M ${point(-135)} A ${r} ${r} 0 ${sweep > 180 ? 1 : 0} 1 ${point(-135 + sweep)}`;
}

export function Encoder({ label, value, text, steps, onChange }: EncoderProps) {
  const knob = useRef<HTMLDivElement>(null);
  const drag = useRef<{ y: number; value: number } | null>(null);
  const latest = useRef({ value, steps, onChange });
  latest.current = { value, steps, onChange };
  const inert = onChange === undefined;

  const emit = (next: number) => {
    const { value: current, steps: n, onChange: change } = latest.current;
    const v = snapToStep(next, n);
    if (change && v !== current) change(v);
  };

  // A native listener: React's wheel handler is passive and cannot keep the page from scrolling.
  useEffect(() => {
    const element = knob.current;
    if (!element || inert) return undefined;
    const onWheel = (event: WheelEvent) => {
      if (event.deltaY === 0) return;
      event.preventDefault();
      const { value: current, steps: n } = latest.current;
      const step = stepSize(n) ?? 0.02;
      emit(current + (event.deltaY < 0 ? step : -step));
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, [inert]);

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (inert || event.button !== 0) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    drag.current = { y: event.clientY, value };
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const start = drag.current;
    if (!start) return;
    const px = event.shiftKey ? kFineDragPx : steps !== undefined ? Math.max(120, steps * 14) : kDragPx;
    emit(start.value + (start.y - event.clientY) / px);
  };
  const onPointerUp = () => {
    drag.current = null;
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (inert) return;
    const up = event.key === "ArrowUp" || event.key === "ArrowRight";
    const down = event.key === "ArrowDown" || event.key === "ArrowLeft";
    if (!up && !down) return;
    event.preventDefault();
    const step = stepSize(steps) ?? (event.shiftKey ? 0.001 : 0.01);
    emit(value + (up ? step : -step));
  };

  const v = clamp01(value);
  return (
    <div className={inert ? "enc enc--empty" : "enc"}>
      <div
        ref={knob}
        className="enc__knob"
        role="slider"
        tabIndex={inert ? -1 : 0}
        aria-label={inert ? undefined : label}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={Math.round(v * 100)}
        aria-valuetext={text}
        aria-disabled={inert || undefined}
        title={inert ? undefined : "Glisser vers le haut ou le bas, ou molette (Maj = fin)"}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
        onKeyDown={onKeyDown}
      >
        <svg className="enc__arc" viewBox="0 0 36 36" aria-hidden="true">
          <path d={arcPath(v)} />
        </svg>
        <span className="enc__tick" style={{ transform: `rotate(${-135 + v * 270}deg)` }} />
      </div>
      <div className="enc__label">{inert ? "—" : label}</div>
      <div className="enc__value">{inert ? "—" : text}</div>
    </div>
  );
}
