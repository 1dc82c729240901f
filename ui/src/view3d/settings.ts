// The 3D view's own settings, kept in local storage: haze density and the crowd.
export interface View3dSettings {
  haze: number;
  people: boolean;
}

export const kView3dKey = "tembrin-3d";
export const defaultView3dSettings: Readonly<View3dSettings> = Object.freeze({ haze: 0.5, people: true });

type Storage = Pick<globalThis.Storage, "getItem" | "setItem">;

function pageStorage(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

export function readView3dSettings(storage: Storage | undefined = pageStorage()): View3dSettings {
  try {
    const text = storage?.getItem(kView3dKey);
    if (typeof text !== "string") return { ...defaultView3dSettings };
    const stored: unknown = JSON.parse(text);
    const record = typeof stored === "object" && stored !== null ? (stored as Record<string, unknown>) : {};
    const haze = typeof record.haze === "number" && Number.isFinite(record.haze) ? Math.min(1, Math.max(0, record.haze)) : 0.5;
    return { haze, people: record.people !== false };
  } catch {
    return { ...defaultView3dSettings };
  }
}

export function writeView3dSettings(settings: View3dSettings, storage: Storage | undefined = pageStorage()): void {
  try {
    storage?.setItem(kView3dKey, JSON.stringify({ haze: settings.haze, people: settings.people }));
  } catch {
    // Settings that cannot be written stay in force while the view is open.
  }
}
