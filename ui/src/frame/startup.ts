// The start-up sequence run once by the root: tubes, show, splash steps, masters and tempo.
import { coreBridge } from "../core/coreBridge";
import { showStore } from "../show/showStore";
import { useUiStore } from "../stores/uiStore";
import { pageSplash, type Splash } from "./splash";

export interface StartupDeps {
  core: Pick<typeof coreBridge, "getTubesConfig" | "getStatus" | "setMasters" | "setBpm">;
  loadShow: () => Promise<unknown>;
  splash: Splash;
}

const pageDeps = (): StartupDeps => ({
  core: coreBridge,
  loadShow: () => showStore.getState().load(),
  splash: pageSplash,
});

/** Resolves when the splash has been told to finish. */
export function runStartup(deps: StartupDeps = pageDeps()): Promise<void> {
  const ui = useUiStore.getState();
  deps.core.getTubesConfig().then((config) => useUiStore.getState().setTubes(config), () => {});
  const show = (async () => {
    try {
      void deps.splash.step("Chargement du show…", 62);
      await deps.loadShow();
      void deps.splash.step("Sortie Art-Net…", 86);
      await deps.core.getStatus();
    } catch {
      // The splash finishes all the same; the status poll shows what the core says.
    }
    void deps.splash.finish();
  })();
  deps.core.setMasters(ui.masters).catch(() => {});
  deps.core.setBpm(ui.bpm).catch(() => {});
  return show;
}
