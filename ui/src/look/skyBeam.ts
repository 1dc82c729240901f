// What the sky view draws for a fixture's light: a beam triangle, or the marks of an effect, in sky units.
import type { AimModel } from "../aim/aim";
import { aimDirection, aimFloorPoint } from "../aim/aim";
import { findProfile } from "../profiles/registry";
import { fixtureColour } from "../show/colour";
import { faceAngles, faceOf } from "../plan/mounting";
import { degToRad, num } from "../show/safe";
import type { ExpandedFixture } from "../show/types";
import {
  computeFixtureLook,
  fixtureIntensity,
  lookDmx,
  lookHasAttr,
  lookValue,
  shutterState,
  strobeRangeAt,
  type FixtureLook,
  type Values,
} from "./fixtureLook";

// The room size the sky's units follow: 1000 wide, 1000 × d / w high.
export interface SkyRoom {
  w: number;
  d: number;
}

export function skyHeight(room: SkyRoom): number {
  return (1000 * room.d) / room.w;
}

export function skyPoint(room: SkyRoom, x: number, y: number): { x: number; y: number } {
  return { x: 1000 * x, y: skyHeight(room) * y };
}

const kEffectKinds = new Set(["laser", "effect", "strobe", "blinder", "fog"]);

export function isEffectKind(kind: unknown): boolean {
  return kEffectKinds.has(String(kind));
}

export interface SkyBeam {
  points: [number, number][];
  fill: string;
  opacity: number;
}

export function skyBeam(
  fixture: ExpandedFixture,
  values: Values,
  master: number,
  model: AimModel | undefined,
  room: SkyRoom,
): SkyBeam | null {
  const profile = findProfile(fixture.profile);
  if (!profile || isEffectKind(profile.kind)) return null;
  const f = fixtureIntensity(profile, fixture, values);
  if (f * master <= 0.01) return null;
  if (lookHasAttr(profile, fixture, "strobe")) {
    // A range says open or closed; only a value no range holds keeps the "3 or below is shut" rule.
    const s = lookDmx(profile, fixture, values, "strobe");
    const range = strobeRangeAt(profile, s);
    if (range ? shutterState(profile, s) === "closed" : s <= 3) return null;
  }
  const b = lookHasAttr(profile, fixture, "zoom") ? 4 + (26 * lookValue(profile, fixture, values, "zoom")) / 65535 : 4;
  const start = skyPoint(room, num(fixture.x, 0), num(fixture.y, 0));
  let P: number;
  let Q: number;
  let end: { x: number; y: number };
  const floor = model && aimFloorPoint(model, lookValue(profile, fixture, values, "pan"), lookValue(profile, fixture, values, "tilt"), { w: room.w, d: room.d, items: [] });
  if (floor) {
    end = skyPoint(room, floor.x, floor.y);
    const dist = Math.max(1, Math.hypot(end.x - start.x, end.y - start.y));
    P = (end.x - start.x) / dist;
    Q = (end.y - start.y) / dist;
  } else {
    let theta = faceAngles[faceOf(fixture)];
    let length = 40;
    if (model) {
      const d = aimDirection(model, lookValue(profile, fixture, values, "pan"), lookValue(profile, fixture, values, "tilt"));
      theta = d.theta;
      length = 60 + 500 * Math.max(0, 1 - Math.abs(d.alpha - 90) / 90);
    }
    P = Math.sin(degToRad(theta));
    Q = Math.cos(degToRad(theta));
    end = { x: start.x + length * P, y: start.y + length * Q };
  }
  return {
    points: [
      [start.x, start.y],
      [end.x - Q * b, end.y + P * b],
      [end.x + Q * b, end.y - P * b],
    ],
    fill: fixtureColour(fixture, values).hex,
    opacity: 0.15 + 0.6 * f * master,
  };
}

export type SkyEffect =
  | { kind: "fog"; opacity: number; fill: string; puffs: { x: number; y: number; r: number }[] }
  | { kind: "flash"; x: number; y: number; r: number; fill: string; opacity: number }
  | { kind: "rays"; opacity: number; lines: { x1: number; y1: number; x2: number; y2: number; stroke: string }[] }
  | { kind: "dots"; opacity: number; dots: { x: number; y: number; r: number; fill: string }[] };

// Each beam of a look's facets in order: its facet, its number inside the facet and across all facets.
function beams(look: FixtureLook): { spread: number; rot: number; j: number; count: number; i: number }[] {
  const out: { spread: number; rot: number; j: number; count: number; i: number }[] = [];
  let i = 0;
  for (const facet of look.fan) {
    for (let j = 0; j < facet.count; j += 1) out.push({ spread: facet.spread, rot: facet.rot, j, count: facet.count, i: i++ });
  }
  return out;
}

export function skyEffect(
  fixture: ExpandedFixture,
  values: Values,
  master: number,
  t: number,
  room: SkyRoom,
  look?: FixtureLook,
): SkyEffect | null {
  const profile = findProfile(fixture.profile);
  if (!profile || !isEffectKind(profile.kind)) return null;
  const L = look ?? computeFixtureLook(profile, fixture, values, t);
  const p = L.level * master;
  const phi = degToRad(faceAngles[faceOf(fixture)]);
  const at = skyPoint(room, num(fixture.x, 0), num(fixture.y, 0));
  const along = { x: Math.sin(phi), y: Math.cos(phi) };
  if (profile.kind === "fog") {
    const fog = L.fog;
    if (fog <= 0.02) return null;
    const puffs = [0, 1, 2, 3].map((k) => {
      const x = 18 + k * (14 + 22 * fog) + ((12 * t) % 14);
      const side = 5 * Math.sin(t + k);
      return { x: at.x + along.x * x + along.y * side, y: at.y + along.y * x - along.x * side, r: 9 + k * (6 + 10 * fog) };
    });
    return { kind: "fog", opacity: 0.18 + 0.4 * fog, fill: "#c9c5d6", puffs };
  }
  if (p <= 0.01) return null;
  if (profile.kind === "strobe" || profile.kind === "blinder") {
    return {
      kind: "flash",
      x: at.x,
      y: at.y,
      r: 22 + 14 * p,
      fill: profile.kind === "blinder" ? "#FFD9A0" : "#FFFFFF",
      opacity: 0.25 + 0.55 * p,
    };
  }
  const colours = L.colors && L.colors.length > 0 ? L.colors : undefined;
  const plain = colours ? "" : fixtureColour(fixture, values).hex;
  const colourOf = (i: number) => (colours ? colours[i % colours.length]! : plain);
  if (profile.kind === "laser") {
    const dir0 = L.dir ? L.dir[0] : 0;
    const base = faceAngles[faceOf(fixture)] + dir0;
    return {
      kind: "rays",
      opacity: 0.85 * p,
      lines: beams(L).map(({ spread, rot, j, count, i }) => {
        const a = degToRad(base + Math.sin(rot + (2 * Math.PI * j) / count) * 2.2 * spread);
        return { x1: at.x, y1: at.y, x2: at.x + 150 * Math.sin(a), y2: at.y + 150 * Math.cos(a), stroke: colourOf(i) };
      }),
    };
  }
  return {
    kind: "dots",
    opacity: 0.8 * p,
    dots: beams(L).map(({ spread, rot, j, count, i }) => {
      const a = rot + (2 * Math.PI * j) / count;
      const r = (spread / 26) * 55;
      return { x: at.x + r * Math.cos(a), y: at.y + r * Math.sin(a), r: 4, fill: colourOf(i) };
    }),
  };
}

