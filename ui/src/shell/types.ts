// The page <-> shell contract: the object the desktop shell injects as window.__TEMBRIN__.

export interface TembrinShell {
  /** Sends one named command; resolves with its reply, rejects with the error text. */
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  /** Calls `callback(payload, event)` for each pushed event; returns the unlisten function. */
  listen(event: string, callback: (payload: unknown, event: string) => void): () => void;
  readonly version: string;
  readonly os: string;
  setTitle(text: string): Promise<void>;
  isFullscreen(): Promise<boolean>;
  setFullscreen(on: boolean): Promise<void>;
}

declare global {
  interface Window {
    __TEMBRIN__?: TembrinShell;
  }
}

/** The shell's object, or null in a plain browser (the preview). */
export function shell(): TembrinShell | null {
  return typeof window !== "undefined" && window.__TEMBRIN__ ? window.__TEMBRIN__ : null;
}
