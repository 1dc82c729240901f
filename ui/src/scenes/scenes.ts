// Scenes and executor cells of the show document: the pure edits, the tiles' colours and the tap clock.
import { controlFor, findProfile } from "../profiles/registry";
import type { WheelControl } from "../profiles/types";
import { emitterHex, mixedEmitters, mixesColour, wheelPosition } from "../show/colour";
import { effectName } from "../show/effects";
import { expandFixtures, fixturesOf } from "../show/fixtures";
import { isTubeId } from "../show/ids";
import { execCountOf, kMaxExecutors, upsertExecutor } from "../show/operations";
import { isFiniteNumber, isObject, list, own } from "../show/safe";
import type { EffectRecord, ExecutorRecord, MatrixLookDoc, SceneRecord, ShowDocument } from "../show/types";

export const sceneDragType = "application/x-tembrin-scene";

export const priorityLevels: ReadonlyArray<{ value: number; label: string; mark: string }> = [
  { value: -1, label: "Basse", mark: "↓" },
  { value: 0, label: "Normale", mark: "" },
  { value: 1, label: "Haute", mark: "↑" },
  { value: 2, label: "Maximale", mark: "↑↑" },
];

export const priorityTip =
  "Sur les mêmes canaux, l'exécuteur de priorité plus haute prend le dessus (intensité comprise). À priorité égale : la plus forte intensité, et le dernier lancé pour le reste.";

export const fadePresets: readonly number[] = [0, 0.5, 1, 2, 3, 5, 8, 12];

export function fadeChoices(current: number): number[] {
  return fadePresets.includes(current) || !isFiniteNumber(current) ? [...fadePresets] : [...fadePresets, current].sort((a, b) => a - b);
}

export function fadeText(fade: number): string {
  if (!isFiniteNumber(fade) || fade === 0) return "direct";
  return `${String(fade).replace(".", ",")} s`;
}

export function plural(n: number): string {
  return n > 1 ? "s" : "";
}

export function scenesOf(show: ShowDocument): SceneRecord[] {
  return list(show.scenes).filter((s) => isObject(s) && isFiniteNumber(s.id)) as SceneRecord[];
}

export function executorsOf(show: ShowDocument): ExecutorRecord[] {
  return list(show.executors).filter((e) => isObject(e) && isFiniteNumber(e.id)) as ExecutorRecord[];
}

export function executorOf(show: ShowDocument, id: number): ExecutorRecord | undefined {
  return executorsOf(show).find((e) => e.id === id);
}

export function cuesOf(exec: ExecutorRecord | undefined): number[] {
  return list(exec?.cues).map((c) => (typeof c === "number" ? c : -1));
}

export function sceneById(show: ShowDocument, id: number): SceneRecord | undefined {
  return scenesOf(show).find((s) => s.id === id);
}

export function sceneName(show: ShowDocument, id: number): string {
  return sceneById(show, id)?.name ?? "scène supprimée";
}

export function effectLabels(effects: unknown): string {
  return list(effects)
    .map((e) => (isObject(e) && typeof e.kind === "string" ? effectName(e.kind) : ""))
    .filter((t) => t !== "")
    .join(", ");
}

function nextSceneId(show: ShowDocument): number {
  let max = 0;
  for (const s of scenesOf(show)) if (s.id > max) max = Math.floor(s.id);
  return max + 1;
}

export function defaultSceneName(show: ShowDocument): string {
  return `Scène ${scenesOf(show).length + 1}`;
}

export interface ProgrammerContent {
  values: Record<string, number>;
  effects: EffectRecord[];
  matrix: MatrixLookDoc | null;
}

function content(p: ProgrammerContent): Pick<SceneRecord, "values" | "effects" | "matrix"> {
  const out: Pick<SceneRecord, "values" | "effects" | "matrix"> = {
    values: { ...p.values },
    effects: JSON.parse(JSON.stringify(p.effects)) as EffectRecord[],
  };
  if (p.matrix) out.matrix = JSON.parse(JSON.stringify(p.matrix)) as MatrixLookDoc;
  return out;
}

