// The expanded fixture list (parts of multi-part fixtures as fixtures), patch checks, automatic use.
import type { AutoUseFamily, FixtureProfile, ProfileMode } from "../profiles/types";
import { autoUseFamilies } from "../profiles/types";
import {
  channelsOf,
  findMode,
  findProfile,
  modeChannelCount,
  modeHasAttr,
  partsOf,
  profileDefault,
  registryVersion,
} from "../profiles/registry";
import { planOf } from "../plan/geometry";
import { faceAngles, faceOf, headHeight, hangOf, supportOf } from "../plan/mounting";
import type { ExpandedFixture, FixtureRecord, ShowDocument, VenuePlan } from "./types";
import { kPartsPerOwner, ownerId, partId } from "./ids";
import { clamp01, degToRad, isObject, list, num, own, putOwn } from "./safe";

export function fixturesOf(show: unknown): FixtureRecord[] {
  return list(own(show, "fixtures")).filter(isObject) as unknown as FixtureRecord[];
}

export function modeOf(fixture: { profile?: unknown; mode?: unknown }): { profile: FixtureProfile; mode: ProfileMode } | undefined {
  const profile = findProfile(fixture.profile);
  const mode = findMode(profile, fixture.mode);
  return profile && mode ? { profile, mode } : undefined;
}

export function fixtureHasAttr(fixture: { profile?: unknown; mode?: unknown }, attr: string): boolean {
  return modeHasAttr(modeOf(fixture)?.mode, attr);
}

function expandOne(fixture: FixtureRecord, plan: VenuePlan, out: ExpandedFixture[]): void {
  const found = modeOf(fixture);
  const parts = found ? partsOf(found.mode).slice(0, kPartsPerOwner) : [];
  if (!found || parts.length < 2) {
    out.push(fixture);
    return;
  }
  const size0 = num(list(found.profile.size)[0], 0);
  const s = size0 > 0.1 ? size0 : Math.min(1.6, 0.25 + 0.2 * parts.length);
  const phi = degToRad(faceAngles[faceOf(fixture)]);
  const along = { x: Math.cos(phi), y: -Math.sin(phi) };
  const depth = { x: Math.sin(phi), y: Math.cos(phi) };
  const mount = {
    ...(isObject(fixture.mount) ? fixture.mount : {}),
    on: supportOf(plan, fixture)?.id ?? 0,
    hang: hangOf(plan, fixture),
    z: headHeight(plan, fixture),
  };
  parts.forEach((part, index) => {
    const at = list(part.at);
    const a = num(at[0], 0);
    const b = num(at[1], 0);
    const offset = { x: a * s * along.x - b * 0.18 * depth.x, y: a * s * along.y - b * 0.18 * depth.y };
    const virtual: ExpandedFixture = {
      id: partId(fixture.id, index),
      name: `${fixture.name} · ${part.name}`,
      profile: part.profile.id,
      mode: part.profile.defaultMode,
      universe: fixture.universe,
      address: fixture.address,
      x: clamp01(num(fixture.x, 0) + offset.x / plan.w),
      y: clamp01(num(fixture.y, 0) + offset.y / plan.d),
      mount,
      parent: fixture.id,
      part: part.id,
    };
    if (fixture.autoUse !== undefined) virtual.autoUse = fixture.autoUse;
    out.push(virtual);
  });
}

const expandCache = new WeakMap<object, { plan: VenuePlan; version: number; result: ExpandedFixture[] }>();

// Cached while the document's fixtures list and plan are the same objects (and no profile arrived).
export function expandFixtures(show: unknown): ExpandedFixture[] {
  const fixtures = own(show, "fixtures");
  const plan = planOf(show);
  if (!Array.isArray(fixtures)) return [];
  const version = registryVersion();
  const hit = expandCache.get(fixtures);
  if (hit && hit.plan === plan && hit.version === version) return hit.result;
  const result: ExpandedFixture[] = [];
  for (const fixture of fixturesOf(show)) expandOne(fixture, plan, result);
  expandCache.set(fixtures, { plan, version, result });
  return result;
}

// A fixture's own id followed by the ids of its parts, to select it whole.
export function idsWithParts(show: unknown, id: number): number[] {
  return [id, ...expandFixtures(show).filter((f) => f.parent === id).map((f) => f.id)];
}

