// The hand-made built-in fixture profiles; DMX ranges are 8-bit, defaults and action values 16-bit.
import type { ControlGroup, FixtureProfile, ProfileControl, ValueRange, WheelSlot } from "./types";

function r(label: string, from: number, to: number = from): ValueRange {
  return { label, from, to };
}

function percent(attr: string, label: string): ProfileControl {
  return { type: "fader", attr, label, display: "percent" };
}

function raw(attr: string, label: string): ProfileControl {
  return { type: "fader", attr, label, display: "raw" };
}

function fader(attr: string, label: string): ProfileControl {
  return { type: "fader", attr, label };
}

const kLampMs = 7000;

const sansAvec = (): ValueRange[] => [r("Sans", 0), r("Avec", 200)];

function positionTab(): ControlGroup {
  return {
    tab: "position",
    controls: [
      { type: "fader", attr: "pan", label: "Pan", display: "degrees", degrees: 540 },
      { type: "fader", attr: "tilt", label: "Tilt", display: "degrees", degrees: 270 },
      { type: "fader", attr: "ptSpeed", label: "Vitesse pan/tilt", display: "percent", ends: ["rapide", "lent"] },
    ],
  };
}

const beamColourSlots: WheelSlot[] = [
  { label: "Blanc", value: 2, hex: "#FFFFFF" },
  { label: "Rouge", value: 12, hex: "#FF0000" },
  { label: "Vert", value: 22, hex: "#00FF00" },
  { label: "Bleu ciel", value: 32, hex: "#007FFF" },
  { label: "Jaune", value: 42, hex: "#FFFF00" },
  { label: "Rose", value: 52, hex: "#FF0080" },
  { label: "Vert citron", value: 62, hex: "#DCFF64" },
  { label: "Lavande foncée", value: 72, hex: "#A064E6" },
  { label: "Bleu", value: 82, hex: "#0000FF" },
  { label: "Ambre", value: 92, hex: "#FF7F00" },
  { label: "Menthe", value: 102, hex: "#51FF6E" },
  { label: "Lavande", value: 112, hex: "#C8B4E6" },
  { label: "Magenta", value: 122, hex: "#FF00FF" },
  { label: "Orange", value: 132, hex: "#FF3F00" },
  { label: "Vert clair", value: 142, hex: "#DCFE92" },
];

const beamGoboSlots: WheelSlot[] = [
  { label: "Ouvert", value: 2 },
  ...Array.from({ length: 13 }, (_, i): WheelSlot => ({
    label: `Gobo ${i + 1}`,
    value: 7 + 5 * i,
    shake: [191 + 5 * i, 195 + 5 * i],
  })),
];

