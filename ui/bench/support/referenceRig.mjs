// The reference rig of the view benchmarks: 300 fixtures (beams, Pixel BEE, pars, strobes, lasers, fog, 4-part bars), 64 × 170 LED tubes, effects on every group.

const r = (label, from, to = from) => ({ label, from, to });
const fader = (attr, label) => ({ type: "fader", attr, label, display: "percent" });
const ch = (attrs) => attrs.map((attr) => ({ attr }));

export const strobeProfile = {
  id: "banc-strobe-1500",
  short: "Strobe 1500",
  maker: "Banc",
  model: "Strobe 1500",
  kind: "strobe",
  source: "Profil du banc d'essai",
  modes: [{ id: "3", name: "3 canaux", channels: ch(["dimmer", "strobeRate", "strobeDur"]) }],
  defaultMode: "3",
  defaults: {},
  intensity: ["dimmer"],
  controls: [{ tab: "strobe", controls: [fader("dimmer", "Intensité"), fader("strobeRate", "Vitesse"), fader("strobeDur", "Durée")] }],
  columns: [{ attr: "dimmer", label: "DIM" }],
  beam3d: { deg: 90 },
};

export const laserProfile = {
  id: "banc-laser-rg",
  short: "Laser RV",
  maker: "Banc",
  model: "Laser rouge et vert",
  kind: "laser",
  source: "Profil du banc d'essai",
  modes: [{ id: "7", name: "7 canaux", channels: ch(["laserMode", "laserColor", "laserPattern", "laserSize", "laserRot", "laserX", "laserY"]) }],
  defaultMode: "7",
  defaults: { laserMode: 100 * 256, laserColor: 0 },
  intensity: [],
  controls: [
    {
      tab: "laser",
      controls: [
        { type: "modes", attr: "laserMode", label: "Mode", modes: [r("Laser éteint", 0, 49), r("DMX", 50, 255)] },
        { type: "modes", attr: "laserColor", label: "Couleur", modes: [r("Rouge + Vert", 0, 63), r("Rouge", 64, 127), r("Vert", 128, 191), r("Jaune", 192, 255)] },
        { type: "fader", attr: "laserPattern", label: "Motif", display: "raw" },
        fader("laserSize", "Taille"),
        { type: "modes", attr: "laserRot", label: "Rotation", modes: [r("Arrêt", 0, 9), r("Rotation ↻", 10, 127), r("Rotation ↺", 128, 255)] },
        fader("laserX", "Position X"),
        fader("laserY", "Position Y"),
      ],
    },
  ],
  columns: [{ attr: "laserColor", label: "COULEUR" }],
  beam3d: { deg: 0.5, rays: 12 },
};

export const fogProfile = {
  id: "banc-fumee-900",
  short: "Fumée 900",
  maker: "Banc",
  model: "Machine à fumée 900 W",
  kind: "fog",
  source: "Profil du banc d'essai",
  modes: [{ id: "1", name: "1 canal", channels: ch(["fog"]) }],
  defaultMode: "1",
  defaults: {},
  intensity: [],
  controls: [{ tab: "fog", controls: [fader("fog", "Fumée")] }],
  columns: [{ attr: "fog", label: "FUMÉE" }],
};

function segmentProfile(index) {
  const attrs = Array.from({ length: 12 }, (_, c) => (Math.floor(c / 3) === index ? ["red", "green", "blue"][c % 3] : ""));
  return {
    id: `banc-barre-4~12~seg${index + 1}`,
    maker: "Banc",
    model: `Barre LED 4 segments · Segment ${index + 1}`,
    kind: "par",
    source: "Profil du banc d'essai",
    modes: [{ id: "12", name: "12 canaux", channels: ch(attrs) }],
    defaultMode: "12",
    defaults: {},
    intensity: ["red", "green", "blue"],
    controls: [{ tab: "color", controls: [fader("red", "Rouge"), fader("green", "Vert"), fader("blue", "Bleu")] }],
    columns: [],
    beam3d: { deg: 30 },
  };
}