function withScenes(show: ShowDocument, scenes: SceneRecord[]): ShowDocument {
  return { ...show, scenes };
}

function validExecId(id: unknown): id is number {
  return Number.isInteger(id) && (id as number) >= 1 && (id as number) <= kMaxExecutors;
}

export interface RecordRequest {
  name: string;
  fade: number;
  exec: number | null;
  replace: number | null;
}

export function recordScene(show: ShowDocument, p: ProgrammerContent, r: RecordRequest): { show: ShowDocument; id: number } {
  const name = r.name.trim() === "" ? defaultSceneName(show) : r.name;
  const fade = isFiniteNumber(r.fade) && r.fade >= 0 ? r.fade : 0;
  const made = content(p);
  const scenes = list(show.scenes) as SceneRecord[];
  const replaced = r.replace !== null ? scenes.findIndex((s) => isObject(s) && s.id === r.replace) : -1;
  let next: ShowDocument;
  let id: number;
  if (replaced >= 0) {
    const { matrix: _old, ...old } = scenes[replaced]!;
    void _old;
    id = old.id;
    next = withScenes(show, scenes.map((s, i) => (i === replaced ? { ...old, name, fade, ...made } : s)));
  } else {
    id = nextSceneId(show);
    next = withScenes(show, [...scenes, { id, name, fade, ...made }]);
  }
  if (r.exec !== null && validExecId(r.exec)) next = addToExec(next, r.exec, id).show;
  return { show: next, id };
}

export function updateScene(show: ShowDocument, id: number, patch: Partial<SceneRecord>): ShowDocument {
  const scenes = list(show.scenes) as SceneRecord[];
  if (!scenes.some((s) => isObject(s) && s.id === id)) return show;
  return withScenes(show, scenes.map((s) => (isObject(s) && s.id === id ? { ...s, ...patch, id } : s)));
}

export function deleteScene(show: ShowDocument, id: number): ShowDocument {
  const scenes = (list(show.scenes) as SceneRecord[]).filter((s) => !(isObject(s) && s.id === id));
  const executors = list(show.executors).map((e) =>
    isObject(e) && Array.isArray(e.cues) ? { ...e, cues: e.cues.filter((c) => c !== id) } : e,
  ) as ExecutorRecord[];
  return { ...show, scenes, executors };
}

export function duplicateScene(show: ShowDocument, id: number): { show: ShowDocument; id: number } {
  const scene = sceneById(show, id);
  if (!scene) return { show, id: -1 };
  const copy = JSON.parse(JSON.stringify(scene)) as SceneRecord;
  const newId = nextSceneId(show);
  return { show: withScenes(show, [...(list(show.scenes) as SceneRecord[]), { ...copy, id: newId, name: `${scene.name} (copie)` }]), id: newId };
}

export function executorsHolding(show: ShowDocument, sceneId: number): number[] {
  return executorsOf(show)
    .filter((e) => cuesOf(e).includes(sceneId))
    .map((e) => e.id);
}

export function addToExec(show: ShowDocument, exec: number, sceneId: number): { show: ShowDocument; index: number } {
  if (!validExecId(exec)) return { show, index: -1 };
  const index = cuesOf(executorOf(show, exec)).length;
  let next = upsertExecutor(show, exec, (e) => ({ ...e, cues: [...list(e.cues), sceneId] }));
  if (exec > execCountOf(show)) next = { ...next, execCount: exec };
  return { show: next, index };
}

function editCues(show: ShowDocument, exec: number, edit: (cues: unknown[]) => unknown[] | null): ShowDocument {
  const record = executorOf(show, exec);
  if (!record) return show;
  const cues = edit([...list(record.cues)]);
  return cues ? upsertExecutor(show, exec, (e) => ({ ...e, cues })) : show;
}

