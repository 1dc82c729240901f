// Records the core answers and takes, as the page sees them.

export type OutputState = "off" | "unconfigured" | "sending" | "error";

export interface NodeStatus {
  id: string;
  state: OutputState;
  message: string;
  fps: number;
  detected: string | null;
}

export interface UsbStatus {
  state: OutputState;
  message: string;
  port: string | null;
  kind: string | null;
  fps: number;
}

export type TubeTest =
  | { type: "identify"; tube: number }
  | { type: "chase" }
  | { type: "gradient" }
  | { type: "color"; rgb: [number, number, number] };

export interface ExecutorStatus {
  id: number;
  current: number | null;
  next: number | null;
  progress: number;
  active: boolean;
  level: number;
  out: number;
}

export interface FileStatus {
  path: string | null;
  fileName: string | null;
  dirty: boolean;
  savedAt: number | null;
}

export interface StatusReport {
  master: number;
  blackout: boolean;
  artnetBound: boolean;
  artnetOk: boolean;
  nodes: NodeStatus[];
  usb: UsbStatus;
  tests: [string, string][];
  tubeTest: TubeTest | null;
  executors: ExecutorStatus[];
  frozen: boolean;
  file: FileStatus;
}

export interface NodeConfig {
  id: string;
  name: string;
  enabled: boolean;
  mode: "unicast" | "broadcast";
  ip: string;
  broadcast: string;
  universeStart: number;
  universeCount: number;
  artnetStart: number;
  port: number;
}

export interface UsbConfig {
  enabled: boolean;
  port: string;
  kind: "auto" | "openDmx" | "pro";
  universe: number;
}

export interface ArtNetConfig {
  nodes: NodeConfig[];
  fps: number;
  usb: UsbConfig;
}

export interface NetworkInterface {
  name: string;
  ip: string;
  netmask: string;
  broadcast: string;
}

export interface UsbPortInfo {
  name: string;
  label: string;
  likely: boolean;
}

export interface DiscoveredNode {
  ip: string;
  shortName: string;
  longName: string;
  outputs: number[];
}

export type TubeDirection = "up" | "down";

export interface Generator {
  count: number;
  led: number;
  order: "leftToRight" | "rightToLeft";
  dir: TubeDirection | "serpentine";
  extraCount: number;
  extraLed: number;
  extraDir: TubeDirection;
  addressing: "continuous" | "onePerUniverse";
  universe: number;
  address: number;
}

export interface Tube {
  name: string;
  zone: "matrix" | "apart";
  pos: number;
  led: number;
  dir: TubeDirection;
  universe: number;
  address: number;
}

export type ColorOrder = "RGB" | "RBG" | "GRB" | "GBR" | "BRG" | "BGR";

export interface TubesConfig {
  nodeId: string;
  brightness: number;
  colorOrder: ColorOrder;
  gamma: number;
  pxPerUniverse: number;
  generator: Generator;
  tubes: Tube[];
}

export interface TubesSummary {
  tubes: number;
  leds: number;
  universes: [number, number] | null;
  warnings: string[];
}

export interface Masters {
  speed: number;
  size: number;
  phase: number;
  fade: number;
}

export interface ValueChange {
  fixture: number;
  attr: string;
  value: number | null;
}

export interface RecentShow {
  path: string;
  name: string;
  exists: boolean;
}

export interface TemplateRow {
  name: string;
  fixtures: number;
  scenes: number;
  executors: number;
  time: number;
}

export interface BackupRow {
  id: string;
  label: string;
  time: number;
  fixtures: number;
  scenes: number;
  executors: number;
}

export interface LibraryStatus {
  available: boolean;
  count: number;
  built: string;
  dir: string;
  sources: unknown;
  message: string;
}

export interface UpdateInfo {
  version: string;
  current: string;
  notes: string | null;
  date: string | null;
}

/** Value key ("fixture.attr") to its level 0..65535. */
export type OutputValues = Record<string, number>;
