// A recording stand-in for the core bridge, with answers the test can set per command.
import type { ShowCore } from "../../src/show/core";

export interface Call {
  cmd: keyof ShowCore;
  args: unknown[];
}

export function fakeCore() {
  const calls: Call[] = [];
  const answers: Partial<Record<keyof ShowCore, () => Promise<unknown>>> = {};
  const method =
    (cmd: keyof ShowCore) =>
    (...args: unknown[]) => {
      calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
      return answers[cmd]?.() ?? Promise.resolve(null);
    };
  const core: ShowCore = {
    getShow: method("getShow"),
    setShow: method("setShow"),
    setPoints: method("setPoints"),
    setValues: method("setValues"),
    clearValues: method("clearValues"),
    setEffects: method("setEffects"),
    setMatrix: method("setMatrix"),
    pulseAttr: method("pulseAttr"),
  } as ShowCore;
  const of = (cmd: keyof ShowCore) => calls.filter((c) => c.cmd === cmd);
  return { core, calls, answers, of };
}
