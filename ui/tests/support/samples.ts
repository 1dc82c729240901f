// Small shows the golden tests compile: tubes, a multi-part fixture, a colour wheel, cues, aiming.
import type { FixtureProfile } from "../../src/profiles/types";
import type { ShowDocument } from "../../src/show/types";

export interface Sample {
  name: string;
  tubeCount: number;
  show: ShowDocument;
  go?: number;
  aimVectors?: { fixture: number; point: number }[];
}

const trussY = 2.5 / 9;

function partProfile(id: string, name: string, attrs: string[], intensity: string[]): FixtureProfile {
  return {
    id,
    maker: "Démo",
    model: `Barre démo · ${name}`,
    kind: "bar",
    source: "Profil d'essai",
    modes: [{ id: "8", name: "8 canaux", channels: attrs.map((attr) => ({ attr })) }],
    defaultMode: "8",
    defaults: intensity.includes("dimmer") ? { strobe: 0 } : { red: 65535, green: 65535, blue: 65535 },
    intensity,
    controls: [
      {
        tab: intensity.includes("dimmer") ? "intensity" : "color",
        controls: intensity.includes("dimmer")
          ? [
              { type: "fader", attr: "dimmer", label: "Gradateur", display: "percent" },
              { type: "modes", attr: "strobe", label: "Strobe", modes: [{ label: "Sans", from: 0, to: 0 }] },
            ]
          : [
              { type: "fader", attr: "red", label: "Rouge" },
              { type: "fader", attr: "green", label: "Vert" },
              { type: "fader", attr: "blue", label: "Bleu", snap: true },
            ],
      },
    ],
    columns: [],
  };
}

export const demoBar: FixtureProfile = {
  id: "demo-bar",
  short: "Barre démo",
  maker: "Démo",
  model: "Barre démo 2 segments",
  kind: "bar",
  source: "Profil d'essai",
  modes: [
    {
      id: "8",
      name: "8 canaux",
      channels: ["dimmer", "strobe", "red", "green", "blue", "red", "green", "blue"].map((attr) => ({ attr })),
      parts: [
        { id: "common", name: "Commun", at: [0, 0], profile: partProfile("lib-demo-bar~8~common", "Commun", ["dimmer", "strobe", "", "", "", "", "", ""], ["dimmer"]) },
        { id: "seg1", name: "Segment 1", at: [-0.25, 0.5], profile: partProfile("lib-demo-bar~8~seg1", "Segment 1", ["", "", "red", "green", "blue", "", "", ""], ["red", "green", "blue"]) },
        { id: "seg2", name: "Segment 2", at: [0.25, 0.5], follow: "seg1", profile: partProfile("lib-demo-bar~8~seg2", "Segment 2", ["", "", "", "", "", "red", "green", "blue"], ["red", "green", "blue"]) },
      ],
    },
    { id: "3", name: "3 canaux", channels: ["red", "green", "blue"].map((attr) => ({ attr })) },
  ],
  defaultMode: "8",
  defaults: { red: 65535, green: 65535, blue: 65535 },
  intensity: ["dimmer"],
  controls: [],
  columns: [],
  size: [1.2, 0.1, 0.1],
};

const base = { version: 1 as const, name: "Essai" };

