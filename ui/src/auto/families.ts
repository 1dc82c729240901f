// What the automatic page takes of the rig: taken fixtures, their families, areas the heads aim at, odd and follow fixtures.
import { aimModel, aimSolve } from "../aim/aim";
import { calibrationOf } from "../aim/compileAim";
import { planOf, itemsOf } from "../plan/geometry";
import { zoneOf, zonesOf } from "../plan/points";
import type { AutoUseFamily, FixtureProfile } from "../profiles/types";
import { familiesOf } from "../patch/autoUse";
import { mixesColour } from "../show/colour";
import { expandFixtures, followedPartOf } from "../show/fixtures";
import { num } from "../show/safe";
import type { ExpandedFixture, PlanItem, ShowDocument, VenuePlan, Zone } from "../show/types";
import { hasAttr, profileOf, put, type Values } from "./values";

export interface FixtureFamily {
  label: string;
  fixtures: ExpandedFixture[];
  movers: boolean;
  heads: boolean;
}

export function byPlanX(fixtures: readonly ExpandedFixture[]): ExpandedFixture[] {
  return [...fixtures].sort((a, b) => num(a.x, 0) - num(b.x, 0) || a.id - b.id);
}

const familyCache = new WeakMap<object, AutoUseFamily[]>();

export function uses(fixture: ExpandedFixture, family: AutoUseFamily): boolean {
  let families = familyCache.get(fixture);
  if (!families) familyCache.set(fixture, (families = familiesOf(fixture)));
  return families.includes(family);
}

/** The expanded fixtures the page may use, of one zone on a zone page, ordered by plan x then id. */
export function takenFixtures(show: ShowDocument, zone: Zone | null): ExpandedFixture[] {
  return byPlanX(
    expandFixtures(show).filter((f) => familiesOf(f).length > 0 && (zone === null || zoneOf(show, f.id)?.id === zone.id)),
  );
}

export function modelName(profile: FixtureProfile | undefined): string {
  const name = profile ? String(profile.short || profile.model || profile.id) : "";
  return name.replace(/\s*\d+$/, "");
}

export function hasPanTilt(fixture: ExpandedFixture): boolean {
  return hasAttr(fixture, "pan") && hasAttr(fixture, "tilt");
}

export function makesColour(fixture: ExpandedFixture): boolean {
  return hasAttr(fixture, "color") || mixesColour(profileOf(fixture));
}

export function hasIntensityChannel(fixture: ExpandedFixture): boolean {
  const profile = profileOf(fixture);
  const attrs = Array.isArray(profile?.intensity) && profile.intensity.length > 0 ? profile.intensity : ["dimmer"];
  return attrs.some((attr) => typeof attr === "string" && hasAttr(fixture, attr));
}

const kLeftOut = new Set(["laser", "fog", "strobe", "blinder", "other"]);

export function kindOf(fixture: ExpandedFixture): string {
  const kind = profileOf(fixture)?.kind;
  return typeof kind === "string" ? kind : "other";
}

function groupByModel(fixtures: readonly ExpandedFixture[], movers: boolean, heads: boolean): FixtureFamily[] {
  const out: FixtureFamily[] = [];
  for (const f of fixtures) {
    const label = modelName(profileOf(f));
    let family = out.find((x) => x.label === label);
    if (!family) out.push((family = { label, fixtures: [], movers, heads }));
    family.fixtures.push(f);
  }
  return out;
}

export function fixtureFamilies(show: ShowDocument, taken: readonly ExpandedFixture[]): FixtureFamily[] {
  let rest = byPlanX(taken).filter((f) => profileOf(f) !== undefined && !kLeftOut.has(kindOf(f)));
  const movers = rest.filter(hasPanTilt);
  rest = rest.filter((f) => !movers.includes(f));
  const byId = new Map(expandFixtures(show).map((f) => [f.id, f]));
  const heads = rest.filter((f) => {
    const followed = followedPartOf(show, f);
    const part = followed !== undefined ? byId.get(followed) : undefined;
    return part !== undefined && hasPanTilt(part) && (makesColour(f) || hasAttr(f, "dimmer"));
  });
  rest = rest.filter((f) => !heads.includes(f));
  const colour = rest.filter(makesColour);
  const allowed = colour.filter((f) => uses(f, "color"));
  const families = [...groupByModel(movers, true, false), ...groupByModel(heads, false, true)];
  if (allowed.length > 0) {
    const first = profileOf(allowed[0]!);
    const same = allowed.every((f) => f.profile === allowed[0]!.profile);
    const label = same && first ? String(first.short || first.model) : "Projecteurs";
    families.push({ label, fixtures: allowed, movers: false, heads: false });
  }
  families.push(...groupByModel(colour.filter((f) => !uses(f, "color")), false, false));
  return families;
}

export interface Area {
  x: number;
  y: number;
  width: number;
}

function firstItem(plan: VenuePlan, kind: PlanItem["kind"]): PlanItem | undefined {
  return itemsOf(plan).find((item) => item.kind === kind);
}

