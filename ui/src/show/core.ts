// What the show store needs of the core bridge and of the toasts, injected when the page starts.
import type { AimPointOut, AimSetupOut } from "../aim/compileAim";
import type { EffectSpecOut, ExecutorOut, FixtureOut } from "./compile";
import type { MatrixLookOut } from "./look";

export interface ValueChangeOut {
  fixture: number;
  attr: string;
  value: number | null;
}

// The same method names and arguments as coreBridge, so the bridge itself can be passed in.
export interface ShowCore {
  getShow(): Promise<unknown>;
  setShow(show: unknown, fixtures: FixtureOut[], executors: ExecutorOut[], aim: AimSetupOut): Promise<unknown>;
  setPoints(points: AimPointOut[]): Promise<unknown>;
  setValues(changes: ValueChangeOut[]): Promise<unknown>;
  clearValues(fixtures: number[] | null): Promise<unknown>;
  setEffects(effects: EffectSpecOut[]): Promise<unknown>;
  setMatrix(look: MatrixLookOut | null): Promise<unknown>;
  pulseAttr(fixtures: number[], attr: string, value: number, ms: number): Promise<unknown>;
}

export interface ShowStoreDeps {
  core: ShowCore;
  toast: (text: string) => void;
}

const detached: ShowCore = {
  getShow: async () => null,
  setShow: async () => null,
  setPoints: async () => null,
  setValues: async () => null,
  clearValues: async () => null,
  setEffects: async () => null,
  setMatrix: async () => null,
  pulseAttr: async () => null,
};

let deps: ShowStoreDeps = { core: detached, toast: () => {} };

export function connectShowStore(next: Partial<ShowStoreDeps>): void {
  deps = { ...deps, ...next };
}

export function core(): ShowCore {
  return deps.core;
}

export function toast(text: string): void {
  deps.toast(text);
}

// Programmer calls are fire-and-forget: what the engine does comes back in the status report.
export function fire(call: () => Promise<unknown>): void {
  try {
    call().catch(() => {});
  } catch {
    // A bridge that throws synchronously is treated like a refused call.
  }
}

export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
