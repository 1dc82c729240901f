// The show document's records as the interface writes them (documents read back are checked).
import type { AutoUseFamily, FixtureProfile } from "../profiles/types";

export type ItemKind = "stage" | "truss" | "totem" | "booth" | "floor";
export type TrussShape = "line" | "grid" | "circle" | "t";
export type Hang = "up" | "down";
export type Face = "front" | "right" | "back" | "left";

export interface PlanItem {
  id: number;
  kind: ItemKind;
  shape?: TrussShape;
  name: string;
  x: number;
  y: number;
  w: number;
  d: number;
  h: number;
  rot: number;
}

export interface VenuePlan {
  w: number;
  d: number;
  items: PlanItem[];
}

export interface FixtureMount {
  on?: number;
  hang?: Hang;
  face?: Face;
  z?: number;
}

export interface FixtureRecord {
  id: number;
  name: string;
  profile: string;
  mode: string;
  universe: number;
  address: number;
  x: number;
  y: number;
  mount?: FixtureMount;
  autoUse?: AutoUseFamily[];
  [key: string]: unknown;
}

// A fixture of the expanded list: a plain fixture, or one part of a multi-part fixture.
export interface ExpandedFixture extends FixtureRecord {
  parent?: number;
  part?: string;
}

export interface PlanPoint {
  id: number;
  name: string;
  x: number;
  y: number;
}

export interface Zone {
  id: number;
  name: string;
  color: string;
  x: number;
  y: number;
  fixtures: number[];
}

export interface EffectRecord {
  kind: string;
  fixtures: number[];
  beats: number;
  size: number;
  colors?: number[];
  [key: string]: unknown;
}

export interface MatrixLookDoc {
  pattern: string;
  colors: [number, number, number][];
  motion: string;
  beats: number;
  size: number;
  dir: string;
  level: number;
  follow?: [FollowEntry, FollowEntry];
}

export type FollowEntry = null | "odd" | "even" | "all" | number;

export interface SceneRecord {
  id: number;
  name: string;
  fade: number;
  values: Record<string, number>;
  effects: EffectRecord[];
  matrix?: MatrixLookDoc;
  [key: string]: unknown;
}

export interface ExecutorRecord {
  id: number;
  name: string;
  named?: boolean;
  cues: unknown[];
  priority?: number;
  live?: string;
  [key: string]: unknown;
}

export interface PositionSlot {
  name: string;
  values: Record<string, { pan: number; tilt: number }>;
}

export interface FixtureCalibration {
  panC?: number;
  tiltC?: number;
  calX?: number;
  calY?: number;
  panInv?: boolean;
  tiltInv?: boolean;
  window?: [number, number, number, number];
}

export interface ShowDocument {
  version: 1;
  name: string;
  notes?: string;
  fixtures: FixtureRecord[];
  profiles?: FixtureProfile[];
  scenes?: SceneRecord[];
  executors?: ExecutorRecord[];
  execCount?: number;
  positions?: (PositionSlot | null)[];
  points?: PlanPoint[];
  zones?: Zone[];
  plan?: VenuePlan;
  calibration?: Record<string, FixtureCalibration>;
  shortcuts?: Record<string, string>;
  autoProg?: Record<string, unknown>;
  [key: string]: unknown;
}
