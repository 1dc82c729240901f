// Saved plans as the core keeps them: checking what get_plans returns, building a new one, the stored order.
import { itemsOf, planOf } from "../plan/geometry";
import { pointsOf, zonesOf } from "../plan/points";
import type { SavedPlan } from "../plan/operations";
import { fixturesOf } from "../show/fixtures";
import { isFiniteNumber, isObject, list } from "../show/safe";
import type { ShowDocument } from "../show/types";

export function isSavedPlan(value: unknown): value is SavedPlan {
  if (!isObject(value) || typeof value.name !== "string") return false;
  const plan = value.plan;
  return isObject(plan) && isFiniteNumber(plan.w) && plan.w > 0 && isFiniteNumber(plan.d) && plan.d > 0 && Array.isArray(plan.items);
}

export interface PlanList {
  plans: SavedPlan[];
  /** Entries that are not plans this console can read: kept, unchanged, after the others at every save. */
  others: unknown[];
}

const collator = new Intl.Collator("fr");

function sorted(plans: readonly SavedPlan[]): SavedPlan[] {
  return [...plans].sort((a, b) => collator.compare(a.name, b.name));
}

export function readPlanList(reply: unknown): PlanList {
  const plans: SavedPlan[] = [];
  const others: unknown[] = [];
  for (const entry of list(reply)) (isSavedPlan(entry) ? plans : others).push(entry);
  return { plans: sorted(plans), others };
}

export function storedList(list: PlanList): unknown[] {
  return [...sorted(list.plans), ...list.others];
}

export function withPlan(list: PlanList, saved: SavedPlan): PlanList {
  return { ...list, plans: sorted([...list.plans.filter((p) => p.name !== saved.name), saved]) };
}

export function withoutPlan(list: PlanList, name: string): PlanList {
  return { ...list, plans: list.plans.filter((p) => p.name !== name) };
}

function copy<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

export function buildSavedPlan(show: ShowDocument, name: string, now: Date): SavedPlan {
  const plan = planOf(show);
  const fixtures = fixturesOf(show);
  const names = new Map(fixtures.map((f) => [f.id, f.name]));
  return {
    name: name.trim(),
    saved: now.toISOString(),
    plan: copy({ ...plan, items: itemsOf(plan) }),
    fixtures: fixtures.map((f) => ({ name: f.name, x: f.x, y: f.y, ...(isObject(f.mount) ? { mount: copy(f.mount) } : {}) })),
    points: copy(pointsOf(show)),
    zones: zonesOf(show).map((z) => ({
      ...copy(z),
      fixtures: list(z.fixtures).flatMap((id) => {
        const fixtureName = names.get(id as number);
        return typeof fixtureName === "string" && fixtureName !== "" ? [fixtureName] : [];
      }),
    })),
  };
}

export function savedPlanDate(saved: string): string {
  const date = new Date(saved);
  return Number.isNaN(date.getTime()) ? "" : date.toLocaleDateString("fr-FR");
}
