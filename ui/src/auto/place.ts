// Placing the automatic page in the show: what it replaces, its executor numbers, its scene ids and marks.
import { zonesOf } from "../plan/points";
import { execCountOf, kDefaultExecCount, kMaxExecutors } from "../show/operations";
import { isFiniteNumber, isObject, list, own } from "../show/safe";
import type { ExecutorRecord, SceneRecord, ShowDocument, Zone } from "../show/types";
import { defaultAutoSettings, generateAutoPage, type AutoSettings } from "./generate";

export interface AutoResult {
  first: number;
  last: number;
  count: number;
  scenes: number;
  families: { label: string; count: number }[];
  zone: Zone | null;
}

export type AutoPlacement = { show: ShowDocument; result: AutoResult } | { show: ShowDocument; result: null; full: true };

export const kPageTooLong = "La page ne tient pas au-delà de l'exécuteur 255 : vide des exécuteurs ou repars de zéro.";

/** The show's stored settings over the defaults (the generator reads theme, event, energy and zone). */
export function autoSettingsOf(show: ShowDocument): AutoSettings {
  const stored = isObject(show.autoProg) ? show.autoProg : {};
  const out: AutoSettings = { ...defaultAutoSettings };
  if (typeof stored.theme === "string") out.theme = stored.theme;
  if (typeof stored.event === "string") out.event = stored.event;
  if (stored.energy === 1 || stored.energy === 2 || stored.energy === 3) out.energy = stored.energy;
  if (typeof stored.impro === "boolean") out.impro = stored.impro;
  if (typeof stored.moods === "boolean") out.moods = stored.moods;
  if (isFiniteNumber(stored.zone)) out.zone = stored.zone;
  return out;
}

export function pageZone(show: ShowDocument, zone: unknown): Zone | null {
  return zonesOf(show).find((z) => z.id === zone) ?? null;
}

function zoneKey(record: unknown): unknown {
  const z = own(record, "zone");
  return isFiniteNumber(z) ? z : null;
}

function isAuto(record: unknown): boolean {
  return own(record, "auto") === true;
}

/** The automatic executors of a page (whole show when zone is null). */
export function previousPage(show: ShowDocument, zone: Zone | null): ExecutorRecord[] {
  const key = zone ? zone.id : null;
  return (list(show.executors).filter(isObject) as ExecutorRecord[]).filter((e) => isAuto(e) && zoneKey(e) === key);
}

/** Executors with cues that no generation made. */
export function handMadeExecutors(show: ShowDocument): ExecutorRecord[] {
  return (list(show.executors).filter(isObject) as ExecutorRecord[]).filter((e) => !isAuto(e) && list(e.cues).length > 0);
}

function nextSceneId(scenes: readonly SceneRecord[], executors: readonly ExecutorRecord[]): number {
  let top = 0;
  for (const s of scenes) if (isFiniteNumber(s.id) && s.id > top) top = Math.floor(s.id);
  // Above every id a kept cue still names, so a kept cue never comes to play a new scene.
  for (const e of executors) for (const cue of list(e.cues)) if (isFiniteNumber(cue) && cue > top) top = Math.floor(cue);
  return top + 1;
}

export function placeAutoPage(show: ShowDocument, settings: AutoSettings, matrix: boolean, fresh: boolean): AutoPlacement {
  const zone = pageZone(show, settings.zone);
  const { zone: _dropped, ...rest } = settings;
  void _dropped;
  const stored: AutoSettings = zone ? { ...rest, zone: zone.id } : rest;
  const key = zone ? zone.id : null;
  const executors = list(show.executors).filter(isObject) as ExecutorRecord[];
  const scenes = list(show.scenes).filter(isObject) as SceneRecord[];
  const previous = fresh ? [] : previousPage(show, zone);
  const keptExecs = fresh ? [] : executors.filter((e) => !previous.includes(e));
  const keptScenes = scenes.filter((s) => !(isAuto(s) && (fresh || zoneKey(s) === key)));
  const reduced: ShowDocument = { ...show, executors: keptExecs, scenes: keptScenes };
  if (fresh) reduced.execCount = kDefaultExecCount;

  const page = generateAutoPage(reduced, stored, zone, matrix);
  const g = page.executors.length;
  const occupied = new Set(keptExecs.filter((e) => list(e.cues).length > 0 && isFiniteNumber(e.id)).map((e) => e.id));
  const highest = Math.max(0, ...occupied);
  const lowestPrevious = previous.length > 0 ? Math.min(...previous.map((e) => e.id).filter(isFiniteNumber)) : undefined;
  const fits = (from: number) => Array.from({ length: g }, (_, i) => from + i).every((n) => !occupied.has(n));
  const first = lowestPrevious !== undefined && Number.isFinite(lowestPrevious) && fits(lowestPrevious) ? lowestPrevious : highest + 1;
  const last = first + g - 1;
  if (last > kMaxExecutors) return { show, result: null, full: true };

  const suffix = zone ? ` · ${zone.name}` : "";
  let sceneId = nextSceneId(keptScenes, keptExecs);
  const madeScenes: SceneRecord[] = [];
  const madeExecs: ExecutorRecord[] = page.executors.map((exec, i) => {
    const cues: number[] = [];
    for (const s of exec.scenes) {
      const record: SceneRecord = { id: sceneId, name: s.name + suffix, fade: s.fade, values: s.values, effects: s.effects, auto: true };
      if (s.matrix) record.matrix = s.matrix;
      if (s.swatch) record.swatch = s.swatch;
      if (zone) record.zone = zone.id;
      madeScenes.push(record);
      cues.push(sceneId);
      sceneId += 1;
    }
    const record: ExecutorRecord = {
      id: first + i,
      name: exec.name + suffix,
      named: true,
      auto: true,
      live: exec.live,
      priority: exec.priority,
      cues,
    };
    if (zone) record.zone = zone.id;
    return record;
  });
  const outside = keptExecs.filter((e) => !(isFiniteNumber(e.id) && e.id >= first && e.id <= last));
  const execCount = Math.max(fresh ? kDefaultExecCount : execCountOf(show), last, highest);
  const next: ShowDocument = {
    ...show,
    executors: [...outside, ...madeExecs].sort((a, b) => a.id - b.id),
    execCount,
    scenes: [...keptScenes, ...madeScenes],
    autoProg: { ...stored },
  };
  return {
    show: next,
    result: {
      first,
      last,
      count: g,
      scenes: madeScenes.length,
      families: page.families.map((f) => ({ label: f.label, count: f.fixtures.length })),
      zone,
    },
  };
}
