// The toast line: each new toast shows for 2.6 s; it moves down while a dialog is open.
import { useEffect, useState } from "react";
import { isDialogOpen, useUiStore } from "../stores/uiStore";

export const kToastMs = 2600;

export function Toast() {
  const toast = useUiStore((s) => s.toast);
  const inDialog = useUiStore((s) => isDialogOpen(s));
  const [expiredId, setExpiredId] = useState<number | null>(null);
  const id = toast?.id ?? null;

  useEffect(() => {
    if (id === null) return undefined;
    // A newer toast replaces the timer, so its full time starts over.
    const timer = setTimeout(() => setExpiredId(id), kToastMs);
    return () => clearTimeout(timer);
  }, [id]);

  if (!toast || expiredId === toast.id) return null;
  return (
    <div className={inDialog ? "toast toast--dialog" : "toast"} role="status">
      {toast.text}
    </div>
  );
}