const beam350: FixtureProfile = {
  id: "shehds-beam-350-17r",
  short: "Beam 350W",
  maker: "SHEHDS",
  model: "Beam 350W 17R",
  kind: "beam",
  source:
    "Notice SHEHDS « 350W Beam Light », table DMX 16 canaux ; couleurs de la roue d'après la fixture « 350W Beam Light » de la bibliothèque Daslight",
  modes: [
    {
      id: "16",
      name: "16 canaux",
      channels: [
        { attr: "pan" },
        { attr: "tilt" },
        { attr: "pan", fine: true },
        { attr: "tilt", fine: true },
        { attr: "ptSpeed" },
        { attr: "frost" },
        { attr: "strobe" },
        { attr: "dimmer" },
        { attr: "color" },
        { attr: "gobo" },
        { attr: "prism1" },
        { attr: "prism2" },
        { attr: "prismRot" },
        { attr: "rainbow" },
        { attr: "focus" },
        { attr: "control" },
      ],
    },
  ],
  defaultMode: "16",
  defaults: { pan: 32768, tilt: 32768, strobe: 65280, color: 512, gobo: 512, focus: 32768 },
  intensity: ["dimmer"],
  panDeg: 540,
  tiltDeg: 270,
  controls: [
    {
      tab: "intensity",
      controls: [
        percent("dimmer", "Gradateur"),
        {
          type: "modes",
          attr: "strobe",
          label: "Obturateur",
          modes: [r("Ouvert", 255), r("Fermé", 1), r("Strobe", 4, 103), r("Impulsions", 108, 207), r("Aléatoire", 213, 251)],
        },
      ],
    },
    {
      tab: "color",
      controls: [
        {
          type: "wheel",
          attr: "color",
          label: "Roue de couleurs",
          slots: beamColourSlots,
          half: 5,
          spins: [r("Rotation ↻", 150, 202), r("Rotation ↺", 203, 255)],
        },
        { type: "modes", attr: "rainbow", label: "Arc-en-ciel", modes: sansAvec() },
      ],
    },
    {
      tab: "gobo",
      controls: [
        {
          type: "wheel",
          attr: "gobo",
          label: "Gobos",
          slots: beamGoboSlots,
          spins: [r("Rotation ↻", 70, 125), r("Arrêt", 128), r("Rotation ↺", 131, 190)],
        },
      ],
    },
    {
      tab: "beam",
      controls: [
        { type: "modes", attr: "prism1", label: "Prisme 1", modes: sansAvec() },
        { type: "modes", attr: "prism2", label: "Prisme 2", modes: sansAvec() },
        {
          type: "modes",
          attr: "prismRot",
          label: "Rotation prisme",
          modes: [r("Angle", 0, 127), r("Rotation ↻", 128, 187), r("Arrêt", 191), r("Rotation ↺", 196, 255)],
        },
        { type: "modes", attr: "frost", label: "Frost", modes: sansAvec() },
        percent("focus", "Focus"),
      ],
    },
    positionTab(),
    {
      tab: "lamp",
      controls: [
        { type: "action", attr: "control", label: "Allumer la lampe", value: 202 * 256, ms: kLampMs, tone: "gold" },
        {
          type: "action",
          attr: "control",
          label: "Éteindre la lampe",
          value: 102 * 256,
          ms: kLampMs,
          tone: "danger",
          confirm:
            "Éteindre la lampe ? Il faudra attendre environ 20 minutes qu'elle refroidisse avant de pouvoir la rallumer.",
        },
        { type: "action", attr: "control", label: "Recaler pan/tilt", value: 212 * 256, ms: kLampMs },
        { type: "action", attr: "control", label: "Recaler les effets", value: 228 * 256, ms: kLampMs },
        {
          type: "action",
          attr: "control",
          label: "Reset complet",
          value: 248 * 256,
          ms: kLampMs,
          confirm:
            "Lancer un reset complet ? Les lyres vont se recaler (mouvement et roues) pendant quelques secondes.",
        },
      ],
    },
  ],
  columns: [
    { attr: "dimmer", label: "DIM" },
    { attr: "strobe", label: "OBT." },
    { attr: "color", label: "COULEUR" },
    { attr: "gobo", label: "GOBO" },
    { attr: "prism1", label: "PRISME" },
    { attr: "pan", label: "PAN" },
    { attr: "tilt", label: "TILT" },
    { attr: "focus", label: "FOCUS" },
  ],
  beam3d: { deg: 2.5, frostDeg: 14, prisms: { prism1: 8, prism2: 4 } },
};

