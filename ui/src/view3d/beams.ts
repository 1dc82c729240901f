// Beam geometry of the 3D view: cone slots per profile, beam axes, split rays, cone sizes and spot decals.
// Everything writes into objects the caller keeps, so the frame loop allocates nothing.
import type { FixtureProfile } from "../profiles/types";
import type { Facet } from "../look/fixtureLook";
import { clamp, degToRad, isFiniteNumber, isObject, list } from "../show/safe";

export interface Vec3 {
  x: number;
  y: number;
  z: number;
}

export interface Ray {
  dir: Vec3;
  weight: number;
}

export const kMaxRays = 32;
// A ray longer than this hits nothing; a beam that hits nothing is drawn this long.
export const kRayReach = 40;
export const kOpenBeamLength = 30;

export function coneCount(profile: FixtureProfile): number {
  const beam = isObject(profile.beam3d) ? profile.beam3d : {};
  if (profile.kind === "laser") return 17;
  if (profile.kind === "effect" && isFiniteNumber(beam.rays)) {
    const r = Math.max(0, Math.floor(beam.rays));
    return r + Math.ceil(r / 2) + 1;
  }
  let n = 1;
  if (isObject(beam.prisms)) {
    for (const facets of Object.values(beam.prisms)) if (isFiniteNumber(facets)) n += Math.max(0, Math.floor(facets)) + 1;
  }
  if (beam.multipoint === true) n += 7;
  return n + Math.min(24, list(beam.lenses).length);
}

// The cone radius at the lens.
export function lensRadius(kind: unknown, isPart: boolean): number {
  if (kind === "laser") return 0.011;
  return isPart ? 0.03 : 0.05;
}

export interface BeamAngles {
  theta: number;
  alpha: number;
}

/**
 * The beam's direction in degrees: θ about the vertical from +z (the plan's y) towards +x, α from straight
 * down. `aimed` is the aiming model's answer for the source's pan and tilt, when there is a model.
 */
export function beamAngles(
  kind: unknown,
  faceDeg: number,
  hanging: boolean,
  aimed: BeamAngles | undefined,
  dir: readonly [number, number] | undefined,
  out: BeamAngles,
): BeamAngles {
  out.theta = faceDeg;
  out.alpha = hanging ? 0 : 180;
  if (aimed) {
    out.theta = aimed.theta;
    out.alpha = aimed.alpha;
  } else if (kind === "laser" || kind === "strobe" || kind === "blinder") {
    out.alpha = hanging ? 25 : 150;
  }
  if (dir) {
    out.theta += dir[0];
    out.alpha += hanging ? dir[1] : -dir[1];
  }
  return out;
}

export function beamAxis(angles: BeamAngles, out: Vec3): Vec3 {
  const t = degToRad(angles.theta);
  const a = degToRad(angles.alpha);
  out.x = Math.sin(a) * Math.sin(t);
  out.y = -Math.cos(a);
  out.z = Math.sin(a) * Math.cos(t);
  return normalise(out);
}

function normalise(v: Vec3): Vec3 {
  const n = Math.hypot(v.x, v.y, v.z);
  if (n > 0) {
    v.x /= n;
    v.y /= n;
    v.z /= n;
  }
  return v;
}

/** v = up × a normalised ((1, 0, 0) when a is nearly vertical), w = a × v normalised. */
export function sideVectors(a: Vec3, v: Vec3, w: Vec3): void {
  v.x = a.z;
  v.y = 0;
  v.z = -a.x;
  if (Math.hypot(v.x, v.z) < 1e-6) {
    v.x = 1;
    v.z = 0;
  }
  normalise(v);
  w.x = a.y * v.z - a.z * v.y;
  w.y = a.z * v.x - a.x * v.z;
  w.z = a.x * v.y - a.y * v.x;
  normalise(w);
}

export function makeRays(): Ray[] {
  return Array.from({ length: kMaxRays }, () => ({ dir: { x: 0, y: -1, z: 0 }, weight: 0 }));
}

function setRay(ray: Ray, x: number, y: number, z: number, weight: number): void {
  ray.dir.x = x;
  ray.dir.y = y;
  ray.dir.z = z;
  normalise(ray.dir);
  ray.weight = weight;
}

/** The rays of a beam along `a` split by its facets, into `rays`; returns how many were written. */
export function fillRays(a: Vec3, v: Vec3, w: Vec3, fan: readonly Facet[], rays: Ray[]): number {
  if (fan.length === 0) {
    setRay(rays[0]!, a.x, a.y, a.z, 1);
    return 1;
  }
  let total = 0;
  let central = false;
  for (const facet of fan) {
    total += Math.max(0, Math.floor(facet.count));
    central ||= facet.center;
  }
  const weight = total > 0 ? 1 / Math.sqrt(total) : 1;
  let n = 0;
  for (const facet of fan) {
    const count = Math.max(0, Math.floor(facet.count));
    const s = Math.sin(degToRad(facet.spread));
    const c = Math.cos(degToRad(facet.spread));
    for (let j = 0; j < count && n < kMaxRays - 1; j += 1) {
      const psi = facet.rot + (2 * Math.PI * j) / count;
      const rc = Math.cos(psi);
      const rs = Math.sin(psi);
      setRay(rays[n]!, a.x * c + (v.x * rc + w.x * rs) * s, a.y * c + (v.y * rc + w.y * rs) * s, a.z * c + (v.z * rc + w.z * rs) * s, weight);
      n += 1;
    }
  }
  if (central) {
    setRay(rays[n]!, a.x, a.y, a.z, 0.8);
    n += 1;
  }
  return n;
}

