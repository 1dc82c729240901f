// The automatic page: its executors and scenes, generated from the taken fixtures and the settings.
import { aimPointList, homePointOf, zoneOf, zonesOf } from "../plan/points";
import { zoneCentreId } from "../show/ids";
import type { EffectRecord, ExpandedFixture, MatrixLookDoc, ShowDocument, Zone } from "../show/types";
import {
  areaGroups,
  byPlanX,
  fixtureFamilies,
  followFixtures,
  hasIntensityChannel,
  kindOf,
  oddFixtures,
  positionLookNames,
  positionSet,
  takenFixtures,
  uses,
  type AreaGroup,
  type FixtureFamily,
  type PositionLook,
} from "./families";
import { complementColour, darkestColour, rainbowColour, themeLeads, themePalette } from "./themes";
import {
  autoFactors,
  beamSet,
  colourSet,
  effectRecord,
  fogSet,
  goboSlots,
  fullValues,
  hasAttr,
  laserSet,
  lookRecord,
  merge,
  profileOf,
  put,
  restSet,
  strobeSet,
  strobeValue,
  type BeamLookSpec,
  type ColourChoice,
  type Factors,
  type LookContext,
  type LookOptions,
  type StrobeKind,
  type Values,
} from "./values";

export interface AutoSettings {
  theme: string;
  event: string;
  energy: number;
  impro: boolean;
  moods: boolean;
  zone?: number;
}

export const defaultAutoSettings: AutoSettings = { theme: "tembrin", event: "dj", energy: 2, impro: true, moods: true };

export interface GeneratedScene {
  name: string;
  fade: number;
  values: Values;
  effects: EffectRecord[];
  matrix?: MatrixLookDoc;
  swatch?: string;
}

export interface GeneratedExecutor {
  name: string;
  live: "dimmer" | "color" | "move" | "list";
  priority: number;
  scenes: GeneratedScene[];
}

export interface GeneratedPage {
  executors: GeneratedExecutor[];
  families: FixtureFamily[];
}

const kWhite = "#FFFFFF";
const kWarm = "#FFD9A0";

function scene(name: string, fade: number, values: Values = {}, effects: EffectRecord[] = [], matrix?: MatrixLookDoc): GeneratedScene {
  const out: GeneratedScene = { name, fade, values, effects };
  if (matrix) out.matrix = matrix;
  return out;
}

function hasContent(s: GeneratedScene): boolean {
  return Object.keys(s.values).length > 0 || s.effects.length > 0 || s.matrix !== undefined;
}

interface Ctx {
  show: ShowDocument;
  zone: Zone | null;
  factors: Factors;
  look: LookContext;
  matrix: boolean;
  taken: ExpandedFixture[];
  families: FixtureFamily[];
  all: ExpandedFixture[];
  movers: ExpandedFixture[];
  headsMovers: ExpandedFixture[];
  fixed: ExpandedFixture[];
  wide: ExpandedFixture[];
  odd: ExpandedFixture[];
  positionMovers: ExpandedFixture[];
  moverGroups: AreaGroup[];
}

function makeCtx(show: ShowDocument, settings: AutoSettings, zone: Zone | null, matrix: boolean): Ctx {
  const taken = takenFixtures(show, zone);
  const families = fixtureFamilies(show, taken);
  const flat = (pick: (f: FixtureFamily) => boolean) => byPlanX(families.filter(pick).flatMap((f) => f.fixtures));
  const all = flat(() => true);
  const movers = flat((f) => f.movers);
  const positionMovers = movers.filter((f) => uses(f, "position"));
  const factors = autoFactors(settings.event, settings.energy);
  return {
    show,
    zone,
    factors,
    look: { factors, leads: themeLeads(settings.theme), follow: followFixtures(families) },
    matrix,
    taken,
    families,
    all,
    movers,
    headsMovers: flat((f) => f.movers || f.heads),
    fixed: flat((f) => !f.movers && !f.heads),
    wide: all.filter((f) => uses(f, "intensity") && familiesOfCount(f) > 1),
    odd: oddFixtures(families),
    positionMovers,
    moverGroups: areaGroups(show, positionMovers, taken),
  };
}

