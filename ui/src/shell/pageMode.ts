// Whether the page talks to the core through the shell, runs the browser preview, or lost its bridge.

/** The protocol of the desktop shell's own pages (its custom scheme). */
export const kShellProtocol = "tembrin:";

export const kMissingBridgeText =
  "Le lien avec le moteur manque : aucune sortie DMX n'est envoyée. Relancez Tembrin DMX.";

export type PageMode = "shell" | "preview" | "missing-bridge";

/** A page served by the shell without its bridge must not pose as a working console. */
export function pageModeOf(protocol: string, hasBridge: boolean): PageMode {
  if (hasBridge) return "shell";
  return protocol.toLowerCase() === kShellProtocol ? "missing-bridge" : "preview";
}

export function pageMode(): PageMode {
  if (typeof window === "undefined") return "preview";
  return pageModeOf(window.location?.protocol ?? "", Boolean(window.__TEMBRIN__));
}
