// Document edits on show info, fixtures, calibration, positions and palette-built executors.
import type { AutoUseFamily, FixtureProfile } from "../profiles/types";
import { findProfile, isBuiltInProfile, registerProfiles } from "../profiles/registry";
import { aimModel, aimSolve, limitToWindow, type PanTilt } from "../aim/aim";
import { calibrationOf } from "../aim/compileAim";
import { planOf } from "../plan/geometry";
import { aimPointList, homePointOf, zonesOf } from "../plan/points";
import { colourAttrs, colourValues } from "./colour";
import { effectColourList, effectInfo } from "./effects";
import { expandFixtures, fixtureHasAttr, fixturesOf, normaliseAutoUse, programmerValue } from "./fixtures";
import { ownerId } from "./ids";
import { isFiniteNumber, isObject, list, num, own, putOwn, withKey, withoutKey } from "./safe";
import type {
  EffectRecord,
  ExecutorRecord,
  ExpandedFixture,
  FixtureCalibration,
  FixtureRecord,
  PositionSlot,
  SceneRecord,
  ShowDocument,
} from "./types";

export const kMaxExecutors = 255;
export const kDefaultExecCount = 10;

export function setShowInfo(show: ShowDocument, info: { name?: string; notes?: string }): ShowDocument {
  const name = (info.name ?? show.name ?? "").trim();
  const next: ShowDocument = { ...show, name: name === "" ? "Sans nom" : name };
  if (info.notes !== undefined) {
    if (info.notes === "") delete next.notes;
    else next.notes = info.notes;
  }
  return next;
}

export function nextFixtureId(show: ShowDocument): number {
  let max = 0;
  for (const f of fixturesOf(show)) if (isFiniteNumber(f.id) && f.id > max) max = f.id;
  return Math.floor(max) + 1;
}

export function addFixtures(
  show: ShowDocument,
  records: readonly Omit<FixtureRecord, "id">[],
  profile?: FixtureProfile,
): { show: ShowDocument; ids: number[] } {
  let next: ShowDocument = { ...show };
  if (profile && !isBuiltInProfile(profile.id)) {
    registerProfiles([profile]);
    const profiles = list(show.profiles) as FixtureProfile[];
    if (!profiles.some((p) => isObject(p) && p.id === profile.id)) next.profiles = [...profiles, profile];
  }
  const first = nextFixtureId(show);
  const added = records.map((r, i) => ({ ...r, id: first + i }) as FixtureRecord);
  next = { ...next, fixtures: [...list(show.fixtures), ...added] as FixtureRecord[] };
  return { show: next, ids: added.map((f) => f.id) };
}

export function updateFixture(show: ShowDocument, id: number, patch: Partial<FixtureRecord>): ShowDocument {
  if (!fixturesOf(show).some((f) => f.id === id)) return show;
  return {
    ...show,
    fixtures: list(show.fixtures).map((f) => (isObject(f) && f.id === id ? { ...f, ...patch, id } : f)) as FixtureRecord[],
  };
}

// The owners of the ids and every virtual id they stand for (their parts).
export function ownersAndParts(show: ShowDocument, ids: readonly number[]): { owners: Set<number>; all: Set<number> } {
  const owners = new Set(ids.map(ownerId));
  const all = new Set<number>(owners);
  for (const f of expandFixtures(show)) if (f.parent !== undefined && owners.has(f.parent)) all.add(f.id);
  return { owners, all };
}

