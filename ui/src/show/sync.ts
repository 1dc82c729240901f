// Sending the show to the core: the one deferred timer, the immediate send and the live aim points.
import { aimPointsOut } from "../aim/compileAim";
import { compileShow } from "./compile";
import { core, errorText, fire, toast } from "./core";
import type { ShowDocument } from "./types";

export const kSyncDelayMs = 250;
export const kSyncRefusedLabel = "Show non transmis au moteur";

let timer: ReturnType<typeof setTimeout> | undefined;
let lastError: string | undefined;

export function cancelPendingSync(): void {
  if (timer !== undefined) clearTimeout(timer);
  timer = undefined;
}

export function hasPendingSync(): boolean {
  return timer !== undefined;
}

// Restarts the 250 ms wait; only the last call's action runs.
export function scheduleSync(action: () => void): void {
  cancelPendingSync();
  timer = setTimeout(() => {
    timer = undefined;
    action();
  }, kSyncDelayMs);
}

function reportRefusal(error: unknown): void {
  const text = errorText(error);
  console.error("[show]", text);
  // One toast per distinct refusal, so a show that keeps failing does not flood the operator.
  if (text === lastError) return;
  lastError = text;
  toast(`${kSyncRefusedLabel} : ${text}`);
}

// "set_show" with the document and its compiled tables; true when the core took it.
export async function sendShow(doc: ShowDocument): Promise<boolean> {
  try {
    const tables = compileShow(doc);
    await core().setShow(doc, tables.fixtures, tables.executors, tables.aim);
    lastError = undefined;
    return true;
  } catch (error) {
    reportRefusal(error);
    return false;
  }
}

export function sendAimPoints(doc: ShowDocument): void {
  fire(() => core().setPoints(aimPointsOut(doc)));
}

// For tests: forget the last refusal so its toast shows again.
export function resetSyncState(): void {
  cancelPendingSync();
  lastError = undefined;
}
