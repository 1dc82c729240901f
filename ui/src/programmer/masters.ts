// The four playback masters as encoder positions: speed, size, phase and the programmer fade.
import type { Masters } from "../core/types";
import { clamp01, isFiniteNumber } from "../show/safe";

export interface MasterControl {
  key: keyof Masters;
  label: string;
  position(masters: Masters): number;
  value(position: number): number;
  text(masters: Masters): string;
}

function comma(value: number, digits: number): string {
  return value.toFixed(digits).replace(".", ",");
}

export function speedText(speed: number): string {
  if (speed < 1) return `×${comma(speed, 2)}`;
  return `×${Number.isInteger(speed) ? String(speed) : comma(speed, 1)}`;
}

const finite = (v: number, fallback: number) => (isFiniteNumber(v) ? v : fallback);

export const masterControls: readonly MasterControl[] = [
  {
    key: "speed",
    label: "VITESSE",
    position: (m) => (m.speed > 0 ? clamp01((Math.log2(m.speed) + 2) / 4) : 0),
    value: (p) => Math.round(2 ** (4 * clamp01(p) - 2) * 100) / 100,
    text: (m) => speedText(finite(m.speed, 1)),
  },
  {
    key: "size",
    label: "TAILLE",
    position: (m) => clamp01(finite(m.size, 1) / 2),
    value: (p) => Math.round(clamp01(p) * 200) / 100,
    text: (m) => `${Math.round(finite(m.size, 1) * 100)} %`,
  },
  {
    key: "phase",
    label: "DÉPHASAGE",
    position: (m) => clamp01(finite(m.phase, 0) / 360),
    value: (p) => Math.round(clamp01(p) * 360),
    text: (m) => `${Math.round(finite(m.phase, 0))}°`,
  },
  {
    key: "fade",
    label: "FONDU",
    position: (m) => clamp01(finite(m.fade, 0) / 10),
    value: (p) => Math.round(clamp01(p) * 100) / 10,
    text: (m) => `${comma(finite(m.fade, 0), 1)} s`,
  },
];