export interface ConeConstants {
  /** tan of the half angle */
  g: number;
  /** brightness factor: narrow beams look denser */
  b: number;
}

export function coneConstants(deg: number, out: ConeConstants): ConeConstants {
  out.g = Math.tan(degToRad(deg / 2));
  out.b = clamp(14 / deg, 0.35, 4);
  return out;
}

export function beamLength(hitDistance: number | undefined): number {
  return hitDistance === undefined ? kOpenBeamLength : Math.max(0.05, hitDistance);
}

export function coneEndRadius(r0: number, length: number, g: number): number {
  return r0 + length * g;
}

export function coneOpacity(weight: number, Z: number, b: number, haze: number, laser: boolean): number {
  return 0.2 * weight * Z * b * (0.25 + 1.1 * haze) * (laser ? 2.2 : 1);
}

export function decalOpacity(weight: number, Z: number, b: number): number {
  return Math.min(1, 0.75 * weight * Z * b);
}

export interface DecalBasis {
  d: Vec3;
  e: Vec3;
  /** scale along d (stretched on a slope) and along e */
  sd: number;
  se: number;
}

export function makeDecalBasis(): DecalBasis {
  return { d: { x: 1, y: 0, z: 0 }, e: { x: 0, y: 0, z: 1 }, sd: 1, se: 1 };
}

/** The spot's axes where `ray` meets a face of normal `n` (unit), turned by `rot` about n. */
export function decalBasis(ray: Vec3, n: Vec3, v: Vec3, rot: number, r: number, out: DecalBasis): DecalBasis {
  const dot = ray.x * n.x + ray.y * n.y + ray.z * n.z;
  const m = Math.abs(dot);
  const d = out.d;
  d.x = ray.x - n.x * dot;
  d.y = ray.y - n.y * dot;
  d.z = ray.z - n.z * dot;
  if (Math.hypot(d.x, d.y, d.z) < 1e-6) {
    d.x = v.x;
    d.y = v.y;
    d.z = v.z;
  }
  normalise(d);
  const e = out.e;
  e.x = n.y * d.z - n.z * d.y;
  e.y = n.z * d.x - n.x * d.z;
  e.z = n.x * d.y - n.y * d.x;
  normalise(e);
  if (rot !== 0) {
    const c = Math.cos(rot);
    const s = Math.sin(rot);
    const dx = d.x * c + e.x * s;
    const dy = d.y * c + e.y * s;
    const dz = d.z * c + e.z * s;
    e.x = e.x * c - d.x * s;
    e.y = e.y * c - d.y * s;
    e.z = e.z * c - d.z * s;
    d.x = dx;
    d.y = dy;
    d.z = dz;
  }
  out.sd = r * Math.min(4, 1 / Math.max(0.25, m));
  out.se = r;
  return out;
}

export function spotLightIntensity(Z: number, deg: number): number {
  return 26 * Z * clamp(10 / deg, 0.6, 2.2);
}

export function spotLightAngle(deg: number): number {
  return Math.min(Math.PI / 2.2, degToRad(deg / 2 + 2));
}

export interface Puff {
  x: number;
  y: number;
  z: number;
  scale: number;
  opacity: number;
}

/** Fog sprite i of a machine whose head is at (hx, hz), facing φ (radians), at output `fog`. */
export function fogPuff(i: number, t: number, fog: number, hx: number, hz: number, phi: number, out: Puff): Puff {
  const e = frac01(0.25 * t + i / 5);
  const q = 0.4 + e * (1.2 + 2.5 * fog);
  out.x = hx + Math.sin(phi) * q + 0.15 * Math.sin(0.7 * t + i);
  out.y = 0.25 + 0.9 * e;
  out.z = hz + Math.cos(phi) * q;
  out.scale = (0.9 + 2.8 * e) * (0.7 + fog);
  out.opacity = 0.55 * fog * (1 - 0.75 * e);
  return out;
}

function frac01(x: number): number {
  return x - Math.floor(x);
}

/** The fog level moves 4 % of the way towards 0.9 of the frame's strongest fog output. */
export function nextFogLevel(level: number, strongest: number): number {
  return level + 0.04 * (0.9 * strongest - level);
}

export function hazeDensity(haze: number): number {
  return 0.008 + 0.03 * haze;
}
