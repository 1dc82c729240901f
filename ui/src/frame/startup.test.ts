// The start-up sequence: what it sends, in which order, and how the splash ends on success or failure.
import { describe, expect, it } from "vitest";
import type { Splash } from "./splash";
import { runStartup, type StartupDeps } from "./startup";

function harness(loadFails: boolean) {
  const log: string[] = [];
  const splash: Splash = {
    step: async (text, percent) => void log.push(`step ${text} ${percent}`),
    finish: async () => void log.push("finish"),
    armSafety: () => {},
    fail: (text) => void log.push(`fail ${text}`),
  };
  const deps: StartupDeps = {
    core: {
      getTubesConfig: async () => {
        log.push("get_tubes_config");
        return { nodeId: "tubes", tubes: [] } as never;
      },
      getStatus: async () => {
        log.push("get_status");
        return null as never;
      },
      setMasters: async (m) => {
        log.push(`set_masters ${JSON.stringify(m)}`);
        return null;
      },
      setBpm: async (bpm) => {
        log.push(`set_bpm ${bpm}`);
        return null;
      },
    },
    loadShow: async () => {
      log.push("load");
      if (loadFails) throw new Error("nope");
    },
    splash,
  };
  return { deps, log };
}

describe("runStartup", () => {
  it("loads the show, shows the Art-Net step, asks the status once, then finishes", async () => {
    const { deps, log } = harness(false);
    await runStartup(deps);
    expect(log).toEqual([
      "get_tubes_config",
      "step Chargement du show… 62",
      "load",
      'set_masters {"speed":1,"size":1,"phase":0,"fade":0}',
      "set_bpm 120",
      "step Sortie Art-Net… 86",
      "get_status",
      "finish",
    ]);
  });

  it("finishes without the Art-Net step when the show fails to load", async () => {
    const { deps, log } = harness(true);
    await runStartup(deps);
    expect(log.filter((l) => l.startsWith("step") || l === "finish" || l === "get_status")).toEqual([
      "step Chargement du show… 62",
      "finish",
    ]);
  });
});