function familiesOfCount(f: ExpandedFixture): number {
  return (["intensity", "color", "position", "beam", "effects"] as const).filter((x) => uses(f, x)).length;
}

const colourOnes = (fixtures: readonly ExpandedFixture[]) => fixtures.filter((f) => uses(f, "color"));
const beamOnes = (fixtures: readonly ExpandedFixture[]) => fixtures.filter((f) => uses(f, "beam"));
const effectOnes = (fixtures: readonly ExpandedFixture[]) => fixtures.filter((f) => uses(f, "effects") && hasIntensityChannel(f));

function look(ctx: Ctx, pattern: string, beats: number, options: LookOptions = {}): MatrixLookDoc | undefined {
  return ctx.matrix ? lookRecord(pattern, beats, options, ctx.look) : undefined;
}

function areaEffects(ctx: Ctx, kind: string, groups: readonly AreaGroup[], beats: number, size: number): EffectRecord[] {
  return groups.filter((g) => g.heads.length > 0).map((g) => effectRecord(kind, g.heads, beats, size, ctx.factors));
}

function intensityExecutors(ctx: Ctx): GeneratedExecutor[] {
  const groups: { label: string; fixtures: ExpandedFixture[] }[] = [];
  const zones = zonesOf(ctx.show);
  const intensity = (fixtures: readonly ExpandedFixture[]) => fixtures.filter((f) => uses(f, "intensity"));
  if (zones.length > 0 && ctx.zone === null) {
    for (const zone of zones) {
      groups.push({ label: String(zone.name), fixtures: intensity(ctx.all.filter((f) => zoneOf(ctx.show, f.id)?.id === zone.id)) });
    }
    for (const family of ctx.families) {
      groups.push({ label: family.label, fixtures: intensity(family.fixtures.filter((f) => zoneOf(ctx.show, f.id) === undefined)) });
    }
  } else {
    for (const family of ctx.families) groups.push({ label: family.label, fixtures: intensity(family.fixtures) });
  }
  return groups.map((g) => ({
    name: `Intensité · ${g.label}`,
    live: "dimmer",
    priority: 0,
    scenes: [scene(`${g.label} · plein`, 0.3, fullValues(g.fixtures, 1))],
  }));
}

function colourExecutors(ctx: Ctx, palette: ReturnType<typeof themePalette>): GeneratedExecutor[] {
  const all = colourOnes(ctx.all);
  const tagged = (name: string, fixtures: ExpandedFixture[], hex: string) => ({ ...scene(name, 0.3, colourSet(fixtures, hex)), swatch: hex });
  return [
    { name: "Couleurs", live: "color", priority: 0, scenes: palette.map((c) => tagged(`Couleur · ${c.name}`, all, c.hex)) },
    { name: "Couleurs · Impairs", live: "color", priority: 1, scenes: palette.map((c) => tagged(`Impairs · ${c.name}`, ctx.odd, c.hex)) },
  ];
}

const kMovements: readonly { kind: string; name: string; beats: number; size: number; strong?: boolean }[] = [
  { kind: "circle", name: "Cercle", beats: 4, size: 0.5 },
  { kind: "eight", name: "Huit", beats: 8, size: 0.5 },
  { kind: "wave", name: "Vague", beats: 4, size: 0.45 },
  { kind: "sweep", name: "Balayage", beats: 8, size: 0.6 },
  { kind: "ballet", name: "Ballet", beats: 8, size: 0.5 },
  { kind: "stab", name: "Coups", beats: 2, size: 0.4, strong: true },
];

