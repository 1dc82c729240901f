// The fixture profile format and its vocabularies (kinds, programmer tabs, automatic-use families).

export interface ValueRange {
  label: string;
  from: number;
  to: number;
}

export interface WheelSlot {
  label: string;
  value: number;
  hex?: string;
  shake?: [number, number];
}

export interface FaderControl {
  type: "fader";
  attr: string;
  label: string;
  display?: "percent" | "degrees" | "raw";
  degrees?: number;
  ends?: [string, string];
  presets?: ValueRange[];
  snap?: boolean;
}

export interface ModesControl {
  type: "modes";
  attr: string;
  label: string;
  modes: ValueRange[];
}

export interface WheelControl {
  type: "wheel";
  attr: string;
  label: string;
  slots: WheelSlot[];
  half?: number;
  spins?: ValueRange[];
}

export interface ActionControl {
  type: "action";
  attr: string;
  label: string;
  value: number;
  ms: number;
  tone?: "gold" | "danger";
  confirm?: string;
}

export type ProfileControl = FaderControl | ModesControl | WheelControl | ActionControl;

export type ProgrammerTab =
  | "effects"
  | "intensity"
  | "color"
  | "gobo"
  | "beam"
  | "position"
  | "laser"
  | "strobe"
  | "fog"
  | "special"
  | "lamp"
  | "matrix";

export interface ControlGroup {
  tab: ProgrammerTab;
  controls: ProfileControl[];
}

export interface ProfileChannel {
  attr: string;
  fine?: boolean;
}

export interface ProfilePart {
  id: string;
  name: string;
  at: [number, number];
  follow?: string;
  profile: FixtureProfile;
}

export interface ProfileMode {
  id: string;
  name: string;
  channels: ProfileChannel[];
  parts?: ProfilePart[];
}

export interface ValueColumn {
  attr: string;
  label: string;
}

export interface BeamLook {
  deg?: number;
  rays?: number;
  frostDeg?: number;
  prisms?: Record<string, number>;
  zoom?: [number, number];
  multipoint?: boolean;
  lenses?: unknown[];
}

export type FixtureKind =
  | "beam"
  | "spot"
  | "wash"
  | "par"
  | "bar"
  | "strobe"
  | "fog"
  | "laser"
  | "effect"
  | "scanner"
  | "blinder"
  | "dimmer"
  | "other";

export interface FixtureProfile {
  id: string;
  short?: string;
  maker: string;
  model: string;
  kind: FixtureKind | string;
  source: string;
  note?: string;
  lib?: string;
  modes: ProfileMode[];
  defaultMode: string;
  defaults: Record<string, number>;
  intensity: string[];
  panDeg?: number;
  tiltDeg?: number;
  controls: ControlGroup[];
  columns: ValueColumn[];
  beam3d?: BeamLook;
  size?: [number, number, number];
}

export const fixtureKinds: ReadonlyArray<{ kind: FixtureKind; label: string }> = [
  { kind: "beam", label: "Lyre beam" },
  { kind: "spot", label: "Lyre spot" },
  { kind: "wash", label: "Lyre wash" },
  { kind: "par", label: "Projecteur LED" },
  { kind: "bar", label: "Barre LED" },
  { kind: "strobe", label: "Strobe" },
  { kind: "fog", label: "Fumée" },
  { kind: "laser", label: "Laser" },
  { kind: "effect", label: "Effet" },
  { kind: "scanner", label: "Scanner" },
  { kind: "blinder", label: "Blinder" },
  { kind: "dimmer", label: "Gradateur" },
  { kind: "other", label: "Autre" },
];

export function fixtureKindLabel(kind: string): string {
  return fixtureKinds.find((k) => k.kind === kind)?.label ?? kind;
}

export const programmerTabs: ReadonlyArray<{ tab: ProgrammerTab; label: string }> = [
  { tab: "effects", label: "Effets" },
  { tab: "intensity", label: "Intensité" },
  { tab: "color", label: "Couleur" },
  { tab: "gobo", label: "Gobo" },
  { tab: "beam", label: "Faisceau" },
  { tab: "position", label: "Position" },
  { tab: "laser", label: "Laser" },
  { tab: "strobe", label: "Strobe" },
  { tab: "fog", label: "Fumée" },
  { tab: "special", label: "Spécial" },
  { tab: "lamp", label: "Lampe / Reset" },
  { tab: "matrix", label: "Matrice" },
];

export type AutoUseFamily = "intensity" | "color" | "position" | "beam" | "effects";

export const autoUseFamilies: ReadonlyArray<{ family: AutoUseFamily; label: string }> = [
  { family: "intensity", label: "Intensité" },
  { family: "color", label: "Couleur" },
  { family: "position", label: "Position / mouvement" },
  { family: "beam", label: "Faisceau" },
  { family: "effects", label: "Effets" },
];

// Pan and tilt ranges every reader uses when a profile gives none.
export const kDefaultPanDeg = 540;
export const kDefaultTiltDeg = 270;