const pixelBee: FixtureProfile = {
  id: "mini740-pixel-bee",
  short: "Pixel BEE",
  maker: "Mini740",
  model: "Pixel BEE (lyre Bee Eye RGBW)",
  kind: "wash",
  source: "Logiciel de l'église (profil 23 canaux vérifié sur place) et fixture Sunlite « mini740-pixel-bee »",
  modes: [
    {
      id: "23",
      name: "23 canaux",
      channels: [
        { attr: "pan" },
        { attr: "pan", fine: true },
        { attr: "tilt" },
        { attr: "tilt", fine: true },
        { attr: "ptSpeed" },
        { attr: "zoom" },
        { attr: "zoomRot" },
        { attr: "dimmer" },
        { attr: "strobe" },
        { attr: "red" },
        { attr: "green" },
        { attr: "blue" },
        { attr: "white" },
        { attr: "colorTemp" },
        { attr: "colorMacro" },
        { attr: "fxStatic" },
        { attr: "fxDynamic" },
        { attr: "fxSpeed" },
        { attr: "bgRed" },
        { attr: "bgGreen" },
        { attr: "bgBlue" },
        { attr: "bgWhite" },
        { attr: "control" },
      ],
    },
  ],
  defaultMode: "23",
  defaults: { pan: 32768, tilt: 32768, strobe: 65280, red: 65535, green: 65535, blue: 65535, white: 65535 },
  intensity: ["dimmer"],
  panDeg: 540,
  tiltDeg: 270,
  controls: [
    {
      tab: "intensity",
      controls: [
        percent("dimmer", "Gradateur"),
        {
          type: "modes",
          attr: "strobe",
          label: "Obturateur",
          modes: [
            r("Ouvert", 255),
            r("Fermé", 1),
            r("Strobe", 4, 103),
            r("Impulsions", 108, 207),
            r("Aléatoire lent", 213, 225),
            r("Aléatoire moyen", 226, 238),
            r("Aléatoire rapide", 239, 251),
          ],
        },
      ],
    },
    {
      tab: "color",
      controls: [
        percent("red", "Rouge"),
        percent("green", "Vert"),
        percent("blue", "Bleu"),
        percent("white", "Blanc"),
        raw("colorTemp", "Température de couleur (0 = sans)"),
        raw("colorMacro", "Macros couleur (0 = sans)"),
        raw("fxStatic", "Effet fixe (pixels)"),
        raw("fxDynamic", "Effet animé (pixels)"),
        percent("fxSpeed", "Vitesse des effets"),
        percent("bgRed", "Fond rouge"),
        percent("bgGreen", "Fond vert"),
        percent("bgBlue", "Fond bleu"),
        percent("bgWhite", "Fond blanc"),
      ],
    },
    {
      tab: "beam",
      controls: [
        { type: "fader", attr: "zoom", label: "Zoom", display: "percent", ends: ["large", "serré"] },
        {
          type: "modes",
          attr: "zoomRot",
          label: "Rotation du zoom (multipoint)",
          modes: [
            r("Simple", 0),
            r("Angle", 0, 127),
            r("Multipoint très large", 84),
            r("Multipoint lent", 195),
            r("Rotation ↺", 128, 190),
            r("Arrêt", 191),
            r("Rotation ↻", 193, 255),
          ],
        },
      ],
    },
    positionTab(),
    {
      tab: "lamp",
      controls: [
        {
          type: "action",
          attr: "control",
          label: "Reset",
          value: 253 * 256,
          ms: kLampMs,
          confirm: "Lancer un reset ? Les lyres vont se recaler pendant quelques secondes.",
        },
      ],
    },
  ],
  columns: [
    { attr: "dimmer", label: "DIM" },
    { attr: "strobe", label: "OBT." },
    { attr: "red", label: "R" },
    { attr: "green", label: "V" },
    { attr: "blue", label: "B" },
    { attr: "white", label: "W" },
    { attr: "zoom", label: "ZOOM" },
    { attr: "pan", label: "PAN" },
    { attr: "tilt", label: "TILT" },
  ],
  beam3d: { deg: 30, zoom: [50, 5], multipoint: true },
};

const spot30: FixtureProfile = {
  id: "shehds-spot-30w-rgb",
  short: "Spot 30W RGB",
  maker: "SHEHDS",
  model: "Spot LED 30W RGB",
  kind: "par",
  source: "Fixture Sunlite « Spot led SHEHDS 30W RGB » et logiciel de l'église (7 canaux)",
  modes: [
    {
      id: "7",
      name: "7 canaux",
      channels: ["dimmer", "red", "green", "blue", "strobe", "fn", "fnSpeed"].map((attr) => ({ attr })),
    },
  ],
  defaultMode: "7",
  defaults: { red: 65535, green: 65535, blue: 65535 },
  intensity: ["dimmer"],
  controls: [
    {
      tab: "intensity",
      controls: [
        fader("dimmer", "Gradateur"),
        { type: "modes", attr: "strobe", label: "Obturateur", modes: [r("Ouvert", 0), r("Strobe", 2, 255)] },
      ],
    },
    {
      tab: "color",
      controls: [
        fader("red", "Rouge"),
        fader("green", "Vert"),
        fader("blue", "Bleu"),
        {
          type: "modes",
          attr: "fn",
          label: "Fonction",
          modes: [
            r("Commande DMX", 0),
            r("Couleur préréglée", 52, 100),
            r("Auto 1", 101, 150),
            r("Auto 2", 151, 200),
            r("Auto 3", 201, 250),
            r("Changement de couleur", 251, 255),
          ],
        },
        percent("fnSpeed", "Vitesse / couleur de la fonction"),
      ],
    },
  ],
  columns: [
    { attr: "dimmer", label: "DIM" },
    { attr: "strobe", label: "OBT." },
    { attr: "red", label: "R" },
    { attr: "green", label: "V" },
    { attr: "blue", label: "B" },
    { attr: "fn", label: "FONCTION" },
  ],
  beam3d: { deg: 25 },
};

