// The console's own script time from Chromium's sampling profiler: samples inside the pages' bundle.

const ownNodes = (profile) => new Set(profile.nodes.filter((n) => /\/assets\/index-[^/]*\.js$/.test(n.callFrame.url)).map((n) => n.id));

// Starts sampling on `cdp` every `interval` µs; the returned function runs `run` and gives the bundle's ms in it.
export async function bundleTimer(cdp, interval = 100) {
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval });
  return async (run) => {
    await cdp.send("Profiler.start");
    await run();
    const { profile } = await cdp.send("Profiler.stop");
    const own = ownNodes(profile);
    // Samples times the mean sampling period: one late sample cannot count for a whole idle gap.
    const samples = profile.samples.filter((id) => own.has(id)).length;
    const period = (profile.endTime - profile.startTime) / Math.max(1, profile.samples.length);
    return (samples * period) / 1000;
  };
}

// The bundle's ms in each 100 ms window of the profile, smallest first, and a quantile picker over them.
export function scriptPerWindow(profile) {
  const own = ownNodes(profile);
  const windows = new Map();
  let t = profile.startTime;
  for (let i = 0; i < profile.samples.length; i += 1) {
    const dt = profile.timeDeltas[i] ?? 0;
    t += dt;
    if (!own.has(profile.samples[i])) continue;
    const w = Math.floor((t - profile.startTime) / 100_000);
    windows.set(w, (windows.get(w) ?? 0) + Math.min(dt, 2000) / 1000);
  }
  const count = Math.ceil((profile.endTime - profile.startTime) / 100_000);
  const perWindow = Array.from({ length: count }, (_, i) => windows.get(i) ?? 0).sort((a, b) => a - b);
  const pick = (q) => perWindow[Math.min(perWindow.length - 1, Math.floor(q * perWindow.length))];
  return { perWindow, pick };
}

// Profiles `ms` of the page's life, sampling every 200 µs.
export async function profileFor(page, cdp, ms) {
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
  await cdp.send("Profiler.start");
  await page.waitForTimeout(ms);
  return (await cdp.send("Profiler.stop")).profile;
}
