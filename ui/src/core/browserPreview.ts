// The in-page substitute core that answers every command when the page runs without the shell.
import { defaultPreviewTubes, generateTubeList, previewPixels, summarizeTubes } from "./previewTubes";
import type {
  ArtNetConfig,
  DiscoveredNode,
  ExecutorStatus,
  FileStatus,
  Generator,
  LibraryStatus,
  NetworkInterface,
  NodeStatus,
  StatusReport,
  TemplateRow,
  Tube,
  TubesConfig,
  TubesSummary,
  TubeTest,
  UsbStatus,
} from "./types";

export const kPreviewLibraryMessage = "Aperçu dans un navigateur : pas de bibliothèque.";
export const kPreviewNoLibrary = "Pas de bibliothèque dans le navigateur.";
const kPlansKey = "tembrin-plans";
const kPreviewExecutors = 10;

export function defaultPreviewArtnet(): ArtNetConfig {
  const node = { enabled: true, mode: "unicast" as const, ip: "", broadcast: "", artnetStart: 0, port: 6454 };
  return {
    nodes: [
      { id: "lumieres", name: "Lumières", ...node, universeStart: 1, universeCount: 2 },
      { id: "tubes", name: "Tubes LED", ...node, universeStart: 3, universeCount: 19 },
    ],
    fps: 40,
    usb: { enabled: true, port: "", kind: "auto", universe: 1 },
  };
}

export const kPreviewNodes: readonly DiscoveredNode[] = [
  { ip: "2.0.0.10", shortName: "Node Lumières", longName: "Art-Net Node 2 ports", outputs: [0, 1] },
  { ip: "2.0.0.20", shortName: "Pixel 8", longName: "Contrôleur pixels 8 univers", outputs: [0, 1, 2, 3, 4, 5, 6, 7] },
];

export const kPreviewInterfaces: readonly NetworkInterface[] = [
  { name: "Ethernet", ip: "2.0.0.1", netmask: "255.0.0.0", broadcast: "2.255.255.255" },
  { name: "Wi-Fi", ip: "192.168.1.30", netmask: "255.255.255.0", broadcast: "192.168.1.255" },
];

interface ExecRow {
  current: number | null;
  next: number;
  count: number;
  level: number;
  flash: boolean;
}

/** Where the preview keeps the saved plans: the page's local storage, or a stand-in in tests. */
export interface PlanStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export interface PreviewOptions {
  now?: () => number;
  storage?: () => PlanStorage | undefined;
}

function copy<T>(value: T): T {
  return value === undefined || value === null ? value : structuredClone(value);
}

function listLength(value: unknown): number {
  return Array.isArray(value) ? value.length : 0;
}

function fieldOf(show: unknown, key: string): unknown {
  return show !== null && typeof show === "object" ? (show as Record<string, unknown>)[key] : undefined;
}

function fileNameOf(path: string): string {
  const last = path.split(/[/\\]/).pop() ?? path;
  return last.endsWith(".tembrin") ? last.slice(0, -".tembrin".length) : last;
}

function emptyFile(): FileStatus {
  return { path: null, fileName: null, dirty: false, savedAt: null };
}

function pageStorage(): PlanStorage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

export class BrowserPreview {
  master = 1;
  blackout = false;
  frozen = false;
  tests = new Map<string, string>();
  artnet: ArtNetConfig = defaultPreviewArtnet();
  tubes: TubesConfig = defaultPreviewTubes();
  tubeTest: TubeTest | null = null;
  tubeTestStart = 0;
  show: unknown = null;
  executors = new Map<number, ExecRow>();
  file: FileStatus = emptyFile();
  templates = new Map<string, unknown>();

  private readonly now: () => number;
  private readonly storage: () => PlanStorage | undefined;

  constructor(options: PreviewOptions = {}) {
    this.now = options.now ?? (() => Date.now());
    this.storage = options.storage ?? pageStorage;
  }

  private row(id: number): ExecRow {
    let row = this.executors.get(id);
    if (!row) {
      row = { current: null, next: 0, count: 0, level: 0, flash: false };
      this.executors.set(id, row);
    }
    return row;
  }

  private start(row: ExecRow): void {
    row.current = Math.min(row.next, row.count - 1);
    row.next = (row.current + 1) % row.count;
  }

