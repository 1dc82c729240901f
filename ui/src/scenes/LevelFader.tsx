// A vertical fader 0..1: pointer, wheel and keys; the fill can show a meter instead of the knob position.
import { useEffect, useRef, type KeyboardEvent, type PointerEvent, type Ref } from "react";

export interface LevelFaderProps {
  value: number;
  onChange: (value: number) => void;
  height: number;
  label: string;
  lit?: boolean;
  meter?: number;
  master?: boolean;
  // The fill's height is then drawn by its owner, outside renders.
  meterRef?: Ref<HTMLDivElement>;
}

const clamp01 = (v: number) => (Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 0);

export function LevelFader({ value, onChange, height, label, lit, meter, master, meterRef }: LevelFaderProps) {
  const box = useRef<HTMLDivElement>(null);
  const latest = useRef({ value, onChange });
  latest.current = { value, onChange };

  // A native listener: React's wheel handler is passive and cannot keep the strip from scrolling.
  useEffect(() => {
    const element = box.current;
    if (!element) return undefined;
    const onWheel = (event: WheelEvent) => {
      if (event.deltaY === 0) return;
      event.preventDefault();
      event.stopPropagation();
      const { value: v, onChange: change } = latest.current;
      change(clamp01(v - Math.sign(event.deltaY) * 0.05));
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, []);

  const fromPointer = (event: PointerEvent<HTMLDivElement>) => {
    const rect = event.currentTarget.getBoundingClientRect();
    onChange(clamp01(1 - (event.clientY - rect.top) / rect.height));
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = event.shiftKey ? 0.1 : 0.01;
    let next: number | undefined;
    if (event.key === "ArrowUp") next = value + step;
    else if (event.key === "ArrowDown") next = value - step;
    else if (event.key === "Home") next = 1;
    else if (event.key === "End") next = 0;
    if (next === undefined) return;
    event.preventDefault();
    onChange(clamp01(next));
  };

  const knob = lit ? 1 : clamp01(value);
  const fill = meter !== undefined ? clamp01(meter) : knob;
  return (
    <div
      ref={box}
      className={master ? "fader fader--master" : "fader"}
      style={{ height }}
      role="slider"
      tabIndex={0}
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(clamp01(value) * 100)}
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.currentTarget.setPointerCapture(event.pointerId);
        fromPointer(event);
      }}
      onPointerMove={(event) => {
        if (event.currentTarget.hasPointerCapture(event.pointerId)) fromPointer(event);
      }}
      onKeyDown={onKeyDown}
    >
      <div className="fader__track">
        {meterRef ? <div className="fader__fill" ref={meterRef} /> : <div className="fader__fill" style={{ height: `${fill * 100}%` }} />}
      </div>
      <div className={lit ? "fader__knob fader__knob--lit" : "fader__knob"} style={{ bottom: `${knob * 100}%` }} />
    </div>
  );
}