// The virtual id of the part a part follows, when its part record names another part of its owner.
export function followedPartOf(show: unknown, fixture: ExpandedFixture): number | undefined {
  if (fixture.parent === undefined) return undefined;
  const owner = fixturesOf(show).find((f) => f.id === fixture.parent);
  const found = owner && modeOf(owner);
  if (!found) return undefined;
  const parts = partsOf(found.mode).slice(0, kPartsPerOwner);
  const mine = parts.find((p) => p.id === fixture.part);
  if (!mine || typeof mine.follow !== "string" || mine.follow === mine.id) return undefined;
  const index = parts.findIndex((p) => p.id === mine.follow);
  return index >= 0 ? partId(fixture.parent, index) : undefined;
}

export function programmerValue(values: Record<string, number>, fixture: ExpandedFixture, attr: string): number {
  const v = own(values, `${fixture.id}.${attr}`);
  if (typeof v === "number") return v;
  return profileDefault(findProfile(fixture.profile), attr) ?? 0;
}

export function channelSpan(fixture: { profile?: unknown; mode?: unknown; address?: unknown }): [number, number] {
  const profile = findProfile(fixture.profile);
  const count = profile ? modeChannelCount(profile, fixture.mode) : 1;
  const address = num(fixture.address, 0);
  return [address, address + count - 1];
}

export function patchProblems(fixtures: readonly FixtureRecord[]): Record<string, string> {
  const problems: Record<string, string> = {};
  const spans = fixtures.map(channelSpan);
  fixtures.forEach((f, i) => {
    const end = spans[i]![1];
    if (end > 512) putOwn(problems, String(f.id), `dépasse le canal 512 (finit à ${end})`);
  });
  for (let i = 0; i < fixtures.length; i += 1) {
    const a = fixtures[i]!;
    const [si, ei] = spans[i]!;
    for (let j = i + 1; j < fixtures.length; j += 1) {
      const b = fixtures[j]!;
      if (a.universe !== b.universe) continue;
      const [sj, ej] = spans[j]!;
      if (si <= ej && sj <= ei) {
        putOwn(problems, String(a.id), `chevauche ${b.name}`);
        putOwn(problems, String(b.id), `chevauche ${a.name}`);
      }
    }
  }
  return problems;
}

export function firstFreeAddress(fixtures: readonly FixtureRecord[], universe: number, n: number): number {
  const spans = fixtures.filter((f) => f.universe === universe).map(channelSpan);
  let a = 1;
  for (;;) {
    const end = a + n - 1;
    const hit = spans.find(([s, e]) => s <= end && a <= e);
    if (!hit) return a;
    a = hit[1] + 1;
    if (a > 512) return 1;
  }
}

export function channelAttrs(fixture: { profile?: unknown; mode?: unknown }): string[] {
  return channelsOf(modeOf(fixture)?.mode).map((c) => (typeof c.attr === "string" ? c.attr : ""));
}

const kFamilyOrder: readonly AutoUseFamily[] = autoUseFamilies.map((f) => f.family);

// Known families in canonical order; undefined ("absent") when all five are allowed.
export function normaliseAutoUse(families: readonly unknown[]): AutoUseFamily[] | undefined {
  const kept = kFamilyOrder.filter((f) => families.includes(f));
  return kept.length === kFamilyOrder.length ? undefined : kept;
}

export type AutoUsePreset = "all" | "ambiance" | "color" | "none" | "custom";

export const autoUsePresets: ReadonlyArray<{ id: Exclude<AutoUsePreset, "custom">; label: string; hint: string; families: AutoUseFamily[] }> = [
  { id: "all", label: "Tout", hint: "toutes ses fonctions", families: [...kFamilyOrder] },
  { id: "ambiance", label: "Ambiance", hint: "intensité seule : juste un fader", families: ["intensity"] },
  { id: "color", label: "Couleur seule", hint: "seulement dans Couleurs", families: ["color"] },
  { id: "none", label: "Rien", hint: "hors page auto", families: [] },
];

export const customPresetLabel = "Personnalisé";

export function autoUsePresetOf(fixture: { autoUse?: unknown }): AutoUsePreset {
  const families = Array.isArray(fixture.autoUse) ? normaliseAutoUse(fixture.autoUse) ?? [...kFamilyOrder] : [...kFamilyOrder];
  const preset = autoUsePresets.find(
    (p) => p.families.length === families.length && p.families.every((f) => families.includes(f)),
  );
  return preset ? preset.id : "custom";
}

export function showFixtureById(show: ShowDocument, id: number): FixtureRecord | undefined {
  return fixturesOf(show).find((f) => f.id === ownerId(id));
}
