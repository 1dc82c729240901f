// A floating menu closes on a press outside its box or on Escape; a right-click inside it opens nothing else.
import { useEffect, type MouseEvent as ReactMouseEvent, type RefObject } from "react";

export function useMenuDismiss(box: RefObject<HTMLElement | null>, close: () => void): void {
  useEffect(() => {
    const onDown = (event: PointerEvent) => {
      if (!box.current?.contains(event.target as Node)) close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    window.addEventListener("pointerdown", onDown, true);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("pointerdown", onDown, true);
      window.removeEventListener("keydown", onKey);
    };
  }, [box, close]);
}

export function keepContextMenu(event: ReactMouseEvent): void {
  event.preventDefault();
  event.stopPropagation();
}
