// Defensive readers for untrusted documents: own-key lookups, numbers, clamps and colour texts.

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
export type Obj = Record<string, unknown>;

export function isObject(value: unknown): value is Obj {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// Own keys only, so "__proto__" or "constructor" in a document never reach Object.prototype.
export function own(obj: unknown, key: string): unknown {
  if (!isObject(obj)) return undefined;
  return Object.prototype.hasOwnProperty.call(obj, key) ? obj[key] : undefined;
}

export function hasOwn(obj: unknown, key: string): boolean {
  return isObject(obj) && Object.prototype.hasOwnProperty.call(obj, key);
}

// A copy of obj with key set; defineProperty so that "__proto__" stays a plain own key.
export function withKey<T extends Obj>(obj: T | undefined, key: string, value: unknown): T {
  const copy = { ...(obj ?? {}) } as Obj;
  Object.defineProperty(copy, key, { value, enumerable: true, writable: true, configurable: true });
  return copy as T;
}

export function withoutKey<T extends Obj>(obj: T | undefined, key: string): T {
  const copy = { ...(obj ?? {}) } as Obj;
  delete copy[key];
  return copy as T;
}

// Sets an own key in place on an object this module built itself.
export function putOwn(obj: Obj, key: string, value: unknown): void {
  Object.defineProperty(obj, key, { value, enumerable: true, writable: true, configurable: true });
}

export function isFiniteNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

export function num(value: unknown, fallback: number): number {
  return isFiniteNumber(value) ? value : fallback;
}

export function text(value: unknown, fallback = ""): string {
  return typeof value === "string" ? value : fallback;
}

export function list(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

export function clamp(value: number, lo: number, hi: number): number {
  return value < lo ? lo : value > hi ? hi : value;
}

export function clamp01(value: number): number {
  return clamp(value, 0, 1);
}

// A level on the 0..65535 scale, whole; NaN gives 0.
export function level16(value: number): number {
  if (Number.isNaN(value)) return 0;
  return Math.round(clamp(value, 0, 65535));
}

export const kF32Max = 3.4028234663852886e38;

// A number the core reads as a finite 32-bit float.
export function f32(value: unknown, fallback: number): number {
  if (!isFiniteNumber(value) || Math.abs(value) > kF32Max) return fallback;
  return value;
}

export function isU32(value: unknown): value is number {
  return Number.isInteger(value) && (value as number) >= 0 && (value as number) <= 0xffffffff;
}

export function isU16(value: unknown): value is number {
  return Number.isInteger(value) && (value as number) >= 0 && (value as number) <= 0xffff;
}

const kHexColour = /^#[0-9A-Fa-f]{6}$/;

export function isHexColour(value: unknown): value is string {
  return typeof value === "string" && kHexColour.test(value);
}

// A colour that may reach CSS: "#RRGGBB" only, else the fallback.
export function cssColour(value: unknown, fallback: string): string {
  return isHexColour(value) ? value : fallback;
}

export function hexToRgb(hex: unknown): [number, number, number] | null {
  if (!isHexColour(hex)) return null;
  const v = parseInt(hex.slice(1), 16);
  return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
}

export function degToRad(deg: number): number {
  return (deg * Math.PI) / 180;
}

export function radToDeg(rad: number): number {
  return (rad * 180) / Math.PI;
}
