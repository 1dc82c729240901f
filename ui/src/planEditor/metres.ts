// Numbers typed in a metre field: the leading number, a decimal comma, rounded to 0.01 and limited.
import { clamp } from "../show/safe";

export function roundMetres(value: number, min: number, max: number): number {
  return clamp(Math.round(value * 100) / 100, min, max);
}

/** The value the typed text gives, or null when it yields no finite number (the stored value stays). */
export function readMetres(typed: string, min: number, max: number): number | null {
  const m = /^\s*[-+]?(\d+([.,]\d*)?|[.,]\d+)/.exec(typed);
  if (!m) return null;
  const value = Number(m[0].trim().replace(",", "."));
  return Number.isFinite(value) ? roundMetres(value, min, max) : null;
}

export function metresText(value: number): string {
  const r = Math.round(value * 100) / 100;
  return String(r === 0 ? 0 : r).replace(".", ",");
}