function positionExecutors(ctx: Ctx): GeneratedExecutor[] {
  const movers = ctx.positionMovers;
  if (movers.length === 0) return [];
  const aimAt = (id: (f: ExpandedFixture) => number) => {
    const values: Values = {};
    for (const f of movers) put(values, f, "aim", id(f));
    return values;
  };
  const scenes: GeneratedScene[] = [];
  if (ctx.zone === null && zonesOf(ctx.show).length > 0) {
    scenes.push(scene("Vers les zones", 1, aimAt((f) => homePointOf(ctx.show, f.id).id)));
  }
  let points = aimPointList(ctx.show);
  if (ctx.zone) {
    const centre = zoneCentreId(ctx.zone.id);
    points = [...points.filter((p) => p.id === centre), ...points.filter((p) => p.id !== centre)];
  }
  for (const p of points) scenes.push(scene(`Vers ${p.name}`, 1, aimAt(() => p.id)));
  for (const name of positionLookNames(ctx.show)) scenes.push(scene(name, 1, positionSet(ctx.show, name, ctx.moverGroups)));
  const strong = ctx.factors.energy >= 2 && !ctx.factors.calm;
  const moves = kMovements
    .filter((m) => !m.strong || strong)
    .map((m) => scene(m.name, 0, {}, areaEffects(ctx, m.kind, ctx.moverGroups, m.beats, m.size)));
  return [
    { name: "Positions", live: "move", priority: 0, scenes },
    { name: "Mouvements", live: "move", priority: 0, scenes: [...moves, scene("Immobile", 0)] },
  ];
}

const kBeamAttrs = ["gobo", "prism1", "frost", "zoom", "zoomRot", "focus"];

function beamExecutors(ctx: Ctx): GeneratedExecutor[] {
  const beams = beamOnes(ctx.all);
  if (!beams.some((f) => kBeamAttrs.some((a) => hasAttr(f, a)))) return [];
  const looks: { name: string; look: BeamLookSpec }[] = [
    { name: "Net", look: { zoom: 1 } },
    { name: "Large", look: { frost: true, zoom: 0 } },
  ];
  const withGobo = beams.find((f) => hasAttr(f, "gobo"));
  const closed = withGobo ? goboSlots(profileOf(withGobo)).closed : [];
  const n = closed.length;
  if (n > 0) {
    const a = Math.min(4, n - 1);
    const b = Math.min(8, n - 1);
    looks.push({ name: `Gobo · ${closed[0]!.label}`, look: { gobo: 0, zoom: 1 } });
    looks.push({ name: `Gobo · ${closed[a]!.label}`, look: { gobo: a, zoom: 0.6 } });
    looks.push({ name: `Gobo · ${closed[b]!.label}`, look: { gobo: b, multi: "fixe" } });
  }
  const prisms = withGobo ? profileOf(withGobo)?.beam3d?.prisms : undefined;
  const k1 = typeof prisms?.prism1 === "number" ? prisms.prism1 : undefined;
  const k2 = typeof prisms?.prism2 === "number" ? prisms.prism2 : undefined;
  if (k1 !== undefined) {
    looks.push({ name: `Prisme ${k1} faces`, look: { prism1: true, multi: "fixe" } });
    looks.push({ name: `Prisme ${k1} qui tourne`, look: { prism1: true, rot: true, multi: "tourne" } });
  }
  if (k2 !== undefined) looks.push({ name: `Prisme ${k2} faces`, look: { prism2: true, zoom: 1 } });
  if (n > 0 && k1 !== undefined) looks.push({ name: "Gobo + prisme", look: { gobo: 2, prism1: true, rot: true, zoom: 0.8 } });
  if (beams.some((f) => hasAttr(f, "zoomRot"))) looks.push({ name: "Multipoint qui tourne", look: { multi: "tourne", zoom: 0.5 } });
  return [{ name: "Faisceaux", live: "list", priority: 0, scenes: looks.map((l) => scene(l.name, 0.3, beamSet(beams, l.look))) }];
}

