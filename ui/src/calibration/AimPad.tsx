// A square pan / tilt pad: pan 0 at the left edge, tilt 0 at the bottom; the window, a capture's
// ghost and captured limits are drawn over it.
import type { PointerEvent } from "react";
import { clamp01 } from "../show/safe";
import type { LimitKey, Window4 } from "./capture";

interface Props {
  label: string;
  pan: number;
  tilt: number;
  window?: Window4;
  ghost?: Window4;
  limits?: Partial<Record<LimitKey, number>>;
  onMove(pan: number, tilt: number): void;
}

const pct = (v: number) => `${clamp01(v / 65535) * 100}%`;

function Rect({ w, className }: { w: Window4; className: string }) {
  if (!(w[0] < w[1])) return null;
  return (
    <span
      className={className}
      style={{ left: pct(w[0]), width: `${clamp01((w[1] - w[0]) / 65535) * 100}%`, top: pct(65535 - w[3]), height: `${clamp01((w[3] - w[2]) / 65535) * 100}%` }}
    />
  );
}

export function AimPad({ label, pan, tilt, window, ghost, limits, onMove }: Props) {
  const place = (event: PointerEvent<HTMLDivElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) return;
    const x = clamp01((event.clientX - box.left) / box.width);
    const y = clamp01((event.clientY - box.top) / box.height);
    onMove(Math.round(x * 65535), Math.round((1 - y) * 65535));
  };
  return (
    <div
      className="aimpad"
      role="slider"
      aria-label={label}
      aria-valuetext={`pan ${Math.round(pan)}, tilt ${Math.round(tilt)}`}
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.currentTarget.setPointerCapture(event.pointerId);
        place(event);
      }}
      onPointerMove={(event) => {
        if (event.currentTarget.hasPointerCapture(event.pointerId)) place(event);
      }}
    >
      <span className="aimpad__h" />
      <span className="aimpad__v" />
      {window ? <Rect w={window} className="aimpad__win" /> : null}
      {ghost ? <Rect w={ghost} className="aimpad__ghost" /> : null}
      {limits?.left !== undefined ? <span className="aimpad__lim aimpad__lim--v" style={{ left: pct(limits.left) }} /> : null}
      {limits?.right !== undefined ? <span className="aimpad__lim aimpad__lim--v" style={{ left: pct(limits.right) }} /> : null}
      {limits?.top !== undefined ? <span className="aimpad__lim aimpad__lim--h" style={{ top: pct(65535 - limits.top) }} /> : null}
      {limits?.bottom !== undefined ? <span className="aimpad__lim aimpad__lim--h" style={{ top: pct(65535 - limits.bottom) }} /> : null}
      <span className="aimpad__dot" style={{ left: pct(pan), top: pct(65535 - tilt) }} />
      <span className="aimpad__pan">PAN</span>
      <span className="aimpad__tilt">TILT</span>
    </div>
  );
}
