// The rows of a feature panel: range chips, faders, modes, toggles and the lamp and reset actions.
import { memo, type ReactNode } from "react";
import { to16, to8 } from "../profiles/registry";
import type { ActionControl, FaderControl as FaderSpec, ModesControl as ModesSpec, ValueRange } from "../profiles/types";
import { rainbowGradient } from "../show/colour";
import { clamp, clamp01, isFiniteNumber, isObject, list } from "../show/safe";
import { showStore } from "../show/showStore";
import { useUiStore } from "../stores/uiStore";
import { toggleIsOn } from "./tabs";

export function Row({ label, children, className }: { label: ReactNode; children: ReactNode; className?: string }) {
  return (
    <div className={className ? `frow ${className}` : "frow"}>
      <div className="frow__label">{label}</div>
      <div className="frow__body">{children}</div>
    </div>
  );
}

// Ranges a reader can use: finite ends, limited to the 8-bit scale.
export function usableRanges(ranges: unknown): ValueRange[] {
  return list(ranges)
    .filter((r): r is ValueRange => isObject(r) && isFiniteNumber(r.from) && isFiniteNumber(r.to))
    .map((r) => ({ label: String(r.label ?? ""), from: clamp(Math.round(r.from), 0, 255), to: clamp(Math.round(r.to), 0, 255) }));
}

function holds(range: ValueRange, v8: number): boolean {
  return v8 >= Math.min(range.from, range.to) && v8 <= Math.max(range.from, range.to);
}

export function setAttr8(attr: string, v8: number): void {
  showStore.getState().setValue(attr, to16(clamp(Math.round(v8), 0, 255)));
}

interface ChipsProps {
  ranges: readonly ValueRange[];
  value: number;
  attr: string;
  slider?: boolean;
  titles?: boolean;
  extra?: ReactNode;
}

export function RangeChips({ ranges, value, attr, slider = true, titles = false, extra }: ChipsProps) {
  const v8 = to8(value);
  const active = ranges.findIndex((r) => holds(r, v8));
  const current = active >= 0 ? ranges[active] : undefined;
  const real = current !== undefined && current.from !== current.to;
  const position = real ? clamp01((v8 - current.from) / (current.to - current.from)) : 0;
  return (
    <>
      <div className="chips">
        {ranges.map((r, i) => (
          <button
            key={`${r.label}-${i}`}
            type="button"
            className={i === active ? "chip chip--on" : "chip"}
            title={titles ? (r.from === r.to ? `DMX ${r.from}` : `DMX ${r.from} à ${r.to}`) : undefined}
            onClick={() => setAttr8(attr, r.from === r.to ? r.from : Math.round(r.from + (r.to - r.from) * 0.5))}
          >
            {r.label}
          </button>
        ))}
        {extra}
      </div>
      {slider && real ? (
        <label className="rangeslider">
          <span className="rangeslider__label">{current.label} : vitesse</span>
          <input
            type="range"
            min={0}
            max={1000}
            value={Math.round(position * 1000)}
            aria-label={`${current.label} : vitesse`}
            onChange={(e) => {
              const p = clamp01(Number(e.target.value) / 1000);
              setAttr8(attr, Math.round(current.from + (current.to - current.from) * p));
            }}
          />
          <span className="rangeslider__value">{Math.round(position * 100)} %</span>
        </label>
      ) : null}
    </>
  );
}

export function faderText(control: FaderSpec, value: number): string {
  const v = clamp01(value / 65535);
  if (control.display === "degrees") return `${Math.round(v * (isFiniteNumber(control.degrees) ? control.degrees : 360))}°`;
  if (control.display === "raw") return String(to8(value));
  return `${Math.round(v * 100)} %`;
}

const kDimmerChips: ReadonlyArray<[number, string]> = [
  [0, "0 %"],
  [25, "25 %"],
  [50, "50 %"],
  [75, "75 %"],
  [100, "Plein"],
];