const kLightEffects: readonly { kind: string; name: string; beats: number; size: number; look: [string, number, LookOptions] }[] = [
  { kind: "pulse", name: "Pulsation", beats: 2, size: 0.8, look: ["solid", 2, { motion: "pulse" }] },
  { kind: "pulse", name: "Respiration", beats: 8, size: 1, look: ["solid", 8, { motion: "pulse" }] },
  { kind: "hit", name: "Battement", beats: 1, size: 1, look: ["ripples", 1, { size: 0.4 }] },
  { kind: "chase", name: "Chenillard", beats: 2, size: 1, look: ["chaseGroups", 2, {}] },
  { kind: "bounce", name: "Aller-retour", beats: 4, size: 1, look: ["scanner", 4, { size: 0.3 }] },
  { kind: "center", name: "Centre → bords", beats: 2, size: 1, look: ["chaseGroups", 2, { dir: "up" }] },
  { kind: "roll", name: "Ondulation", beats: 4, size: 1, look: ["solid", 4, { motion: "wave", size: 0.1 }] },
  { kind: "oddEven", name: "Pair / Impair", beats: 2, size: 1, look: ["flipTubes", 2, {}] },
  { kind: "halves", name: "Gauche / Droite", beats: 2, size: 1, look: ["flipSides", 2, {}] },
  { kind: "sparkle", name: "Scintille", beats: 2, size: 1, look: ["stars", 2, { size: 0.7 }] },
];

function lightEffectExecutors(ctx: Ctx): GeneratedExecutor[] {
  const fixtures = effectOnes(ctx.all);
  const scenes = kLightEffects.map((e) =>
    scene(
      e.name,
      0,
      {},
      fixtures.length > 0 ? [effectRecord(e.kind, fixtures, e.beats, e.size, ctx.factors)] : [],
      look(ctx, ...e.look),
    ),
  );
  return [{ name: "Effets lumière", live: "list", priority: 0, scenes: [...scenes, scene("Sans effet", 0)] }];
}

const kMatrixLooks: readonly [string, string, number, LookOptions][] = [
  ["Étoiles", "stars", 4, { size: 0.4 }],
  ["Étincelles", "sparks", 2, { size: 0.5 }],
  ["Bougies", "candles", 4, { size: 0.5 }],
  ["Vagues croisées", "waveLine", 4, { size: 0.3 }],
  ["Balayage", "scanner", 4, { size: 0.3 }],
  ["Rideau", "curtain", 4, {}],
  ["Chevrons", "chevrons", 1, { size: 0.4 }],
  ["Ondes", "ripples", 1, { size: 0.4 }],
  ["Égaliseur", "equalizer", 2, {}],
  ["Pluie", "rain", 2, { size: 0.5 }],
  ["Chenillard", "chaseGroups", 2, {}],
  ["Bicolore", "alternate", 4, {}],
  ["Arc-en-ciel", "rainbow", 8, { motion: "scroll", free: true }],
];

function matrixExecutors(ctx: Ctx): GeneratedExecutor[] {
  if (!ctx.matrix) return [];
  const scenes = kMatrixLooks.map(([name, pattern, beats, options]) => scene(`Matrice · ${name}`, 0.5, {}, [], look(ctx, pattern, beats, options)));
  return [{ name: "Matrice LED", live: "list", priority: 0, scenes }];
}

function specialExecutors(ctx: Ctx): GeneratedExecutor[] {
  const white: LookOptions = { colors: [kWhite, kWhite], free: true };
  const strobes = byPlanX([
    ...ctx.all.filter((f) => uses(f, "effects") && hasAttr(f, "strobe")),
    ...ctx.taken.filter((f) => (kindOf(f) === "strobe" || kindOf(f) === "blinder") && uses(f, "effects")),
  ]);
  const strobe = (kind: StrobeKind) => merge(strobeSet(strobes, kind), colourSet(colourOnes(strobes), kWhite));
  const scenes: GeneratedScene[] = [];
  if (ctx.factors.strobes && strobes.length > 0) {
    scenes.push(scene("Strobe lent", 0, strobe("slow"), [], look(ctx, "solid", 0.5, { ...white, motion: "strobe" })));
    scenes.push(scene("Strobe rapide", 0, strobe("fast"), [], look(ctx, "solid", 0.25, { ...white, motion: "strobe" })));
    scenes.push(scene("Impulsions", 0, strobe("pulse"), [], look(ctx, "solid", 0.25, { ...white, motion: "pulse" })));
    scenes.push(scene("Strobe aléatoire", 0, strobe("random"), [], look(ctx, "stars", 0.25, { ...white, size: 1 })));
  }
  const wide = ctx.wide;
  const wideColour = colourOnes(wide);
  const wideMovers = wide.filter((f) => ctx.positionMovers.includes(f));
  scenes.push(
    scene("Flash blanc", 0, merge(fullValues(wide, 1), colourSet(wideColour, kWhite), beamSet(beamOnes(wide), { zoom: 0 })), [], look(ctx, "solid", 4, white)),
  );
  scenes.push(
    scene(
      "Plein feu public",
      1,
      merge(
        fullValues(wide, 1),
        colourSet(wideColour, kWarm),
        positionSet(ctx.show, "Public", areaGroups(ctx.show, wideMovers, ctx.taken)),
        beamSet(beamOnes(wide), { frost: true, zoom: 0 }),
      ),
      [],
      look(ctx, "solid", 4, { colors: [kWarm, kWarm], free: true }),
    ),
  );
  return [{ name: "Spéciaux", live: "list", priority: 2, scenes }];
}

