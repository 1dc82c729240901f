// The window's title: the product, the show name, and a dot while the show has unsaved changes.
import { useEffect } from "react";
import { shell } from "../shell/types";

export function windowTitle(name: string, dirty: boolean): string {
  return `Tembrin DMX — ${name}` + (dirty ? " •" : "");
}

export function applyWindowTitle(title: string): void {
  const bridge = shell();
  if (!bridge) {
    document.title = title;
    return;
  }
  try {
    bridge.setTitle(title).catch(() => {});
  } catch {
    // The window keeps its previous title.
  }
}

export function useWindowTitle(name: string, dirty: boolean): void {
  useEffect(() => applyWindowTitle(windowTitle(name, dirty)), [name, dirty]);
}