// Calibration and position entries go too, so a later fixture that reuses an id inherits nothing.
export function removeFixtures(show: ShowDocument, ids: readonly number[]): { show: ShowDocument; removed: Set<number> } {
  const { owners, all } = ownersAndParts(show, ids);
  const fixtures = list(show.fixtures).filter((f) => !(isObject(f) && owners.has(f.id as number))) as FixtureRecord[];
  const next: ShowDocument = { ...show, fixtures };
  if (Array.isArray(show.profiles)) {
    const used = new Set(fixtures.map((f) => f.profile));
    const profiles = show.profiles.filter((p) => isObject(p) && used.has(p.id as string));
    if (profiles.length > 0) next.profiles = profiles;
    else delete next.profiles;
  }
  if (Array.isArray(show.zones)) {
    next.zones = zonesOf(show).map((z) => ({ ...z, fixtures: list(z.fixtures).filter((f) => !owners.has(f as number)) as number[] }));
  }
  if (isObject(show.calibration)) {
    let calibration = show.calibration;
    for (const id of all) calibration = withoutKey(calibration, String(id));
    next.calibration = calibration;
  }
  if (Array.isArray(show.positions)) {
    next.positions = show.positions.map((slot) => {
      if (!isObject(slot) || !isObject(slot.values)) return slot;
      let values = slot.values as PositionSlot["values"];
      for (const id of all) values = withoutKey(values, String(id));
      return { ...slot, values } as PositionSlot;
    });
  }
  return { show: next, removed: all };
}

export function setAutoUse(show: ShowDocument, ids: readonly number[], families: readonly AutoUseFamily[]): ShowDocument {
  const owners = new Set(ids.map(ownerId));
  const normalised = normaliseAutoUse(families);
  return {
    ...show,
    fixtures: list(show.fixtures).map((f) => {
      if (!isObject(f) || !owners.has(f.id as number)) return f;
      const { autoUse: _old, ...rest } = f as FixtureRecord;
      void _old;
      return normalised ? { ...rest, autoUse: normalised } : rest;
    }) as FixtureRecord[],
  };
}

function calibrationMap(show: ShowDocument): Record<string, FixtureCalibration> {
  return isObject(show.calibration) ? show.calibration : {};
}

function calibrationRecord(show: ShowDocument, id: number): FixtureCalibration {
  const record = own(show.calibration, String(id));
  return isObject(record) ? (record as FixtureCalibration) : {};
}

export function calibrateCenter(
  show: ShowDocument,
  ids: readonly number[],
  values: Record<string, number>,
): { show: ShowDocument; count: number } {
  const expanded = expandFixtures(show);
  let calibration = calibrationMap(show);
  let count = 0;
  for (const id of ids) {
    const fixture = expanded.find((f) => f.id === id);
    if (!fixture) continue;
    const home = homePointOf(show, id);
    calibration = withKey(calibration, String(id), {
      ...calibrationRecord(show, id),
      panC: programmerValue(values, fixture, "pan"),
      tiltC: programmerValue(values, fixture, "tilt"),
      calX: home.x,
      calY: home.y,
    });
    count += 1;
  }
  return { show: count > 0 ? { ...show, calibration } : show, count };
}

// A key given as undefined is removed from the record.
export function setCalib(show: ShowDocument, ids: readonly number[], patch: Partial<FixtureCalibration>): ShowDocument {
  let calibration = calibrationMap(show);
  for (const id of ids) {
    const record: Record<string, unknown> = { ...calibrationRecord(show, id) };
    for (const [key, value] of Object.entries(patch)) {
      if (value === undefined) delete record[key];
      else putOwn(record, key, value);
    }
    calibration = withKey(calibration, String(id), record);
  }
  return { ...show, calibration };
}

export function clearCalib(show: ShowDocument, ids: readonly number[]): ShowDocument {
  let calibration = calibrationMap(show);
  for (const id of ids) {
    const window = calibrationRecord(show, id).window;
    calibration = withKey(calibration, String(id), window !== undefined ? { window } : {});
  }
  return { ...show, calibration };
}

const kMaxPositionSlots = 1000;