function laserExecutors(ctx: Ctx): GeneratedExecutor[] {
  const lasers = ctx.taken.filter((f) => kindOf(f) === "laser" && uses(f, "effects"));
  if (lasers.length === 0) return [];
  const scenes = Array.from({ length: 6 }, (_, k) => scene(`Laser · motif ${k + 1}`, 0, laserSet(lasers, k)));
  return [{ name: "Lasers", live: "list", priority: 1, scenes: [...scenes, scene("Laser éteint", 0, restSet(lasers))] }];
}

function fogExecutors(ctx: Ctx): GeneratedExecutor[] {
  const fog = ctx.taken.filter((f) => kindOf(f) === "fog" && uses(f, "effects"));
  if (fog.length === 0) return [];
  const levels: [string, number, number][] = [
    ["Fumée légère", 0.3, 2],
    ["Fumée moyenne", 0.6, 2],
    ["Fumée forte", 1, 1],
    ["Sans fumée", 0, 2],
  ];
  return [{ name: "Fumée", live: "list", priority: 0, scenes: levels.map(([name, level, fade]) => scene(name, fade, fogSet(fog, level))) }];
}

interface Mood {
  name: string;
  moving: ColourChoice;
  fixed: ColourChoice;
  levels: [number, number];
  position: PositionLook;
  movement?: [string, number, number];
  effect?: [string, number];
  beam: BeamLookSpec;
  look: [string, number, LookOptions];
  fade: number;
  drop?: boolean;
}

function moods(ctx: Ctx, leads: [string, string, string]): Mood[] {
  const [c1, c2, c3] = leads;
  const calm = ctx.factors.calm;
  const odd = new Set(ctx.odd.map((f) => f.id));
  const dark = darkestColour(leads);
  const headsIndex = new Map(ctx.headsMovers.map((f, i) => [f.id, i]));
  const allIndex = new Map(ctx.all.map((f, i) => [f.id, i]));
  return [
    {
      name: "Accueil",
      moving: c2,
      fixed: c1,
      levels: [0.4, 0.6],
      position: "Au-dessus du public",
      movement: ["sweep", 16, 0.25],
      beam: { frost: true, zoom: 0 },
      look: ["stars", 8, { size: 0.3, level: 0.7 }],
      fade: 3,
    },
    {
      name: "Groove",
      moving: (f) => (odd.has(f.id) ? c1 : c2),
      fixed: c3,
      levels: [0.75, 0.7],
      position: "Public",
      movement: ["wave", 8, 0.4],
      beam: { zoom: 0.6 },
      look: ["waveLine", 4, { size: 0.3 }],
      fade: 1.5,
    },
    {
      name: "Montée",
      moving: c3,
      fixed: complementColour(c1).hex,
      levels: [0.9, 0.8],
      position: "Éventail",
      movement: ["circle", 4, 0.5],
      effect: ["pulse", 1],
      beam: { gobo: 2, zoom: 1 },
      look: ["sparks", 1, { size: 0.8 }],
      fade: 1,
    },
    {
      name: calm ? "Danse" : "Drop",
      moving: kWhite,
      fixed: c1,
      levels: [1, 1],
      position: "Croisé",
      movement: calm ? ["ballet", 4, 0.5] : ["stab", 2, 0.5],
      effect: calm ? undefined : ["chase", 1],
      beam: { prism1: true, rot: true, multi: "tourne", zoom: 1 },
      look: calm ? ["chevrons", 2, { size: 0.4 }] : ["equalizer", 1, {}],
      fade: 0,
      drop: !calm && ctx.factors.energy >= 2,
    },
    {
      name: "Breakdown",
      moving: dark,
      fixed: dark,
      levels: [0.35, 0.45],
      position: "Public",
      beam: { gobo: 6, zoom: 1 },
      look: ["candles", 4, { size: 0.4, level: 0.6 }],
      fade: 3,
    },
    {
      name: "Final",
      moving: (f) => rainbowColour(headsIndex.get(f.id) ?? 0, ctx.headsMovers.length),
      fixed: (f) => rainbowColour(allIndex.get(f.id) ?? 0, ctx.all.length),
      levels: [1, 1],
      position: "Éventail",
      movement: ["eight", 4, 0.6],
      beam: { prism1: true, rot: true, multi: "tourne", zoom: 0.6 },
      look: ["rainbow", 4, { motion: "scroll", free: true }],
      fade: 1,
    },
  ];
}

