// The show document's validity test, the empty show and the migration applied to every loaded show.
import { registerProfiles } from "../profiles/registry";
import { freshDefaultPlan, itemsOf } from "../plan/geometry";
import { supportOf } from "../plan/mounting";
import type { ExecutorRecord, FixtureRecord, SceneRecord, ShowDocument } from "./types";
import { fixtureHasAttr } from "./fixtures";
import { cleanShortcuts } from "../live/shortcuts";
import { clamp, isFiniteNumber, isObject, list, num } from "./safe";

export const kNewShowName = "Nouveau show";
export const kNotAShow = "Ce fichier n'est pas un show Tembrin DMX.";

export const emptyShow: ShowDocument = Object.freeze({
  version: 1,
  name: kNewShowName,
  fixtures: Object.freeze([]) as unknown as FixtureRecord[],
}) as ShowDocument;

export function newShowDocument(): ShowDocument {
  return { version: 1, name: kNewShowName, fixtures: [], plan: freshDefaultPlan() };
}

export function isShowDocument(doc: unknown): doc is ShowDocument {
  return isObject(doc) && doc.version === 1 && Array.isArray(doc.fixtures);
}

function isInlineCue(cue: unknown): cue is Record<string, unknown> {
  return isObject(cue);
}

function maxSceneId(scenes: readonly unknown[]): number {
  let max = 0;
  for (const scene of scenes) {
    const id = isObject(scene) ? scene.id : undefined;
    if (isFiniteNumber(id) && id > max) max = id;
  }
  return max;
}

function migrateInlineCues(doc: ShowDocument): ShowDocument {
  const executors = list(doc.executors);
  const hasInline = executors.some((e) => isObject(e) && list(e.cues).some(isInlineCue));
  if (!hasInline) return doc;
  const scenes: unknown[] = [...list(doc.scenes)];
  let nextId = Math.floor(maxSceneId(scenes)) + 1;
  const rewritten = executors.map((exec) => {
    if (!isObject(exec)) return exec;
    const cues = list(exec.cues).map((cue) => {
      if (!isInlineCue(cue)) return cue;
      const scene: SceneRecord = {
        id: nextId,
        name: typeof cue.name === "string" ? cue.name : `Scène ${scenes.length + 1}`,
        fade: isFiniteNumber(cue.fade) ? cue.fade : 0,
        values: isObject(cue.values) ? (cue.values as Record<string, number>) : {},
        effects: Array.isArray(cue.effects) ? (cue.effects as SceneRecord["effects"]) : [],
      };
      nextId += 1;
      scenes.push(scene);
      return scene.id;
    });
    // Every other key of the executor (priority, live card, automatic marks) stays.
    return { ...exec, cues } as ExecutorRecord;
  });
  return { ...doc, executors: rewritten as ExecutorRecord[], scenes: scenes as SceneRecord[] };
}

function migratePlan(doc: ShowDocument): ShowDocument {
  if (doc.plan !== undefined) return doc;
  const plan = freshDefaultPlan();
  const stage = itemsOf(plan).find((item) => item.kind === "stage");
  const truss = itemsOf(plan).find((item) => item.kind === "truss");
  const fixtures = list(doc.fixtures).map((f) => {
    if (!isObject(f) || !stage || !truss) return f;
    const fixture = f as FixtureRecord;
    if (!fixtureHasAttr(fixture, "pan") || supportOf(plan, fixture)?.id !== stage.id) return f;
    const lo = truss.x - truss.w / 2;
    const hi = truss.x + truss.w / 2;
    return { ...fixture, x: clamp(num(fixture.x, 0) * plan.w, lo, hi) / plan.w, y: truss.y / plan.d };
  });
  return { ...doc, plan, fixtures: fixtures as FixtureRecord[] };
}

// A file's shortcuts keep only own keys with text targets; anything else in their place is dropped.
function migrateShortcuts(doc: ShowDocument): ShowDocument {
  if (!("shortcuts" in doc)) return doc;
  const shortcuts = cleanShortcuts(doc.shortcuts);
  if (shortcuts) return { ...doc, shortcuts };
  const { shortcuts: _dropped, ...rest } = doc;
  void _dropped;
  return rest as ShowDocument;
}

// Registers the show's profiles, turns inline cues into scenes, gives a plan to a show without one
// and keeps only readable shortcuts.
export function migrateShow(doc: ShowDocument): ShowDocument {
  if (Array.isArray(doc.profiles)) registerProfiles(doc.profiles);
  return migrateShortcuts(migratePlan(migrateInlineCues(doc)));
}