export function defaultArea(plan: VenuePlan): Area {
  const floor = firstItem(plan, "floor");
  if (floor) return { x: num(floor.x, 0), y: num(floor.y, 0), width: num(floor.w, 0) };
  return { x: plan.w / 2, y: plan.d * 0.6, width: plan.w * 0.6 };
}

/** Where a moving head's looks aim: its zone's area when the show has zones, else the dance floor. */
export function targetArea(show: ShowDocument, head: ExpandedFixture, taken: readonly ExpandedFixture[]): Area {
  const plan = planOf(show);
  const fallback = defaultArea(plan);
  const zone = zonesOf(show).length > 0 ? zoneOf(show, head.id) : undefined;
  if (!zone) return fallback;
  const floorWidth = firstItem(plan, "floor") ? fallback.width : plan.w * 0.6;
  const xs = taken.filter((f) => zoneOf(show, f.id)?.id === zone.id).map((f) => num(f.x, 0) * plan.w);
  const width = xs.length === 0 ? 3 : Math.min(Math.max(3, floorWidth), Math.max(3, Math.max(...xs) - Math.min(...xs) + 2));
  return { x: num(zone.x, 0) * plan.w, y: num(zone.y, 0) * plan.d, width };
}

export interface AreaGroup {
  area: Area;
  heads: ExpandedFixture[];
}

export function areaGroups(show: ShowDocument, heads: readonly ExpandedFixture[], taken: readonly ExpandedFixture[]): AreaGroup[] {
  const groups: AreaGroup[] = [];
  for (const head of heads) {
    const area = targetArea(show, head, taken);
    let group = groups.find((g) => g.area.x === area.x && g.area.y === area.y && g.area.width === area.width);
    if (!group) groups.push((group = { area, heads: [] }));
    group.heads.push(head);
  }
  return groups;
}

export type PositionLook = "Public" | "Croisé" | "Éventail" | "Au-dessus du public" | "Scène" | "DJ";

export function positionLookNames(show: ShowDocument): PositionLook[] {
  const plan = planOf(show);
  const names: PositionLook[] = ["Public", "Croisé", "Éventail", "Au-dessus du public"];
  if (firstItem(plan, "stage")) names.push("Scène");
  if (firstItem(plan, "booth")) names.push("DJ");
  return names;
}

function lookTarget(look: PositionLook, plan: VenuePlan, head: ExpandedFixture, i: number, n: number, a: Area): { x: number; y: number } | undefined {
  const hx = num(head.x, 0) * plan.w;
  switch (look) {
    case "Public":
      return { x: a.x, y: a.y };
    case "Croisé":
      return { x: Math.min(a.x + a.width / 2, Math.max(a.x - a.width / 2, 2 * a.x - hx)), y: a.y };
    case "Éventail":
      return { x: a.x - a.width / 2 + ((i + 0.5) / n) * a.width, y: a.y };
    case "Au-dessus du public":
      return { x: hx, y: plan.d + 25 };
    case "Scène": {
      const stage = firstItem(plan, "stage");
      return stage ? { x: num(stage.x, 0), y: num(stage.y, 0) + num(stage.d, 0) / 2 - 0.6 } : undefined;
    }
    case "DJ": {
      const booth = firstItem(plan, "booth");
      return booth ? { x: num(booth.x, 0), y: num(booth.y, 0) } : undefined;
    }
  }
}

/** Pan and tilt of each head aimed by its calibrated model; heads without a model get nothing. */
export function positionSet(show: ShowDocument, look: PositionLook, groups: readonly AreaGroup[]): Values {
  const plan = planOf(show);
  const out: Values = {};
  for (const group of groups) {
    group.heads.forEach((head, i) => {
      const model = aimModel(head, calibrationOf(show, head.id), plan);
      const target = lookTarget(look, plan, head, i, group.heads.length, group.area);
      if (!model || !target) return;
      const { pan, tilt } = aimSolve(model, target.x, target.y);
      put(out, head, "pan", pan);
      put(out, head, "tilt", tilt);
    });
  }
  return out;
}

/** In every family, the 1st, 3rd, 5th… of its fixtures that may take colour. */
export function oddFixtures(families: readonly FixtureFamily[]): ExpandedFixture[] {
  return families.flatMap((family) => family.fixtures.filter((f) => uses(f, "color")).filter((_, i) => i % 2 === 0));
}

/** The two fixtures whose colours the matrix looks follow, or null. */
export function followFixtures(families: readonly FixtureFamily[]): [number, number] | null {
  const lists = families
    .map((family) => family.fixtures.filter((f) => uses(f, "color") && makesColour(f)))
    .filter((l) => l.length > 0);
  const chosen =
    lists.find((l) => l.length >= 2 && l.every((f) => mixesColour(profileOf(f)))) ?? lists.find((l) => l.length >= 2) ?? lists[0];
  if (!chosen) return null;
  return [chosen[0]!.id, (chosen[1] ?? chosen[0]!).id];
}
