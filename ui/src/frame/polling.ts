// The two polls of the page: the status report every 100 ms, and the output values every 80 ms.
import { useEffect, useState } from "react";
import { coreBridge } from "../core/coreBridge";
import type { OutputValues } from "../core/types";
import { useUiStore } from "../stores/uiStore";

export const kStatusPollMs = 100;
export const kOutputPollMs = 80;

interface Timers {
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

const pageTimers: Timers = {
  setInterval: (run, ms) => setInterval(run, ms),
  clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
};

/** One request at once and then every period, overlapping; returns the stop function. */
export function startStatusPoll<T>(
  fetch: () => Promise<T>,
  store: (reply: T) => void,
  timers: Timers = pageTimers,
): () => void {
  const tick = () => {
    // Whichever reply arrives last is the one kept; a failure keeps the previous one.
    fetch().then(store, () => {});
  };
  tick();
  const handle = timers.setInterval(tick, kStatusPollMs);
  return () => timers.clearInterval(handle);
}

/** A request every period, skipped while the previous one is pending; returns the stop function. */
export function startOutputPoll<T>(
  fetch: () => Promise<T>,
  store: (reply: T) => void,
  timers: Timers = pageTimers,
): () => void {
  let pending = false;
  let stopped = false;
  const handle = timers.setInterval(() => {
    if (pending) return;
    pending = true;
    fetch()
      .then(
        (reply) => {
          if (!stopped) store(reply);
        },
        () => {},
      )
      .finally(() => {
        pending = false;
      });
  }, kOutputPollMs);
  return () => {
    stopped = true;
    timers.clearInterval(handle);
  };
}

/** The page's status poll, for its whole life. */
export function useStatusPoll(): void {
  useEffect(
    () =>
      startStatusPoll(
        () => coreBridge.getStatus(),
        (reply) => useUiStore.getState().setStatus(reply),
      ),
    [],
  );
}

/** The live output values, polled while `active`; null until the first reply. */
export function useOutputPoll(active = true): OutputValues | null {
  const [values, setValues] = useState<OutputValues | null>(null);
  useEffect(() => {
    if (!active) return undefined;
    return startOutputPoll(
      () => coreBridge.getOutput(),
      // An empty answer keeps the last values, as a failed request does.
      (reply) => {
        if (reply !== null && typeof reply === "object") setValues(reply);
      },
    );
  }, [active]);
  return values;
}
