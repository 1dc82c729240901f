// The splash schedule on a fake clock: 260 ms between steps, the finish, the fade and the safety timer.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createSplash, type SplashEnv } from "./splash";

interface Seen {
  t: number;
  what: string;
}

// A splash made of plain objects; every change is written down with the fake time.
function fakePage(startAt = 0) {
  const seen: Seen[] = [];
  let present = true;
  const classes = new Set<string>();
  const now = () => Date.now() - base + startAt;
  const base = Date.now();
  const fill = {
    style: {
      transition: "",
      _width: "32%",
      get width() {
        return this._width;
      },
      set width(w: string) {
        this._width = w;
        seen.push({ t: now(), what: `fill ${w} ${this.transition}` });
      },
    },
  };
  const step = {
    _text: "Démarrage…",
    get textContent() {
      return this._text;
    },
    set textContent(text: string) {
      this._text = text;
      seen.push({ t: now(), what: `step ${text}` });
    },
  };
  const splash = {
    classList: {
      add: (name: string) => {
        classes.add(name);
        seen.push({ t: now(), what: `class ${name}` });
      },
      contains: (name: string) => classes.has(name),
    },
    remove: () => {
      present = false;
      seen.push({ t: now(), what: "removed" });
    },
  };
  const env: SplashEnv = {
    now,
    setTimeout: (run, ms) => setTimeout(run, ms),
    element: ((id: string) => {
      if (!present) return null;
      return ({ splash, "splash-step": step, "splash-fill": fill } as Record<string, unknown>)[id] ?? null;
    }) as SplashEnv["element"],
  };
  return { env, seen };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("splash", () => {
  it("spaces the steps 260 ms apart from the page start, then finishes at 1,150 ms", async () => {
    const { env, seen } = fakePage(40);
    const splash = createSplash(env);
    splash.step("Chargement du show…", 62);
    await vi.advanceTimersByTimeAsync(100);
    splash.step("Sortie Art-Net…", 86);
    splash.finish();
    splash.finish();
    await vi.advanceTimersByTimeAsync(3000);
    expect(seen).toEqual([
      { t: 260, what: "step Chargement du show…" },
      { t: 260, what: "fill 62% width 0.45s ease" },
      { t: 520, what: "step Sortie Art-Net…" },
      { t: 520, what: "fill 86% width 0.45s ease" },
      { t: 780, what: "step Prêt" },
      { t: 780, what: "fill 100% width 0.45s ease" },
      { t: 1150, what: "class splash--out" },
      { t: 1650, what: "removed" },
    ]);
  });

  it("shows a late step at once and waits at least 320 ms before fading", async () => {
    const { env, seen } = fakePage(2000);
    const splash = createSplash(env);
    splash.finish();
    await vi.advanceTimersByTimeAsync(2000);
    expect(seen.map((s) => [s.t, s.what.split(" ")[0]])).toEqual([
      [2000, "step"],
      [2000, "fill"],
      [2320, "class"],
      [2820, "removed"],
    ]);
  });

  it("finish does nothing once the splash is gone", async () => {
    const { env, seen } = fakePage();
    const splash = createSplash(env);
    splash.finish();
    await vi.advanceTimersByTimeAsync(3000);
    const count = seen.length;
    createSplash(env).finish();
    await vi.advanceTimersByTimeAsync(3000);
    expect(seen).toHaveLength(count);
  });

  it("the safety timer clears a splash that never got ready 12.5 s after load", async () => {
    const { env, seen } = fakePage();
    createSplash(env).armSafety();
    await vi.advanceTimersByTimeAsync(11_999);
    expect(seen).toEqual([]);
    await vi.advanceTimersByTimeAsync(600);
    expect(seen).toEqual([
      { t: 12_000, what: "class splash--out" },
      { t: 12_500, what: "removed" },
    ]);
  });

  it("the safety timer leaves a splash that is already fading", async () => {
    const { env, seen } = fakePage(11_000);
    const splash = createSplash(env);
    splash.armSafety();
    splash.finish();
    await vi.advanceTimersByTimeAsync(11_320);
    expect(seen.filter((s) => s.what === "class splash--out")).toHaveLength(1);
  });

  it("a failed start-up keeps the splash with its error, whatever comes after", async () => {
    const { env, seen } = fakePage();
    const splash = createSplash(env);
    splash.armSafety();
    splash.step("Chargement du show…", 62);
    splash.fail("Le lien manque.");
    splash.step("Sortie Art-Net…", 86);
    splash.finish();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(seen.map((s) => s.what)).toEqual(["class splash--error", "step Le lien manque."]);
  });
});