export const samples: Sample[] = [
  {
    name: "tubes",
    tubeCount: 3,
    show: {
      ...base,
      fixtures: [
        { id: 1, name: "Par 1", profile: "starway-nanokolor", mode: "4", universe: 1, address: 1, x: 0.3, y: 0.6 },
        { id: 2, name: "Spot 1", profile: "shehds-spot-30w-rgb", mode: "7", universe: 1, address: 10, x: 0.7, y: 0.6 },
        { id: 3, name: "Inconnu", profile: "nulle-part", mode: "1", universe: 1, address: 30, x: 0.5, y: 0.5 },
        { id: 4, name: "Hors univers", profile: "starway-nanokolor", mode: "4", universe: 65, address: 1, x: 0.5, y: 0.5 },
      ],
    },
  },
  {
    name: "multipart",
    tubeCount: 0,
    show: {
      ...base,
      profiles: [demoBar],
      fixtures: [
        { id: 7, name: "Barre", profile: "demo-bar", mode: "8", universe: 2, address: 100, x: 0.5, y: 0.4, mount: { face: "back" } },
        { id: 8, name: "Barre simple", profile: "demo-bar", mode: "3", universe: 2, address: 120, x: 0.2, y: 0.4 },
      ],
    },
  },
  {
    name: "wheel",
    tubeCount: 0,
    show: {
      ...base,
      fixtures: [{ id: 1, name: "Beam 1", profile: "shehds-beam-350-17r", mode: "16", universe: 1, address: 1, x: 0.4, y: trussY }],
    },
  },
  {
    name: "executor",
    tubeCount: 2,
    go: 1,
    show: {
      ...base,
      fixtures: [
        { id: 1, name: "Beam 1", profile: "shehds-beam-350-17r", mode: "16", universe: 1, address: 1, x: 0.4, y: trussY },
        { id: 2, name: "Par G", profile: "starway-nanokolor", mode: "5", universe: 1, address: 20, x: 0.3, y: 0.6 },
        { id: 3, name: "Par D", profile: "starway-nanokolor", mode: "5", universe: 1, address: 30, x: 0.7, y: 0.6 },
        { id: 4, name: "Bee 1", profile: "mini740-pixel-bee", mode: "23", universe: 1, address: 40, x: 0.6, y: trussY },
      ],
      scenes: [
        {
          id: 1,
          name: "Rouge",
          fade: 0,
          values: {
            "2.dimmer": 65535,
            "2.red": 65535,
            "2.green": 0,
            "2.blue": 0,
            "3.dimmer": 40000.4,
            "999.dimmer": 65535,
            "100000.red": 65535,
            "100001.dimmer": 30000,
            "4.dimmer": 70000,
            "1.strobe": "x" as unknown as number,
            nodot: 5,
          },
          effects: [
            { kind: "circle", fixtures: [4, 999], beats: 4, size: 0.5 },
            { kind: "colors", fixtures: [1], beats: 8, size: 1, colors: [3072, 5632.6] },
            { kind: "laser", fixtures: [2], beats: 4, size: 1 },
            { kind: "chase", fixtures: [999], beats: 4, size: 1 },
          ],
          matrix: {
            pattern: "solid",
            colors: [
              [255, 0, 0],
              [0, 40, 255],
            ],
            motion: "still",
            beats: 4,
            size: 0.5,
            dir: "right",
            level: 1,
            follow: ["odd", null],
          },
        },
        {
          id: 2,
          name: "Bleu",
          fade: 2.5,
          values: { "2.blue": 65535, "3.blue": 65535 },
          effects: [],
          matrix: { pattern: "bogus", colors: [], motion: "still", beats: 4, size: 0.5, dir: "right", level: 1 },
        },
      ],
      executors: [
        { id: 1, name: "Principal", cues: [1, 2, 42], priority: 1 },
        { id: 2, name: "", cues: [2], priority: 2.7 },
        { id: 300, name: "Trop loin", cues: [1] },
        { id: 3, name: "", cues: [], live: "color" },
      ],
    },
  },
  {
    name: "aim",
    tubeCount: 0,
    show: {
      ...base,
      fixtures: [
        { id: 1, name: "Beam suspendu", profile: "shehds-beam-350-17r", mode: "16", universe: 1, address: 1, x: 0.3, y: trussY },
        { id: 2, name: "Bee au sol", profile: "mini740-pixel-bee", mode: "23", universe: 1, address: 20, x: 0.7, y: 0.9, mount: { on: 0, face: "back" } },
        { id: 3, name: "Beam calibré", profile: "shehds-beam-350-17r", mode: "16", universe: 1, address: 50, x: 0.5, y: trussY },
        { id: 4, name: "Bee fenêtre", profile: "mini740-pixel-bee", mode: "23", universe: 1, address: 70, x: 0.2, y: 0.5, mount: { z: 4, hang: "down", face: "right" } },
      ],
      points: [
        { id: 1, name: "Centre", x: 0.5, y: 0.72 },
        { id: 2, name: "Bar", x: 0.1, y: 0.9 },
        { id: 3, name: "Scène", x: 0.5, y: 0.15 },
      ],
      zones: [{ id: 1, name: "Piste", color: "#FF5A00", x: 0.6, y: 0.6, fixtures: [2] }],
      calibration: {
        "2": { panInv: true },
        "3": { panC: 30000, tiltC: 40000, calX: 0.5, calY: 0.72 },
        "4": { tiltInv: true, window: [20000, 40000, 10000, 50000] },
      },
    },
    aimVectors: [1, 2, 3, 4].flatMap((fixture) => [1, 2, 3, 1001].map((point) => ({ fixture, point }))),
  },
];