const rgbwaUv: FixtureProfile = {
  id: "projecteur-rgbwa-uv-10",
  short: "RGBWA + UV",
  maker: "Générique",
  model: "Projecteur Dimmer RGBWA + UV",
  kind: "par",
  source: "Logiciel de l'église : « Projecteur Dimmer RGBWA + UV (10 canaux) », d'après la fixture Sunlite du lieu",
  modes: [
    {
      id: "10",
      name: "10 canaux",
      channels: ["dimmer", "red", "green", "blue", "white", "amber", "uv", "shutter", "fn", "fnSpeed"].map(
        (attr) => ({ attr }),
      ),
    },
  ],
  defaultMode: "10",
  defaults: { red: 65535, green: 65535, blue: 65535, white: 65535 },
  intensity: ["dimmer"],
  controls: [
    {
      tab: "intensity",
      controls: [fader("dimmer", "Gradateur"), raw("shutter", "Obturateur (0 = sans strobe)")],
    },
    {
      tab: "color",
      controls: [
        percent("red", "Rouge"),
        percent("green", "Vert"),
        percent("blue", "Bleu"),
        percent("white", "Blanc"),
        percent("amber", "Ambre"),
        percent("uv", "UV"),
        raw("fn", "Mode (0 = commande DMX)"),
        raw("fnSpeed", "Vitesse / couleur du mode"),
      ],
    },
  ],
  columns: [
    { attr: "dimmer", label: "DIM" },
    { attr: "red", label: "R" },
    { attr: "green", label: "V" },
    { attr: "blue", label: "B" },
    { attr: "white", label: "W" },
    { attr: "amber", label: "A" },
    { attr: "uv", label: "UV" },
  ],
  beam3d: { deg: 40 },
};

const channelsOf = (attrs: string[]) => attrs.map((attr) => ({ attr }));

const nanoKolor: FixtureProfile = {
  id: "starway-nanokolor",
  short: "NanoKolor",
  maker: "Starway",
  model: "NanoKolor",
  kind: "par",
  source: "Fixture Daslight « NanoKolor » (Starway)",
  modes: [
    {
      id: "9",
      name: "9 canaux",
      channels: channelsOf(["dimmer", "red", "green", "blue", "white", "colorMacro", "strobe", "fn", "fnSpeed"]),
    },
    { id: "6", name: "6 canaux", channels: channelsOf(["dimmer", "red", "green", "blue", "white", "strobe"]) },
    { id: "5", name: "5 canaux", channels: channelsOf(["dimmer", "red", "green", "blue", "white"]) },
    { id: "4", name: "4 canaux (DRVB)", channels: channelsOf(["dimmer", "red", "green", "blue"]) },
  ],
  defaultMode: "9",
  defaults: { red: 65535, green: 65535, blue: 65535, white: 65535 },
  intensity: ["dimmer"],
  controls: [
    {
      tab: "intensity",
      controls: [
        fader("dimmer", "Gradateur"),
        { type: "modes", attr: "strobe", label: "Strobe", modes: [r("Sans", 0), r("Strobe 1 → 20 Hz", 11, 255)] },
      ],
    },
    {
      tab: "color",
      controls: [
        fader("red", "Rouge"),
        fader("green", "Vert"),
        fader("blue", "Bleu"),
        fader("white", "Blanc"),
        {
          type: "modes",
          attr: "colorMacro",
          label: "Macros couleur",
          modes: [
            r("Sans", 0),
            r("Rouge → jaune", 31, 50),
            r("Jaune → vert", 51, 70),
            r("Vert → cyan", 71, 90),
            r("Cyan → bleu", 91, 110),
            r("Bleu → magenta", 111, 130),
            r("Magenta → rouge", 131, 150),
            r("Rouge → blanc", 151, 170),
            r("Jaune → bleu", 171, 190),
            r("RVBW à fond", 191, 200),
            r("3200 K", 203),
            r("4200 K", 213),
            r("5600 K", 223),
            r("6500 K", 233),
            r("8000 K", 244),
            r("10000 K", 254),
          ],
        },
        {
          type: "modes",
          attr: "fn",
          label: "Programmes auto",
          modes: [
            r("Sans", 0),
            ...Array.from({ length: 9 }, (_, i) => r(`Auto ${i + 1}`, 41 + 10 * i, 50 + 10 * i)),
            r("Auto 10", 131, 255),
          ],
        },
        percent("fnSpeed", "Vitesse des programmes"),
      ],
    },
  ],
  columns: [
    { attr: "dimmer", label: "DIM" },
    { attr: "red", label: "R" },
    { attr: "green", label: "V" },
    { attr: "blue", label: "B" },
    { attr: "white", label: "W" },
    { attr: "strobe", label: "STROBE" },
  ],
  beam3d: { deg: 25 },
};

// In the order the profile lists show them; the converted bar profiles live in the fixture library.
export const builtInProfiles: readonly FixtureProfile[] = [beam350, pixelBee, spot30, rgbwaUv, nanoKolor];
