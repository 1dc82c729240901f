// The host broadcasts at start and Chromium must stay on loopback: a bench runs itself again inside a network
// namespace of its own before it does anything.
import { spawnSync } from "node:child_process";
import { fileURLToPath } from "node:url";

// `moduleUrl`: the bench's import.meta.url. With `screen`, the inner run is under an X server of its own when
// xvfb-run is there. Returns, inside the namespace, whether it has that screen; outside, it never returns.
export function inOwnNetwork(moduleUrl, { screen = false } = {}) {
  if (process.env.TEMBRIN_BENCH_NS) return process.env.TEMBRIN_BENCH_HEADED === "1";
  const self = fileURLToPath(moduleUrl);
  const xvfb = screen && spawnSync("sh", ["-c", "command -v xvfb-run"]).status === 0;
  const inner = xvfb ? ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", process.execPath, self] : [process.execPath, self];
  const run = spawnSync("unshare", ["-n", "sh", "-c", 'ip link set lo up && exec "$@"', "bench", ...inner], {
    stdio: "inherit",
    env: { ...process.env, TEMBRIN_BENCH_NS: "1", TEMBRIN_BENCH_HEADED: xvfb ? "1" : "" },
  });
  process.exit(run.status ?? 1);
}