// Rows are memoised on their control and value: a drag redraws only the row that moves.
export const FaderControl = memo(function FaderControl({ control, value }: { control: FaderSpec; value: number }) {
  const setValue = showStore((s) => s.setValue);
  const ends = list(control.ends);
  const presets = usableRanges(control.presets);
  const percent = Math.round(clamp01(value / 65535) * 100);
  return (
    <Row label={control.label}>
      <div className="faderrow">
        <input
          type="range"
          className="faderrow__slider"
          min={0}
          max={1000}
          value={Math.round(clamp01(value / 65535) * 1000)}
          aria-label={String(control.label ?? control.attr)}
          onChange={(e) => setValue(control.attr, (Number(e.target.value) / 1000) * 65535)}
        />
        <span className="faderrow__value">{faderText(control, value)}</span>
      </div>
      {ends.length === 2 ? (
        <div className="faderrow__ends">
          <span>{String(ends[0])}</span>
          <span>{String(ends[1])}</span>
        </div>
      ) : null}
      {presets.length > 0 ? <RangeChips ranges={presets} value={value} attr={control.attr} slider={false} titles /> : null}
      {control.attr === "dimmer" ? (
        <div className="chips">
          {kDimmerChips.map(([p, label]) => (
            <button
              key={p}
              type="button"
              className={percent === p ? "chip chip--on" : "chip"}
              onClick={() => setValue("dimmer", (p / 100) * 65535)}
            >
              {label}
            </button>
          ))}
        </div>
      ) : null}
    </Row>
  );
});

export const ModesControl = memo(function ModesControl({ control, value }: { control: ModesSpec; value: number }) {
  return (
    <Row label={control.label}>
      <RangeChips ranges={usableRanges(control.modes)} value={value} attr={control.attr} />
    </Row>
  );
});

// The small picture of a toggle: rainbow, prisms, frost, or grey.
export function togglePicture(attr: string): string {
  if (attr === "rainbow") return rainbowGradient;
  if (attr === "prism1") return "conic-gradient(#F4F1EA 0 120deg, #9d9a92 120deg 240deg, #6f6c66 240deg)";
  if (attr === "prism2") return "repeating-conic-gradient(#F4F1EA 0 45deg, #6f6c66 45deg 90deg)";
  if (attr === "frost") return "radial-gradient(circle, #ffffff, #dfe6ee)";
  return "#6f6c66";
}

// The value a click sets: the second choice when off, the first when on.
export function toggleTarget(control: ModesSpec, value: number): number {
  const modes = usableRanges(control.modes);
  const choice = toggleIsOn(value) ? modes[0] : modes[1];
  return choice ? choice.from : 0;
}

export function ToggleButton({ control, value, swatch = false }: { control: ModesSpec; value: number; swatch?: boolean }) {
  const on = toggleIsOn(value);
  return (
    <button
      type="button"
      className={`${swatch ? "swatch swatch--toggle" : "toggle"}${on ? " toggle--on" : ""}`}
      aria-pressed={on}
      onClick={() => setAttr8(control.attr, toggleTarget(control, value))}
    >
      <span className="toggle__pic" style={{ background: togglePicture(control.attr) }} />
      <b>{control.label}</b>
      <span className="toggle__state">{on ? "avec" : "sans"}</span>
    </button>
  );
}

export function ToggleControls({ toggles, valueOf }: { toggles: readonly ModesSpec[]; valueOf: (attr: string) => number }) {
  if (toggles.length === 0) return null;
  return (
    <Row label="Options">
      <div className="chips">
        {toggles.map((t) => (
          <ToggleButton key={t.attr} control={t} value={valueOf(t.attr)} />
        ))}
      </div>
    </Row>
  );
}

export function ActionButtons({ actions }: { actions: readonly ActionControl[] }) {
  const pulse = showStore((s) => s.pulse);
  const ask = useUiStore((s) => s.ask);
  const showToast = useUiStore((s) => s.showToast);
  if (actions.length === 0) return null;
  return (
    <Row label="Commandes">
      <div className="chips">
        {actions.map((a, i) => {
          const ms = isFiniteNumber(a.ms) ? a.ms : 0;
          const run = () => {
            pulse(a.attr, isFiniteNumber(a.value) ? a.value : 0, ms);
            showToast(`${a.label} : commande envoyée pendant ${Math.round(ms / 1000)} s.`);
          };
          const tone = a.tone === "gold" ? " btn--goldline" : a.tone === "danger" ? " btn--danger" : "";
          return (
            <button
              key={`${a.label}-${i}`}
              type="button"
              className={`btn btn--sm${tone}`}
              onClick={() =>
                typeof a.confirm === "string" && a.confirm !== ""
                  ? ask({ text: a.confirm, ok: String(a.label), danger: a.tone === "danger", action: run })
                  : run()
              }
            >
              {a.label}
            </button>
          );
        })}
      </div>
    </Row>
  );
}
