// The window capture (four limits pushed with the head, then checked) and the window test loop.
import { pluralCount } from "../common/text";

export type Window4 = [number, number, number, number];
export type LimitKey = "left" | "right" | "top" | "bottom";

export interface WindowStep {
  key: LimitKey;
  name: string;
  hint: string;
  button: string;
  axis: "pan" | "tilt";
}

export const windowSteps: readonly WindowStep[] = [
  { key: "left", name: "Gauche", hint: "Pousse la lyre le plus à gauche où elle a le droit d'aller.", button: "Valider la gauche", axis: "pan" },
  { key: "right", name: "Droite", hint: "Puis le plus à droite.", button: "Valider la droite", axis: "pan" },
  { key: "top", name: "Haut", hint: "Le plus haut (pas dans les yeux du public, pas au plafond).", button: "Valider le haut", axis: "tilt" },
  { key: "bottom", name: "Bas", hint: "Le plus bas.", button: "Valider le bas", axis: "tilt" },
];

export const kMinWindowSpan = 800;

export type WindowScope = "selection" | "model" | "all";

// The heads a captured window, or "Pas de limite", applies to under "Appliquer à".
export function scopeHeads<T extends { profile?: unknown }>(scope: WindowScope, chosen: readonly T[], listed: readonly T[]): T[] {
  if (scope === "selection") return [...chosen];
  if (scope === "all") return [...listed];
  const models = new Set(chosen.map((h) => h.profile));
  return listed.filter((h) => models.has(h.profile));
}

export interface Capture {
  // The chosen heads when the capture started, in list order.
  heads: number[];
  limits: Partial<Record<LimitKey, number>>;
}

export function startCapture(heads: readonly number[]): Capture {
  return { heads: [...heads], limits: {} };
}

export function currentStep(capture: Capture): WindowStep | undefined {
  return windowSteps.find((s) => capture.limits[s.key] === undefined);
}

export type CaptureOutcome =
  | { kind: "more"; capture: Capture }
  | { kind: "tooClose"; capture: Capture; toast: string }
  | { kind: "done"; window: Window4 };

// Validating a step, or redoing one already captured, at the reference head's current position.
export function captureLimit(capture: Capture, key: LimitKey, pan: number, tilt: number): CaptureOutcome {
  const step = windowSteps.find((s) => s.key === key)!;
  const limits = { ...capture.limits, [key]: Math.round(step.axis === "pan" ? pan : tilt) };
  const { left, right, top, bottom } = limits;
  if (left === undefined || right === undefined || top === undefined || bottom === undefined) {
    return { kind: "more", capture: { ...capture, limits } };
  }
  const window: Window4 = [Math.min(left, right), Math.max(left, right), Math.min(top, bottom), Math.max(top, bottom)];
  if (window[1] - window[0] < kMinWindowSpan) {
    return { kind: "tooClose", capture: { ...capture, limits: { top, bottom } }, toast: "Gauche et droite sont trop proches : refais-les." };
  }
  if (window[3] - window[2] < kMinWindowSpan) {
    return { kind: "tooClose", capture: { ...capture, limits: { left, right } }, toast: "Haut et bas sont trop proches : refais-les." };
  }
  return { kind: "done", window };
}

export function insideWindow(window: Window4, pan: number, tilt: number): boolean {
  return pan >= window[0] && pan <= window[1] && tilt >= window[2] && tilt <= window[3];
}

export function appliedToast(count: number, outside: readonly string[]): string {
  const head = `Fenêtre appliquée à ${pluralCount(count, "lyre")}.`;
  if (outside.length > 0) return `${head} Attention : le centre est hors de la fenêtre pour ${outside.join(", ")}.`;
  return `${head} « Tester » lui fait faire le tour.`;
}

// Corners in test order: (pan min, tilt max), (pan max, tilt max), (pan max, tilt min), (pan min, tilt min).
export function windowCorner(window: Window4, k: number): { pan: number; tilt: number } {
  const corner = k % 4;
  return {
    pan: corner === 0 || corner === 3 ? window[0] : window[1],
    tilt: corner === 0 || corner === 1 ? window[3] : window[2],
  };
}

export const kTestStepMs = 1600;
export const kTestSteps = 5;

export interface TestTimers {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface TestActions {
  setValues(values: Record<string, Record<string, number>>): void;
  aimAtHome(ids: readonly number[]): void;
  ended(): void;
}

// Dimmer up, then the five corner steps 1600 ms apart, then home for the calibrated heads.
// Answers the stop, which leaves the heads where they are.
export function runWindowTest(
  heads: readonly { id: number; window: Window4; calibrated: boolean }[],
  timers: TestTimers,
  actions: TestActions,
): () => void {
  let handle: unknown;
  let stopped = false;
  const dimmers: Record<string, Record<string, number>> = {};
  for (const h of heads) dimmers[String(h.id)] = { dimmer: 65535 };
  actions.setValues(dimmers);
  const step = (k: number) => {
    if (stopped) return;
    if (k >= kTestSteps) {
      const home = heads.filter((h) => h.calibrated).map((h) => h.id);
      if (home.length > 0) actions.aimAtHome(home);
      stopped = true;
      actions.ended();
      return;
    }
    const values: Record<string, Record<string, number>> = {};
    for (const h of heads) values[String(h.id)] = windowCorner(h.window, k);
    actions.setValues(values);
    handle = timers.setTimeout(() => step(k + 1), kTestStepMs);
  };
  step(0);
  return () => {
    if (stopped) return;
    stopped = true;
    timers.clearTimeout(handle);
  };
}
