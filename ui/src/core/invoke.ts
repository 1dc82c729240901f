// One core call: through the shell's bridge when the page runs in the window, else the preview
// (never on the shell's own pages, where a missing bridge means no output at all).
import { kMissingBridgeText, pageMode } from "../shell/pageMode";
import { shell } from "../shell/types";

export type CommandArgs = Record<string, unknown>;

/** The text of a refusal, whether the bridge rejected with a text or something threw. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

export function invokeCommand<T>(
  command: string,
  args: CommandArgs | undefined,
  preview: () => T,
): Promise<T> {
  const bridge = shell();
  if (bridge) return bridge.invoke<T>(command, args);
  if (pageMode() === "missing-bridge") return Promise.reject(kMissingBridgeText);
  try {
    return Promise.resolve(preview());
  } catch (error) {
    // The preview refuses the way the core does: with the text alone.
    return Promise.reject(errorText(error));
  }
}
