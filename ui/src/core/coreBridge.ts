// Every core command as one method: its argument object, its reply, and the preview's answer.
import { browserPreview, kPreviewNoLibrary } from "./browserPreview";
import { invokeCommand } from "./invoke";
import type {
  ArtNetConfig,
  BackupRow,
  DiscoveredNode,
  FileStatus,
  Generator,
  LibraryStatus,
  Masters,
  NetworkInterface,
  OutputValues,
  RecentShow,
  StatusReport,
  TemplateRow,
  Tube,
  TubesConfig,
  TubesSummary,
  TubeTest,
  UpdateInfo,
  UsbPortInfo,
  ValueChange,
} from "./types";

const p = browserPreview;

// Calls without arguments still send an (empty) object; only "tube_preview" sends none.
function call<T>(command: string, args: Record<string, unknown>, preview: () => T): Promise<T> {
  return invokeCommand(command, args, preview);
}

function toBytes(reply: unknown): Uint8Array {
  if (reply instanceof Uint8Array) return reply;
  if (Array.isArray(reply)) return Uint8Array.from(reply as number[]);
  return new Uint8Array(0);
}

export const coreBridge = {
  // Playback engine.
  setMaster: (value: number) => call("set_master", { value }, () => p().setMaster(value)),
  setBlackout: (on: boolean) => call("set_blackout", { on }, () => p().setBlackout(on)),
  getShow: () => call<unknown>("get_show", {}, () => p().getShow()),
  setShow: (show: unknown, fixtures: unknown[], executors: unknown[], aim: unknown) =>
    call("set_show", { show, fixtures, executors, aim }, () => p().setShow(show, fixtures, executors)),
  setPoints: (points: unknown[]) => call("set_points", { points }, () => null),
  getOutput: () => call<OutputValues | null>("get_output", {}, () => null),
  setEffects: (effects: unknown[]) => call("set_effects", { effects }, () => null),
  setMatrix: (look: unknown) => call("set_matrix", { look }, () => null),
  setMasters: (masters: Masters) => call("set_masters", { masters }, () => null),
  setBpm: (bpm: number) => call("set_bpm", { bpm }, () => null),
  setFrozen: (frozen: boolean) => call("set_frozen", { frozen }, () => p().setFrozen(frozen)),
  execGo: (id: number) => call<boolean>("exec_go", { id }, () => p().execGo(id)),
  execBack: (id: number) => call("exec_back", { id }, () => p().execBack(id)),
  execGoto: (id: number, index: number) => call("exec_goto", { id, index }, () => p().execGoto(id, index)),
  execSwap: (a: number, b: number) => call("exec_swap", { a, b }, () => p().execSwap(a, b)),
  execCue: (id: number, index: number) => call("exec_cue", { id, index }, () => p().execCue(id, index)),
  execLevel: (id: number, level: number) => call("exec_level", { id, level }, () => p().execLevel(id, level)),
  execFlash: (id: number, on: boolean) => call("exec_flash", { id, on }, () => p().execFlash(id, on)),
  execRelease: (id: number) => call("exec_release", { id }, () => p().execRelease(id)),
  setValues: (changes: ValueChange[]) => call("set_values", { changes }, () => null),
  clearValues: (fixtures: number[] | null) => call("clear_values", { fixtures }, () => null),
  pulseAttr: (fixtures: number[], attr: string, value: number, ms: number) =>
    call("pulse_attr", { fixtures, attr, value, ms }, () => null),
  setTest: (nodeId: string, pattern: string | null) =>
    call("set_test", { nodeId, pattern }, () => p().setTest(nodeId, pattern)),

  // DMX outputs.
  getArtnetConfig: () => call<ArtNetConfig>("get_artnet_config", {}, () => p().getArtnetConfig()),
  setArtnetConfig: (config: ArtNetConfig) =>
    call<string[]>("set_artnet_config", { config }, () => p().setArtnetConfig(config)),
  usbPorts: () => call<UsbPortInfo[]>("usb_ports", {}, () => []),
  networkInterfaces: () => call<NetworkInterface[]>("network_interfaces", {}, () => p().networkInterfaces()),
  artnetDiscover: () => call<DiscoveredNode[]>("artnet_discover", {}, () => p().discoveredNodes()),
  artnetNodes: () => call<DiscoveredNode[]>("artnet_nodes", {}, () => p().discoveredNodes()),

  // Start-up and command layer.
  getStatus: () => call<StatusReport>("get_status", {}, () => p().getStatus()),
  updateCheck: () => call<UpdateInfo | null>("update_check", {}, () => null),
  updateInstall: () => call("update_install", {}, () => null),

  // Show files, templates, backups, plans and library.
  showFileStatus: () => call<FileStatus>("show_file_status", {}, () => p().showFileStatus()),
  chooseShowPath: (save: boolean, name?: string | null) =>
    call<string | null>("choose_show_path", { save, name: name ?? null }, () => null),
  saveShowFile: (path: string | null | undefined, show: unknown) =>
    call<FileStatus>("save_show_file", { path: path ?? null, show }, () => p().saveShowFile(path ?? null)),
  openShowFile: (path: string) => call<unknown>("open_show_file", { path }, () => null),
  markShowClean: (show: unknown) => call<FileStatus>("mark_show_clean", { show }, () => p().markShowClean()),
  forgetShowFile: () => call<FileStatus>("forget_show_file", {}, () => p().forgetShowFile()),
  recentShows: () => call<RecentShow[]>("recent_shows", {}, () => []),
  clearRecentShows: () => call("clear_recent_shows", {}, () => null),
  listTemplates: () => call<TemplateRow[]>("list_templates", {}, () => p().listTemplates()),
  saveTemplate: (name: string, show: unknown) =>
    call<string>("save_template", { name, show }, () => p().saveTemplate(name, show)),
  loadTemplate: (name: string) => call<unknown>("load_template", { name }, () => p().loadTemplate(name)),
  deleteTemplate: (name: string) => call("delete_template", { name }, () => p().deleteTemplate(name)),
  backupShow: (reason: string) => call("backup_show", { reason }, () => null),
  listBackups: () => call<BackupRow[]>("list_backups", {}, () => []),
  restoreBackup: (id: string) => call<unknown>("restore_backup", { id }, () => null),
  getPlans: () =>
    call<unknown>("get_plans", {}, () => p().getPlans()).then((reply) => (Array.isArray(reply) ? reply : [])),
  setPlans: (plans: unknown) => call("set_plans", { plans }, () => p().setPlans(plans)),
  libraryStatus: () => call<LibraryStatus>("library_status", {}, () => p().libraryStatus()),
  librarySearch: (query: string, kinds: string[], limit?: number) =>
    call<unknown[]>("library_search", { query, kinds, limit: limit ?? 200 }, () => []),
  libraryProfile: (id: string) =>
    call<unknown>("library_profile", { id }, () => {
      throw kPreviewNoLibrary;
    }),

  // LED tubes.
  getTubesConfig: () => call<TubesConfig>("get_tubes_config", {}, () => p().getTubesConfig()),
  setTubesConfig: (config: TubesConfig) =>
    call<TubesSummary>("set_tubes_config", { config }, () => p().setTubesConfig(config)),
  checkTubes: (config: TubesConfig) => call<TubesSummary>("check_tubes", { config }, () => p().checkTubes(config)),
  generateTubes: (generator: Generator, pxPerUniverse: number) =>
    call<Tube[]>("generate_tubes", { generator, pxPerUniverse }, () => p().generateTubes(generator, pxPerUniverse)),
  setTubeTest: (test: TubeTest | null) => call("set_tube_test", { test }, () => p().setTubeTest(test)),
  tubePreview: () => invokeCommand<unknown>("tube_preview", undefined, () => p().tubePreview()).then(toBytes),
};

export type CoreBridge = typeof coreBridge;