  // Playback engine.
  setMaster(value: number): null {
    this.master = value;
    return null;
  }
  setBlackout(on: boolean): null {
    this.blackout = on;
    return null;
  }
  getShow(): unknown {
    return copy(this.show);
  }
  setShow(show: unknown, _fixtures: unknown, executors: unknown): null {
    this.show = copy(show);
    if (Array.isArray(executors)) {
      for (const exec of executors) {
        const id = fieldOf(exec, "id");
        if (typeof id === "number") this.row(id).count = listLength(fieldOf(exec, "cues"));
      }
    }
    return null;
  }
  setFrozen(frozen: boolean): null {
    this.frozen = frozen;
    return null;
  }
  execGo(id: number): boolean {
    const row = this.row(id);
    if (row.count === 0) return false;
    const raise = row.level <= 0 && !row.flash;
    this.start(row);
    if (raise) row.level = 1;
    return raise;
  }
  execBack(id: number): null {
    const row = this.row(id);
    if (row.current !== null && row.count > 0) {
      row.current = (row.current + row.count - 1) % row.count;
      row.next = (row.current + 1) % row.count;
    }
    return null;
  }
  execGoto(id: number, index: number): null {
    const row = this.row(id);
    // Without cues there is nothing to go to (and no modulus to take).
    if (row.count > 0) {
      row.current = index;
      row.next = (index + 1) % row.count;
    }
    return null;
  }
  execSwap(a: number, b: number): null {
    if (a === b) return null;
    const ra = this.row(a);
    const rb = this.row(b);
    this.executors.set(a, rb);
    this.executors.set(b, ra);
    return null;
  }
  execCue(id: number, index: number): null {
    const row = this.row(id);
    if (index < row.count) row.next = index;
    return null;
  }
  execLevel(id: number, level: number): null {
    const row = this.row(id);
    if (row.level <= 0 && level > 0 && row.current === null && row.count > 0) this.start(row);
    row.level = level;
    return null;
  }
  execFlash(id: number, on: boolean): null {
    const row = this.row(id);
    if (on && row.current === null && row.count > 0) row.current = Math.min(row.next, row.count - 1);
    if (!on && row.level <= 0) row.current = null;
    row.flash = on;
    return null;
  }
  execRelease(id: number): null {
    const row = this.row(id);
    if (row.current !== null) row.next = row.current;
    row.current = null;
    row.level = 0;
    return null;
  }
  setTest(nodeId: string, pattern: string | null): null {
    if (pattern === null) this.tests.delete(nodeId);
    else this.tests.set(nodeId, pattern);
    return null;
  }

  // DMX outputs.
  getArtnetConfig(): ArtNetConfig {
    return copy(this.artnet);
  }
  setArtnetConfig(config: ArtNetConfig): string[] {
    this.artnet = copy(config);
    return [];
  }
  networkInterfaces(): NetworkInterface[] {
    return copy([...kPreviewInterfaces]);
  }
  discoveredNodes(): DiscoveredNode[] {
    return copy([...kPreviewNodes]);
  }

  // Status report.
  nodeStatus(): NodeStatus[] {
    return this.artnet.nodes.map((node) => {
      if (!node.enabled) return { id: node.id, state: "off", message: "Désactivé", fps: 0, detected: null };
      const unicast = node.mode === "unicast";
      const address = (unicast ? node.ip : node.broadcast).trim();
      if (address === "") {
        const message = unicast ? "Renseigner l'adresse IP du boîtier" : "Renseigner la carte réseau";
        return { id: node.id, state: "unconfigured", message, fps: 0, detected: null };
      }
      const found = unicast ? kPreviewNodes.find((n) => n.ip === address) : undefined;
      return {
        id: node.id,
        state: "sending",
        message: `Envoi vers ${address}:6454`,
        fps: this.artnet.fps,
        detected: found ? found.shortName : null,
      };
    });
  }
  usbStatus(): UsbStatus {
    return this.artnet.usb.enabled
      ? { state: "unconfigured", message: "Aucun boîtier DMX USB branché", port: null, kind: null, fps: 0 }
      : { state: "off", message: "Désactivé", port: null, kind: null, fps: 0 };
  }
  executorStatus(): ExecutorStatus[] {
    const rows: ExecutorStatus[] = [];
    for (let id = 1; id <= kPreviewExecutors; id += 1) {
      const row = this.executors.get(id) ?? { current: null, next: 0, count: 0, level: 0, flash: false };
      const on = row.current !== null;
      rows.push({
        id,
        current: row.current,
        next: row.count ? Math.min(row.next, row.count - 1) : null,
        progress: 1,
        active: on && (row.level > 0 || row.flash),
        level: row.level,
        out: on ? (row.flash ? 1 : row.level) : 0,
      });
    }
    return rows;
  }
  getStatus(): StatusReport {
    return {
      master: this.master,
      blackout: this.blackout,
      artnetBound: true,
      artnetOk: true,
      nodes: this.nodeStatus(),
      usb: this.usbStatus(),
      tests: [...this.tests.entries()],
      tubeTest: copy(this.tubeTest),
      executors: this.executorStatus(),
      frozen: this.frozen,
      file: { ...this.file },
    };
  }