// What a head points with: its programmer pan and tilt, else the solve towards the point it is aimed
// at or rests on (its home point), inside its window; a head without pan and tilt has no position.
function pointedPanTilt(show: ShowDocument, fixture: ExpandedFixture, values: Record<string, number>): PanTilt | undefined {
  if (!fixtureHasAttr(fixture, "pan") || !fixtureHasAttr(fixture, "tilt")) return undefined;
  const set = (attr: string) => own(values, `${fixture.id}.${attr}`);
  const pan = set("pan");
  const tilt = set("tilt");
  let solved: PanTilt | undefined;
  if (!isFiniteNumber(pan) || !isFiniteNumber(tilt)) {
    const model = aimModel(fixture, calibrationOf(show, fixture.id), planOf(show));
    const aim = set("aim");
    const point = isFiniteNumber(aim) ? aimPointList(show).find((p) => p.id === Math.round(aim)) : homePointOf(show, fixture.id);
    if (model && point && isFiniteNumber(point.x) && isFiniteNumber(point.y)) {
      const plan = planOf(show);
      const raw = aimSolve(model, point.x * plan.w, point.y * plan.d);
      const w = model.window;
      solved = { pan: limitToWindow(raw.pan, w[0], w[1]), tilt: limitToWindow(raw.tilt, w[2], w[3]) };
    }
  }
  const pick = (given: unknown, attr: "pan" | "tilt") =>
    Math.round(isFiniteNumber(given) ? given : solved ? solved[attr] : programmerValue(values, fixture, attr));
  return { pan: pick(pan, "pan"), tilt: pick(tilt, "tilt") };
}

export function recordPosition(
  show: ShowDocument,
  slot: number,
  fixtures: readonly ExpandedFixture[],
  values: Record<string, number>,
): ShowDocument | undefined {
  if (fixtures.length === 0 || !Number.isInteger(slot) || slot < 0 || slot >= kMaxPositionSlots) return undefined;
  const stored: PositionSlot["values"] = {};
  for (const f of fixtures) {
    const pointed = pointedPanTilt(show, f, values);
    if (pointed) putOwn(stored, String(f.id), pointed);
  }
  if (Object.keys(stored).length === 0) return undefined;
  const positions = [...list(show.positions)] as (PositionSlot | null)[];
  while (positions.length <= slot) positions.push(null);
  positions[slot] = { name: `Pos. ${slot + 1}`, values: stored };
  return { ...show, positions };
}

export function deletePosition(show: ShowDocument, slot: number): ShowDocument {
  const positions = list(show.positions);
  if (!Number.isInteger(slot) || slot < 0 || slot >= positions.length) return show;
  return { ...show, positions: positions.map((p, i) => (i === slot ? null : p)) as (PositionSlot | null)[] };
}

export function positionSlot(show: ShowDocument, slot: number): PositionSlot | undefined {
  const record = list(show.positions)[slot];
  return isObject(record) && isObject(record.values) ? (record as unknown as PositionSlot) : undefined;
}

export function execCountOf(show: ShowDocument): number {
  const n = show.execCount;
  return Number.isInteger(n) && (n as number) >= 1 ? Math.min(kMaxExecutors, n as number) : kDefaultExecCount;
}

function executorsOf(show: ShowDocument): ExecutorRecord[] {
  return list(show.executors).filter(isObject) as unknown as ExecutorRecord[];
}

// Replaces (or appends) the record with that id, kept sorted by id.
export function upsertExecutor(show: ShowDocument, id: number, edit: (e: ExecutorRecord) => ExecutorRecord): ShowDocument {
  const list0 = list(show.executors);
  const found = executorsOf(show).find((e) => e.id === id);
  const edited = edit(found ?? { id, name: "", cues: [] });
  const others = list0.filter((e) => !(isObject(e) && e.id === id));
  const executors = [...others, edited].sort((a, b) => num(own(a, "id"), 0) - num(own(b, "id"), 0)) as ExecutorRecord[];
  return { ...show, executors };
}

export interface BuildItem {
  name: string;
  colour?: string;
  slot?: number;
  effect?: string;
}

export interface BuildRequest {
  kind: "color" | "position" | "effect";
  items: readonly BuildItem[];
  title: string;
  group: string;
}

const kPositionAttrs = ["pan", "tilt", "aim"];

function sortedByX(fixtures: readonly ExpandedFixture[]): ExpandedFixture[] {
  return [...fixtures].sort((a, b) => num(a.x, 0) - num(b.x, 0) || a.id - b.id);
}