export function removeFromExec(show: ShowDocument, exec: number, index: number): ShowDocument {
  return editCues(show, exec, (cues) => (index >= 0 && index < cues.length ? cues.filter((_, i) => i !== index) : null));
}

export function moveInExec(show: ShowDocument, exec: number, index: number, step: number): ShowDocument {
  return editCues(show, exec, (cues) => {
    const other = index + step;
    if (index < 0 || index >= cues.length || other < 0 || other >= cues.length) return null;
    [cues[index], cues[other]] = [cues[other], cues[index]];
    return cues;
  });
}

export function swapExecutors(show: ShowDocument, a: number, b: number): ShowDocument {
  if (a === b || !validExecId(a) || !validExecId(b)) return show;
  const executors = list(show.executors)
    .map((e) => (isObject(e) && e.id === a ? { ...e, id: b } : isObject(e) && e.id === b ? { ...e, id: a } : e))
    .sort((x, y) => Number(own(x, "id") ?? 0) - Number(own(y, "id") ?? 0)) as ExecutorRecord[];
  return { ...show, executors, execCount: Math.max(execCountOf(show), a, b) };
}

export function setExecPriority(show: ShowDocument, exec: number, priority: number): ShowDocument {
  return validExecId(exec) ? upsertExecutor(show, exec, (e) => ({ ...e, priority })) : show;
}

export function renameExecutor(show: ShowDocument, exec: number, name: string): ShowDocument {
  return validExecId(exec) ? upsertExecutor(show, exec, (e) => ({ ...e, name, named: name.trim() !== "" })) : show;
}

export function addExecutor(show: ShowDocument): { show: ShowDocument; count: number } {
  const count = execCountOf(show);
  if (count >= kMaxExecutors) return { show, count };
  return { show: { ...show, execCount: count + 1 }, count: count + 1 };
}

export function canRemoveLastExecutor(show: ShowDocument): boolean {
  const count = execCountOf(show);
  return count > 1 && cuesOf(executorOf(show, count)).length === 0;
}

export function removeLastExecutor(show: ShowDocument): { show: ShowDocument; done: boolean } {
  if (!canRemoveLastExecutor(show)) return { show, done: false };
  const count = execCountOf(show);
  const executors = list(show.executors).filter((e) => !(isObject(e) && e.id === count)) as ExecutorRecord[];
  return { show: { ...show, executors, execCount: count - 1 }, done: true };
}

export function clearExec(show: ShowDocument, exec: number): ShowDocument {
  return executorOf(show, exec) ? upsertExecutor(show, exec, (e) => ({ ...e, name: "", cues: [] })) : show;
}

export function clearAllExecutors(show: ShowDocument): ShowDocument {
  const scenes = (list(show.scenes) as SceneRecord[]).filter((s) => !(isObject(s) && s.auto === true));
  return { ...show, executors: [], execCount: 10, scenes };
}

// ---- Tiles ----

const hex2 = (v: number) => Math.round(Math.min(255, Math.max(0, v))).toString(16).padStart(2, "0");

function wheelOf(profile: ReturnType<typeof findProfile>): WheelControl | undefined {
  const control = controlFor(profile, "color");
  return control?.type === "wheel" ? control : undefined;
}

