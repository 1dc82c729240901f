// Scripts that run in the page after the fake shell and wrap its invoke.

/** The listed commands fail with their text. */
export function failing(refused: Record<string, string>) {
  const w = window as unknown as { __TEMBRIN__: { invoke: (c: string, a?: unknown) => Promise<unknown> } };
  const inner = w.__TEMBRIN__.invoke;
  w.__TEMBRIN__.invoke = (cmd, args) => {
    const result = inner(cmd, args);
    return cmd in refused ? Promise.reject(refused[cmd]) : result;
  };
}

/**
 * Executors 1 to 10 that follow exec_* like the engine, their rows in get_status, and a refused
 * set_blackout once the page sets `__refuseBlackout`.
 */
export function emulateExecutors() {
  type Exec = { id: number; n: number; current: number | null; next: number; level: number; flash: boolean };
  const w = window as unknown as Record<string, unknown> & { __TEMBRIN__: { invoke: (c: string, a?: unknown) => Promise<unknown> } };
  const execs = new Map<number, Exec>();
  const get = (id: number) => {
    let e = execs.get(id);
    if (!e) execs.set(id, (e = { id, n: 0, current: null, next: 0, level: 0, flash: false }));
    return e;
  };
  for (let id = 1; id <= 10; id += 1) get(id);
  const inner = w.__TEMBRIN__.invoke;
  w.__TEMBRIN__.invoke = (cmd, args) => {
    const result = inner(cmd, args);
    const a = (args ?? {}) as Record<string, number> & { on?: boolean };
    if (cmd === "set_show") for (const x of (args as { executors: { id: number; cues: unknown[] }[] }).executors) get(x.id).n = x.cues.length;
    if (cmd === "set_blackout" && w.__refuseBlackout) return Promise.reject("Moteur occupé");
    if (cmd === "exec_go") {
      const e = execs.get(a.id!);
      if (!e || e.n === 0) return Promise.resolve(false);
      const raise = e.level <= 0.001 && !e.flash;
      e.current = Math.min(e.next, e.n - 1);
      e.next = (e.current + 1) % e.n;
      if (raise) e.level = 1;
      return Promise.resolve(raise);
    }
    if (cmd === "exec_cue" && a.index! < get(a.id!).n) get(a.id!).next = a.index!;
    if (cmd === "exec_flash") {
      const e = get(a.id!);
      e.flash = a.on === true;
      if (e.flash && e.current === null && e.n > 0) e.current = Math.min(e.next, e.n - 1);
      if (!e.flash && e.level <= 0.001) e.current = null;
    }
    if (cmd === "exec_release") Object.assign(get(a.id!), { current: null, level: 0, flash: false });
    if (cmd === "exec_swap") {
      const x = get(a.a!);
      const y = get(a.b!);
      execs.set(a.a!, { ...y, id: a.a! });
      execs.set(a.b!, { ...x, id: a.b! });
    }
    if (cmd === "get_status") {
      return result.then((status) => ({
        ...(status as object),
        executors: [...execs.values()].map((e) => ({
          id: e.id,
          current: e.current,
          next: e.n > 0 ? e.next : null,
          progress: 1,
          active: e.current !== null && (e.level > 0.001 || e.flash),
          level: e.level,
          out: e.current !== null && (e.level > 0.001 || e.flash) ? (e.flash ? 1 : e.level) : 0,
        })),
      }));
    }
    return result;
  };
}