  // Show files and templates.
  showFileStatus(): FileStatus {
    return { ...this.file };
  }
  saveShowFile(path: string | null): FileStatus {
    const target = path ?? this.file.path;
    this.file = {
      path: target,
      fileName: target === null ? null : fileNameOf(target),
      dirty: false,
      savedAt: this.now(),
    };
    return { ...this.file };
  }
  markShowClean(): FileStatus {
    this.file = { ...this.file, dirty: false };
    return { ...this.file };
  }
  forgetShowFile(): FileStatus {
    this.file = emptyFile();
    return { ...this.file };
  }
  listTemplates(): TemplateRow[] {
    const time = this.now();
    return [...this.templates.entries()].map(([name, show]) => ({
      name,
      fixtures: listLength(fieldOf(show, "fixtures")),
      scenes: listLength(fieldOf(show, "scenes")),
      executors: listLength(fieldOf(show, "executors")),
      time,
    }));
  }
  saveTemplate(name: string, show: unknown): string {
    const trimmed = name.trim();
    this.templates.set(trimmed, copy(show));
    return trimmed;
  }
  loadTemplate(name: string): unknown {
    return this.templates.has(name) ? copy(this.templates.get(name)) : null;
  }
  deleteTemplate(name: string): null {
    this.templates.delete(name);
    return null;
  }
  getPlans(): unknown[] {
    try {
      const text = this.storage()?.getItem(kPlansKey);
      const plans: unknown = text ? JSON.parse(text) : [];
      return Array.isArray(plans) ? plans : [];
    } catch {
      return [];
    }
  }
  setPlans(plans: unknown): null {
    try {
      this.storage()?.setItem(kPlansKey, JSON.stringify(plans));
    } catch {
      // A full or refused storage loses the plans of this preview only.
    }
    return null;
  }
  libraryStatus(): LibraryStatus {
    return { available: false, count: 0, built: "", dir: "", sources: null, message: kPreviewLibraryMessage };
  }

  // LED tubes.
  getTubesConfig(): TubesConfig {
    return copy(this.tubes);
  }
  setTubesConfig(config: TubesConfig): TubesSummary {
    this.tubes = copy(config);
    return summarizeTubes(this.tubes);
  }
  checkTubes(config: TubesConfig): TubesSummary {
    return summarizeTubes(config);
  }
  generateTubes(generator: Generator, pxPerUniverse: number): Tube[] {
    return generateTubeList(generator, pxPerUniverse);
  }
  setTubeTest(test: TubeTest | null): null {
    this.tubeTest = copy(test);
    this.tubeTestStart = this.now();
    return null;
  }
  tubePreview(): Uint8Array {
    const seconds = (this.now() - this.tubeTestStart) / 1000;
    return previewPixels(this.tubes, this.tubeTest, seconds, this.blackout ? 0 : this.master);
  }
}

/** The one preview of the page, made on first use. */
let shared: BrowserPreview | undefined;
export function browserPreview(): BrowserPreview {
  shared ??= new BrowserPreview();
  return shared;
}

/** Starts the page's preview afresh (tests). */
export function resetBrowserPreview(options?: PreviewOptions): BrowserPreview {
  shared = new BrowserPreview(options);
  return shared;
}