export const barProfile = {
  id: "banc-barre-4",
  short: "Barre 4",
  maker: "Banc",
  model: "Barre LED 4 segments",
  kind: "bar",
  source: "Profil du banc d'essai",
  modes: [
    {
      id: "12",
      name: "12 canaux",
      channels: ch(Array.from({ length: 12 }, (_, c) => ["red", "green", "blue"][c % 3])),
      parts: [0, 1, 2, 3].map((i) => ({ id: `seg${i + 1}`, name: `Segment ${i + 1}`, at: [-0.375 + 0.25 * i, 0], profile: segmentProfile(i) })),
    },
  ],
  defaultMode: "12",
  defaults: {},
  intensity: [],
  controls: [],
  columns: [],
  size: [1, 0.1, 0.1],
};

export const rigProfiles = [strobeProfile, laserProfile, fogProfile, barProfile];

const kGroups = [
  { name: "Beams", count: 32, profile: "shehds-beam-350-17r", mode: "16", channels: 16, y: 0.18 },
  { name: "Pixel BEE", count: 16, profile: "mini740-pixel-bee", mode: "23", channels: 23, y: 0.26 },
  { name: "Pars RGBWA", count: 100, profile: "projecteur-rgbwa-uv-10", mode: "10", channels: 10, y: 0.4, rows: 4 },
  { name: "NanoKolor", count: 60, profile: "starway-nanokolor", mode: "9", channels: 9, y: 0.62, rows: 3 },
  { name: "Spots", count: 40, profile: "shehds-spot-30w-rgb", mode: "7", channels: 7, y: 0.78, rows: 2 },
  { name: "Strobes", count: 20, profile: strobeProfile.id, mode: "3", channels: 3, y: 0.1 },
  { name: "Lasers", count: 12, profile: laserProfile.id, mode: "7", channels: 7, y: 0.05 },
  { name: "Fumées", count: 8, profile: fogProfile.id, mode: "1", channels: 1, y: 0.95 },
  { name: "Barres", count: 12, profile: barProfile.id, mode: "12", channels: 12, y: 0.88 },
];

const kEffects = ["circle", "colors", "chase", "wave", "pulse", "sparkle", "stab", "hit", "bounce"];

export const kRigTubes = 64;
export const kRigLeds = 170;

// The tube table for set_tubes_config / get_tubes_config: 64 tubes of 170 LEDs, one universe each.
export const rigTubes = {
  nodeId: "tubes",
  brightness: 1,
  colorOrder: "RGB",
  gamma: 1,
  pxPerUniverse: 170,
  generator: { count: kRigTubes, led: kRigLeds, order: "leftToRight", dir: "up", extraCount: 0, extraLed: 120, extraDir: "up", addressing: "continuous", universe: 0, address: 1 },
  tubes: Array.from({ length: kRigTubes }, (_, i) => ({ name: `Tube ${i + 1}`, zone: "matrix", pos: i + 1, led: kRigLeds, dir: "up", universe: i, address: 1 })),
};

// The show document (its profiles inside); the fixture ids of each group are in referenceGroups().
export function referenceRig() {
  return build().show;
}

export function referenceGroups() {
  return build().groups;
}

