// The LED-tube side of the browser preview: default configuration, generator, summary, test colours.
import type { Generator, Tube, TubesConfig, TubesSummary, TubeTest } from "./types";

export const kPreviewGenerator: Generator = {
  count: 26,
  led: 120,
  order: "leftToRight",
  dir: "up",
  extraCount: 0,
  extraLed: 120,
  extraDir: "up",
  addressing: "continuous",
  universe: 0,
  address: 1,
};

interface LedSpot {
  universe: number;
  offset: number;
}

// Three channels per LED; an LED never straddles two universes.
function mapLeds(universe: number, address: number, count: number, pxPerUniverse: number): LedSpot[] {
  const capacity = 3 * Math.min(170, Math.max(1, pxPerUniverse));
  const spots: LedSpot[] = [];
  let u = universe;
  let offset = Math.max(address, 1) - 1;
  for (let i = 0; i < count; i += 1) {
    if (offset + 3 > capacity) {
      u += 1;
      offset = 0;
    }
    spots.push({ universe: u, offset });
    offset += 3;
  }
  return spots;
}

export function generateTubeList(generator: Generator, pxPerUniverse: number): Tube[] {
  const tubes: Tube[] = [];
  for (let i = 0; i < generator.count; i += 1) {
    const n = generator.order === "rightToLeft" ? generator.count - i : i + 1;
    const dir = generator.dir === "serpentine" ? (i % 2 === 0 ? "up" : "down") : generator.dir;
    tubes.push({ name: `Tube ${n}`, zone: "matrix", pos: n, led: generator.led, dir, universe: 0, address: 1 });
  }
  for (let k = 1; k <= generator.extraCount; k += 1) {
    tubes.push({
      name: `À part ${k}`,
      zone: "apart",
      pos: k,
      led: generator.extraLed,
      dir: generator.extraDir,
      universe: 0,
      address: 1,
    });
  }
  let universe = generator.universe;
  const address = Math.min(512, Math.max(1, generator.address));
  let cursor = address;
  for (const tube of tubes) {
    const spots = mapLeds(universe, cursor, tube.led, pxPerUniverse);
    const first = spots[0];
    const last = spots[spots.length - 1];
    if (generator.addressing === "onePerUniverse") {
      tube.universe = universe;
      tube.address = address;
      universe = last ? last.universe + 1 : universe + 1;
    } else if (first && last) {
      tube.universe = first.universe;
      tube.address = first.offset + 1;
      universe = last.universe;
      cursor = last.offset + 4;
    }
    // A tube without LEDs under "continuous" keeps universe 0 and address 1; the cursor stays.
  }
  return tubes;
}

export function defaultPreviewTubes(): TubesConfig {
  return {
    nodeId: "tubes",
    brightness: 1,
    colorOrder: "RGB",
    gamma: 1,
    pxPerUniverse: 170,
    generator: { ...kPreviewGenerator },
    tubes: generateTubeList(kPreviewGenerator, 170),
  };
}

// Counts only: the preview validates nothing and warns about nothing.
export function summarizeTubes(config: TubesConfig): TubesSummary {
  let leds = 0;
  let low = Infinity;
  let high = -Infinity;
  for (const tube of config.tubes) {
    leds += tube.led;
    for (const spot of mapLeds(tube.universe, tube.address, tube.led, config.pxPerUniverse)) {
      low = Math.min(low, spot.universe);
      high = Math.max(high, spot.universe);
    }
  }
  return {
    tubes: config.tubes.length,
    leds,
    universes: low <= high ? [low, high] : null,
    warnings: [],
  };
}

type Rgb = [number, number, number];
const kBlack: Rgb = [0, 0, 0];

/** Colour of LED `led` of tube `tube` under a running test; `seconds` since the test started. */
export function testColour(test: TubeTest | null, tubes: Tube[], tube: number, led: number, seconds: number): Rgb {
  if (!test) return kBlack;
  const count = tubes[tube]?.led ?? 0;
  switch (test.type) {
    case "identify":
      if (tube !== test.tube) return kBlack;
      if (led === 0) return [255, 0, 0];
      if (led === count - 1) return [0, 0, 255];
      return [60, 60, 60];
    case "chase":
      return tubes.length > 0 && tube === Math.floor(1.5 * seconds) % tubes.length ? [200, 200, 200] : kBlack;
    case "gradient": {
      const t = led / (Math.max(2, count) - 1);
      return [Math.min(255, Math.floor(255 * (1 - t))), 0, Math.min(255, Math.floor(255 * t))];
    }
    case "color":
      return [test.rgb[0], test.rgb[1], test.rgb[2]];
  }
}

function toByte(value: number): number {
  return Math.min(255, Math.max(0, Math.round(value)));
}

/** RGB bytes of every LED in table order, scaled by brightness and the grand master. */
export function previewPixels(
  config: TubesConfig,
  test: TubeTest | null,
  seconds: number,
  level: number,
): Uint8Array {
  const total = config.tubes.reduce((sum, tube) => sum + Math.max(0, tube.led), 0);
  const out = new Uint8Array(total * 3);
  const scale = config.brightness * level;
  let at = 0;
  config.tubes.forEach((tube, index) => {
    for (let led = 0; led < tube.led; led += 1) {
      const rgb = testColour(test, config.tubes, index, led, seconds);
      for (let c = 0; c < 3; c += 1) out[at + c] = toByte(rgb[c]! * scale);
      at += 3;
    }
  });
  return out;
}