export function sceneColours(scene: SceneRecord, show: ShowDocument): { colours: string[]; dimmer: number } {
  const set = new Set<string>();
  const swatch = typeof scene.swatch === "string" ? scene.swatch : undefined;
  if (swatch) set.add(swatch);
  let dimmer = -1;
  const values = isObject(scene.values) ? scene.values : {};
  const expanded = expandFixtures(show);
  const byId = new Map(expanded.map((f) => [f.id, f]));
  const tubes = new Map<number, Record<string, number>>();
  for (const [key, value] of Object.entries(values)) {
    const dot = key.indexOf(".");
    if (dot <= 0 || !isFiniteNumber(value)) continue;
    const id = Number(key.slice(0, dot));
    const attr = key.slice(dot + 1);
    if (isTubeId(id)) {
      const t = tubes.get(id) ?? {};
      t[attr] = value;
      tubes.set(id, t);
      continue;
    }
    if (attr === "dimmer") dimmer = Math.max(dimmer, value / 65535);
    else if (attr === "color") {
      const f = byId.get(id);
      const slot = f ? wheelPosition(wheelOf(findProfile(f.profile)), value >> 8).slot : undefined;
      if (slot?.hex) set.add(slot.hex);
    }
  }
  const patched = fixturesOf(show);
  for (const effect of list(scene.effects)) {
    if (!isObject(effect) || !Array.isArray(effect.colors) || effect.colors.length === 0) continue;
    const members = new Set(list(effect.fixtures));
    const first = patched.find((f) => members.has(f.id));
    const wheel = first ? wheelOf(findProfile(first.profile)) : undefined;
    if (!wheel) continue;
    for (const c of effect.colors) {
      const slot = isFiniteNumber(c) ? wheelPosition(wheel, c >> 8).slot : undefined;
      if (slot?.hex) set.add(slot.hex);
    }
  }
  if (isObject(scene.matrix)) {
    for (const c of list(scene.matrix.colors)) {
      if (Array.isArray(c) && c.length >= 3) set.add(`#${hex2(Number(c[0]))}${hex2(Number(c[1]))}${hex2(Number(c[2]))}`);
    }
  }
  for (const t of tubes.values()) {
    if (!((t.mix ?? 0) > 0)) continue;
    set.add(`#${hex2((t.red ?? 0) / 257)}${hex2((t.green ?? 0) / 257)}${hex2((t.blue ?? 0) / 257)}`);
  }
  for (const f of expanded) {
    const profile = findProfile(f.profile);
    if (!mixesColour(profile)) continue;
    const emitters = mixedEmitters(profile);
    if (!emitters.some((e) => isFiniteNumber(values[`${f.id}.${e}`]))) continue;
    const levels: Record<string, number> = {};
    for (const e of emitters) {
      const v = values[`${f.id}.${e}`];
      const d = own(profile?.defaults, e);
      levels[e] = (isFiniteNumber(v) ? v : isFiniteNumber(d) ? d : 0) / 65535;
    }
    const hex = emitterHex(levels);
    if (hex !== "#000000") set.add(hex);
  }
  const colours = swatch ? [swatch] : [...set].slice(0, 6);
  return { colours, dimmer };
}

// The fixtures and tubes a scene touches, for the tile's content line.
export function sceneContent(scene: SceneRecord): string {
  const fixtures = new Set<number>();
  const tubes = new Set<number>();
  for (const key of Object.keys(isObject(scene.values) ? scene.values : {})) {
    const id = Number(key.slice(0, key.indexOf(".")));
    if (!Number.isFinite(id)) continue;
    (isTubeId(id) ? tubes : fixtures).add(id);
  }
  let text = `${fixtures.size} app.`;
  if (tubes.size > 0) text += ` · ${tubes.size} ${tubes.size > 1 ? "tubes" : "tube"}`;
  if (isObject(scene.matrix)) text += " · motif";
  const labels = effectLabels(scene.effects);
  if (labels) text += ` · ${labels}`;
  return text;
}

// ---- Tap tempo ----

export function tapTempo(taps: readonly number[], now: number): { taps: number[]; bpm: number | null } {
  const last = taps[taps.length - 1];
  const next = last !== undefined && now - last > 2000 ? [now] : [...taps, now].slice(-6);
  if (next.length < 2) return { taps: next, bpm: null };
  const average = (next[next.length - 1]! - next[0]!) / (next.length - 1);
  const bpm = Math.min(300, Math.max(30, Math.round((60000 / average) * 10) / 10));
  return { taps: next, bpm };
}