function build() {
  const fixtures = [];
  const groups = [];
  let id = 1;
  let universe = 1;
  let address = 1;
  for (const g of kGroups) {
    const ids = [];
    const rows = g.rows ?? 1;
    const perRow = Math.ceil(g.count / rows);
    for (let i = 0; i < g.count; i += 1) {
      if (address + g.channels - 1 > 512) {
        universe += 1;
        address = 1;
      }
      const row = Math.floor(i / perRow);
      const col = i % perRow;
      fixtures.push({
        id,
        name: `${g.name} ${i + 1}`,
        profile: g.profile,
        mode: g.mode,
        universe,
        address,
        x: 0.04 + (0.92 * (col + 0.5)) / perRow,
        y: g.y + row * 0.05,
        ...(g.profile === "shehds-beam-350-17r" || g.profile === "mini740-pixel-bee" ? { mount: { hang: "down", z: 5 } } : {}),
      });
      ids.push(id);
      address += g.channels;
      id += 1;
    }
    groups.push({ name: g.name, fixtures: ids });
  }
  const effects = groups.map((g, i) => ({ kind: kEffects[i % kEffects.length], fixtures: g.fixtures, beats: 4, size: 0.6 }));
  // The scene lights everything: dimmers full, shutters open, lasers on, fog at half.
  const values = {};
  for (const f of fixtures) {
    if (f.profile === fogProfile.id) values[`${f.id}.fog`] = 32768;
    else if (f.profile === laserProfile.id) values[`${f.id}.laserMode`] = 200 * 256;
    else if (f.profile !== barProfile.id) values[`${f.id}.dimmer`] = 65535;
    if (f.profile === "shehds-beam-350-17r" || f.profile === "mini740-pixel-bee") values[`${f.id}.strobe`] = 255 * 256;
  }
  const show = {
    version: 1,
    name: "Banc de référence",
    profiles: rigProfiles,
    fixtures,
    plan: {
      w: 24,
      d: 16,
      items: [
        { id: 1, kind: "floor", name: "Piste de danse", x: 12, y: 10, w: 14, d: 8, h: 0, rot: 0 },
        { id: 2, kind: "stage", name: "Scène", x: 12, y: 2.2, w: 16, d: 4, h: 1, rot: 0 },
        { id: 3, kind: "truss", shape: "line", name: "Structure avant", x: 12, y: 2.9, w: 22, d: 0.3, h: 6, rot: 0 },
        { id: 4, kind: "booth", name: "Régie DJ", x: 12, y: 4.5, w: 3, d: 1, h: 1.2, rot: 0 },
      ],
    },
    points: [{ id: 1, name: "Centre", x: 0.5, y: 0.62 }],
    zones: [{ id: 1, name: "Piste", color: "#00B4FF", x: 0.5, y: 0.6, fixtures: groups[0].fixtures.slice(0, 16) }],
    scenes: [{ id: 1, name: "Tout le banc", fade: 0, values, effects }],
    executors: [{ id: 1, name: "Banc", cues: [1] }],
  };
  return { show, groups };
}

// What the core would answer to get_output at time t with the effects running (self-contained, so that a
// page can run it from its text): every fixture lit, moving
// heads circling, colours turning, strobes flashing, lasers on, fog puffing.
export function rigOutput(show, t) {
  const out = {};
  const put = (id, attr, v) => {
    out[`${id}.${attr}`] = Math.max(0, Math.min(65535, Math.round(v)));
  };
  const wave = (phase) => 0.5 + 0.5 * Math.sin(t * 2 + phase);
  for (const f of show.fixtures) {
    const k = f.id * 0.37;
    switch (f.profile) {
      case "shehds-beam-350-17r":
      case "mini740-pixel-bee":
        put(f.id, "dimmer", 65535);
        put(f.id, "strobe", 255 * 256);
        put(f.id, "pan", 32768 + 6000 * Math.sin(t + k));
        put(f.id, "tilt", 32768 + 5000 * Math.cos(t + k));
        put(f.id, "zoom", 65535 * wave(k));
        for (const c of ["red", "green", "blue", "white"]) put(f.id, c, 65535 * wave(k + c.length));
        put(f.id, "color", 12 * 256);
        break;
      case "banc-strobe-1500":
        put(f.id, "dimmer", 65535);
        put(f.id, "strobeRate", 30000);
        break;
      case "banc-laser-rg":
        put(f.id, "laserMode", 200 * 256);
        put(f.id, "laserPattern", (f.id * 17) % 256 * 256);
        put(f.id, "laserRot", 60 * 256);
        put(f.id, "laserSize", 40000);
        break;
      case "banc-fumee-900":
        put(f.id, "fog", 65535 * wave(k));
        break;
      case "banc-barre-4":
        for (let i = 0; i < 4; i += 1) {
          const part = 1_000_000 + f.id * 64 + i;
          put(part, "red", 65535 * wave(k + i));
          put(part, "green", 65535 * wave(k + i + 2));
          put(part, "blue", 65535 * wave(k + i + 4));
        }
        break;
      default:
        put(f.id, "dimmer", 65535 * wave(k));
        put(f.id, "red", 65535 * wave(k));
        put(f.id, "green", 65535 * wave(k + 2));
        put(f.id, "blue", 65535 * wave(k + 4));
    }
  }
  return out;
}