function moodExecutors(ctx: Ctx, leads: [string, string, string]): GeneratedExecutor[] {
  const wideMoving = ctx.wide.filter((f) => ctx.headsMovers.includes(f));
  const wideFixed = ctx.wide.filter((f) => ctx.fixed.includes(f));
  const wideMovers = ctx.wide.filter((f) => ctx.positionMovers.includes(f));
  const moverGroups = areaGroups(ctx.show, wideMovers, ctx.taken);
  const effectFixtures = effectOnes(wideFixed);
  const scenes = moods(ctx, leads).map((m) => {
    const parts = [
      fullValues(wideMoving, m.levels[0]),
      fullValues(wideFixed, m.levels[1]),
      colourSet(colourOnes(wideMoving), m.moving),
      colourSet(colourOnes(wideFixed), m.fixed),
      positionSet(ctx.show, m.position, moverGroups),
      beamSet(beamOnes(ctx.wide), m.beam),
    ];
    if (m.drop) {
      const family = ctx.families.find((fam) => fam.fixtures.some((f) => hasAttr(f, "gobo")));
      const strobe: Values = {};
      for (const f of family?.fixtures ?? []) {
        if (!ctx.wide.includes(f) || !uses(f, "effects")) continue;
        const byte = strobeValue(profileOf(f), "pulse");
        if (byte !== undefined) put(strobe, f, "strobe", byte * 256);
      }
      parts.push(strobe);
    }
    const effects: EffectRecord[] = [];
    if (m.movement && wideMovers.length > 0) effects.push(...areaEffects(ctx, m.movement[0], moverGroups, m.movement[1], m.movement[2]));
    if (m.effect && effectFixtures.length > 0) effects.push(effectRecord(m.effect[0], effectFixtures, m.effect[1], 0.8, ctx.factors));
    return scene(m.name, m.fade, merge(...parts), effects, look(ctx, ...m.look));
  });
  return [{ name: "Ambiances", live: "list", priority: 0, scenes }];
}

/** The page's executors in order, empty ones (no scene with values, effects or a look) left out. */
export function generateAutoPage(show: ShowDocument, settings: AutoSettings, zone: Zone | null, matrix: boolean): GeneratedPage {
  const ctx = makeCtx(show, settings, zone, matrix);
  if (ctx.taken.length === 0) return { executors: [], families: ctx.families };
  const leads = themeLeads(settings.theme);
  const executors = [
    ...intensityExecutors(ctx),
    ...colourExecutors(ctx, themePalette(settings.theme)),
    ...positionExecutors(ctx),
    ...beamExecutors(ctx),
    ...lightEffectExecutors(ctx),
    ...matrixExecutors(ctx),
    ...specialExecutors(ctx),
    ...laserExecutors(ctx),
    ...fogExecutors(ctx),
    ...moodExecutors(ctx, leads),
  ];
  return { executors: executors.filter((e) => e.scenes.some(hasContent)), families: ctx.families };
}
