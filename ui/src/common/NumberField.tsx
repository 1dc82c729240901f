// A whole-number field that keeps what is typed and reports only valid numbers.
import { useEffect, useState } from "react";

export interface NumberFieldProps {
  id?: string;
  value: number;
  min: number;
  max: number;
  onChange: (value: number) => void;
  width?: number;
}

export function isValidNumberText(text: string, min: number, max: number): boolean {
  if (!/^\d+$/.test(text)) return false;
  const n = Number(text);
  return n >= min && n <= max;
}

export function NumberField({ id, value, min, max, onChange, width = 80 }: NumberFieldProps) {
  const [text, setText] = useState(String(value));
  useEffect(() => setText(String(value)), [value]);
  const valid = isValidNumberText(text, min, max);
  return (
    <input
      id={id}
      type="text"
      inputMode="numeric"
      className={valid ? "input" : "input input--bad"}
      style={{ width }}
      value={text}
      onChange={(event) => {
        const next = event.target.value;
        setText(next);
        if (isValidNumberText(next, min, max)) onChange(Number(next));
      }}
      onBlur={() => setText(String(value))}
    />
  );
}
