// Escape closes the dialog that uses this, unless a confirmation question sits above it.
import { useEffect, useRef } from "react";
import { useUiStore } from "../stores/uiStore";

export function useEscapeToClose(active: boolean, close: () => void): void {
  const latest = useRef(close);
  latest.current = close;
  useEffect(() => {
    if (!active) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || useUiStore.getState().confirm !== null) return;
      latest.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active]);
}
