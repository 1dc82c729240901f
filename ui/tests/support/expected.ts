// What "get_output" should show for compiled tables: defaults, default aiming, one cue, windows.
import { aimSolve, limitToWindow } from "../../src/aim/aim";
import type { AimFixtureOut, AimSetupOut } from "../../src/aim/compileAim";
import type { ExecutorOut, FixtureOut } from "../../src/show/compile";

export interface Tables {
  fixtures: FixtureOut[];
  executors: ExecutorOut[];
  aim: AimSetupOut;
}

type Frame = Map<string, number>;

function defaults(tables: Tables): { frame: Frame; intensity: Set<string> } {
  const frame: Frame = new Map();
  const intensity = new Set<string>();
  const aimed = new Map(tables.aim.fixtures.map((a) => [a.id, a]));
  for (const f of tables.fixtures) {
    const attrs = new Set<string>();
    for (const c of f.channels) {
      if (c.attr === "") continue;
      attrs.add(c.attr);
      const key = `${f.id}.${c.attr}`;
      if (frame.has(key)) continue;
      frame.set(key, c.default);
      if (c.intensity) intensity.add(key);
    }
    if (attrs.has("pan") && attrs.has("tilt")) frame.set(`${f.id}.aim`, aimed.get(f.id)?.home ?? 0);
  }
  return { frame, intensity };
}

function aimAt(frame: Frame, model: AimFixtureOut | undefined, tables: Tables, pointId: number): void {
  const point = tables.aim.points.find((p) => p.id === pointId);
  if (!model || !point || pointId === 0) return;
  const { pan, tilt } = aimSolve(model, point.x, point.y);
  frame.set(`${model.id}.pan`, pan);
  frame.set(`${model.id}.tilt`, tilt);
}

function finish(frame: Frame, tables: Tables): Record<string, number> {
  for (const a of tables.aim.fixtures) {
    const pan = frame.get(`${a.id}.pan`);
    const tilt = frame.get(`${a.id}.tilt`);
    if (pan !== undefined) frame.set(`${a.id}.pan`, limitToWindow(pan, a.window[0], a.window[1]));
    if (tilt !== undefined) frame.set(`${a.id}.tilt`, limitToWindow(tilt, a.window[2], a.window[3]));
  }
  const out: Record<string, number> = {};
  for (const [key, value] of [...frame].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))) {
    out[key] = Math.round(Math.min(65535, Math.max(0, value)));
  }
  return out;
}

function defaultAiming(frame: Frame, tables: Tables): void {
  const models = new Map(tables.aim.fixtures.map((a) => [a.id, a]));
  for (const f of tables.fixtures) aimAt(frame, models.get(f.id), tables, frame.get(`${f.id}.aim`) ?? 0);
}

export function idleOutput(tables: Tables): Record<string, number> {
  const { frame } = defaults(tables);
  defaultAiming(frame, tables);
  return finish(frame, tables);
}

// The output with the executor's first cue at full, leaving out fixtures its effects move.
export function goOutput(tables: Tables, exec: number): Record<string, number> {
  const { frame, intensity } = defaults(tables);
  defaultAiming(frame, tables);
  const cue = tables.executors.find((e) => e.id === exec)?.cues[0];
  if (!cue) return finish(frame, tables);
  for (const v of cue.values) {
    const key = `${v.fixture}.${v.attr}`;
    if (!frame.has(key)) continue;
    frame.set(key, intensity.has(key) ? Math.max(frame.get(key)!, v.value) : v.value);
  }
  const moved = new Set(cue.effects.flatMap((e) => e.fixtures.map(String)));
  const out = finish(frame, tables);
  for (const key of Object.keys(out)) if (moved.has(key.slice(0, key.indexOf(".")))) delete out[key];
  return out;
}

export function aimVectorOutput(
  tables: Tables,
  fixture: number,
  point: number,
): { pan: number | undefined; tilt: number | undefined } {
  const { frame } = defaults(tables);
  aimAt(frame, tables.aim.fixtures.find((a) => a.id === fixture), tables, point);
  const out = finish(frame, tables);
  return { pan: out[`${fixture}.pan`], tilt: out[`${fixture}.tilt`] };
}
