// The start-up splash's steps, its finish and its safety timer, paced from the page's start.

export const kStepGapMs = 260;
export const kFinishMinMs = 320;
export const kFinishAtMs = 1150;
export const kRemoveAfterMs = 500;
export const kSafetyMs = 12_000;

interface SplashElement {
  textContent: string | null;
  style: { width: string; transition: string };
  classList: { add(name: string): void; contains(name: string): boolean };
  remove(): void;
}

export interface SplashEnv {
  /** Milliseconds since the page started. */
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  element(id: "splash" | "splash-step" | "splash-fill"): SplashElement | null;
}

export interface Splash {
  step(text: string, percent: number): Promise<void>;
  finish(): Promise<void>;
  armSafety(): void;
  /** Shows a fault that stops the start-up; the splash then stays, whatever comes after. */
  fail(text: string): void;
}

export function createSplash(env: SplashEnv): Splash {
  let chain: Promise<void> = Promise.resolve();
  let lastShown = 0;
  let done = false;
  let failed = false;

  const sleep = (ms: number) =>
    ms > 0 ? new Promise<void>((resolve) => env.setTimeout(resolve, ms)) : Promise.resolve();

  const fadeOut = (splash: SplashElement) => {
    splash.classList.add("splash--out");
    env.setTimeout(() => splash.remove(), kRemoveAfterMs);
  };

  const step = (text: string, percent: number) => {
    chain = chain.then(async () => {
      await sleep(lastShown + kStepGapMs - env.now());
      if (failed) return;
      const line = env.element("splash-step");
      if (line) line.textContent = text;
      const fill = env.element("splash-fill");
      if (fill) {
        fill.style.transition = "width 0.45s ease";
        fill.style.width = `${percent}%`;
      }
      lastShown = env.now();
    });
    return chain;
  };

  const finish = () => {
    const splash = env.element("splash");
    if (!splash || done) return chain;
    done = true;
    step("Prêt", 100);
    chain = chain.then(async () => {
      await sleep(Math.max(kFinishMinMs, kFinishAtMs - env.now()));
      fadeOut(splash);
    });
    return chain;
  };

  const armSafety = () => {
    env.setTimeout(() => {
      const splash = env.element("splash");
      if (splash && !failed && !splash.classList.contains("splash--out")) fadeOut(splash);
    }, kSafetyMs);
  };

  const fail = (text: string) => {
    failed = true;
    done = true;
    env.element("splash")?.classList.add("splash--error");
    const line = env.element("splash-step");
    if (line) line.textContent = text;
  };

  return { step, finish, armSafety, fail };
}

/** The page's own splash, timed from the navigation start. */
export const pageSplash: Splash = createSplash({
  now: () => performance.now(),
  setTimeout: (run, ms) => setTimeout(run, ms),
  element: (id) => document.getElementById(id) as SplashElement | null,
});
