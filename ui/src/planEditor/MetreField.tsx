// The number editor of the plan inspectors: − and + by the step, typed text read when it is left.
import { useEffect, useState } from "react";
import { metresText, readMetres, roundMetres } from "./metres";

export interface MetreFieldProps {
  label: string;
  value: number;
  step?: number;
  min?: number;
  max?: number;
  onChange: (value: number) => void;
}

export function MetreField({ label, value, step = 0.5, min = 0, max = 100, onChange }: MetreFieldProps) {
  const [typed, setTyped] = useState<string | null>(null);
  useEffect(() => setTyped(null), [value]);
  const put = (next: number) => {
    const v = roundMetres(next, min, max);
    if (v !== value) onChange(v);
  };
  const commit = () => {
    if (typed === null) return;
    const v = readMetres(typed, min, max);
    setTyped(null);
    if (v !== null && v !== value) onChange(v);
  };
  return (
    <div className="pe-metre">
      <span className="pe-metre__label">{label}</span>
      <span className="pe-metre__row">
        <button type="button" className="btn btn--xs" aria-label={`${label} : moins`} onClick={() => put(value - step)}>
          −
        </button>
        <input
          className="input pe-metre__input"
          type="text"
          inputMode="decimal"
          aria-label={label}
          value={typed ?? metresText(value)}
          onChange={(event) => setTyped(event.target.value)}
          onBlur={commit}
          onKeyDown={(event) => {
            if (event.key === "Enter") commit();
          }}
        />
        <span className="pe-metre__unit">m</span>
        <button type="button" className="btn btn--xs" aria-label={`${label} : plus`} onClick={() => put(value + step)}>
          +
        </button>
      </span>
    </div>
  );
}
