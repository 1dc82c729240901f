// A save sent a while after the last edit; only the last edited configuration leaves.
export interface Saver<T> {
  edit(value: T, delay: number): void;
  /** Sends a pending save now (used by nothing but tests and closing code that must not wait). */
  flush(): void;
  pending(): boolean;
}

export function makeSaver<T>(send: (value: T) => void): Saver<T> {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let latest: { value: T } | null = null;
  const fire = () => {
    timer = null;
    const next = latest;
    latest = null;
    if (next) send(next.value);
  };
  return {
    edit(value, delay) {
      latest = { value };
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(fire, delay);
    },
    flush() {
      if (timer !== null) clearTimeout(timer);
      fire();
    },
    pending: () => timer !== null,
  };
}

/** A two-press confirmation: the first press arms for `ms`, a second one within it goes through. */
export function makeArm(ms: number, onChange: (armed: boolean) => void) {
  let timer: ReturnType<typeof setTimeout> | null = null;
  return {
    /** True when this press should act. */
    press(needsConfirm: boolean): boolean {
      if (!needsConfirm || timer !== null) {
        if (timer !== null) clearTimeout(timer);
        timer = null;
        onChange(false);
        return true;
      }
      timer = setTimeout(() => {
        timer = null;
        onChange(false);
      }, ms);
      onChange(true);
      return false;
    },
  };
}