// True when every executor the core can number already holds scenes.
export function executorsFull(show: ShowDocument): boolean {
  if (execCountOf(show) < kMaxExecutors) return false;
  const filled = new Set(executorsOf(show).filter((e) => list(e.cues).length > 0).map((e) => e.id));
  for (let id = 1; id <= kMaxExecutors; id += 1) if (!filled.has(id)) return false;
  return true;
}

export function buildExecutor(
  show: ShowDocument,
  request: BuildRequest,
  selected: readonly number[],
  values: Record<string, number>,
): { show: ShowDocument; exec: number; count: number } | null {
  const fixtures = sortedByX(expandFixtures(show).filter((f) => selected.includes(f.id)));
  if (fixtures.length === 0 || request.items.length === 0) return null;
  const ids = new Set(fixtures.map((f) => String(f.id)));
  const dropped = request.kind === "color" ? colourAttrs : request.kind === "position" ? kPositionAttrs : [];
  const base: Record<string, number> = {};
  for (const [key, value] of Object.entries(values)) {
    const dot = key.indexOf(".");
    if (dot > 0 && ids.has(key.slice(0, dot)) && !dropped.includes(key.slice(dot + 1))) putOwn(base, key, value);
  }
  const scenes = [...list(show.scenes)] as SceneRecord[];
  let sceneId = 1;
  for (const s of scenes) if (isObject(s) && isFiniteNumber(s.id) && s.id >= sceneId) sceneId = Math.floor(s.id) + 1;
  const made: number[] = [];
  for (const item of request.items) {
    const sceneValues = { ...base };
    const effects: EffectRecord[] = [];
    let yielded = false;
    if (request.kind === "color" && item.colour) {
      for (const f of fixtures) {
        const colour = colourValues(findProfile(f.profile), item.colour);
        if (!colour) continue;
        for (const [attr, v] of Object.entries(colour)) putOwn(sceneValues, `${f.id}.${attr}`, v);
        yielded = true;
      }
    } else if (request.kind === "position" && item.slot !== undefined) {
      const slot = positionSlot(show, item.slot);
      for (const f of fixtures) {
        const stored = slot && own(slot.values, String(f.id));
        if (!isObject(stored)) continue;
        if (isFiniteNumber(stored.pan)) putOwn(sceneValues, `${f.id}.pan`, stored.pan);
        if (isFiniteNumber(stored.tilt)) putOwn(sceneValues, `${f.id}.tilt`, stored.tilt);
        yielded = true;
      }
    } else if (request.kind === "effect" && item.effect) {
      const info = effectInfo(item.effect);
      if (info) {
        const effect: EffectRecord = { kind: info.kind, fixtures: fixtures.map((f) => f.id), beats: info.beats, size: info.size };
        const colors = info.kind === "colors" ? effectColourList(findProfile(fixtures[0]!.profile)) : undefined;
        if (colors) effect.colors = colors;
        effects.push(effect);
        yielded = true;
      }
    }
    if (!yielded) continue;
    scenes.push({ id: sceneId, name: `${item.name} · ${request.group}`, fade: 0, values: sceneValues, effects });
    made.push(sceneId);
    sceneId += 1;
  }
  if (made.length === 0) return null;
  const count = execCountOf(show);
  let exec = count + 1;
  for (let id = 1; id <= count; id += 1) {
    const record = executorsOf(show).find((e) => e.id === id);
    if (!record || list(record.cues).length === 0) {
      exec = id;
      break;
    }
  }
  // The core numbers executors with one byte: nothing is built past the last one.
  if (exec > kMaxExecutors) return null;
  let next: ShowDocument = exec > count ? { ...show, scenes, execCount: exec } : { ...show, scenes };
  next = upsertExecutor(next, exec, (e) => ({ ...e, name: `${request.title} · ${request.group}`, named: true, cues: made }));
  return { show: next, exec, count: made.length };
}
