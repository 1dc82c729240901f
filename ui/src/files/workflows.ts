// The show's life on disk: new, open, save, templates, backups, and the commands around them.
import { coreBridge } from "../core/coreBridge";
import type { FileStatus } from "../core/types";
import { errorText } from "../show/core";
import { showStore } from "../show/showStore";
import { hasPendingSync } from "../show/sync";
import type { ShowDocument } from "../show/types";
import { shell } from "../shell/types";
import { useUiStore } from "../stores/uiStore";
import { filesStore, updateStore } from "./filesStore";

const kNewShowName = "Nouveau show";
const s = (n: number) => (n > 1 ? "s" : "");
const toast = (text: string) => useUiStore.getState().showToast(text);
const failed = (label: string) => (error: unknown) => toast(`${label} : ${errorText(error)}`);

/** Puts the core's file state into the last status, as the next poll would. */
export function applyFileStatus(file: FileStatus | null | undefined): void {
  if (!file || typeof file !== "object") return;
  const ui = useUiStore.getState();
  if (ui.status) ui.setStatus({ ...ui.status, file });
}

function list<T>(value: T[] | undefined): T[] {
  return Array.isArray(value) ? value : [];
}

/** The file name a path gives a show: its last part without a final ".tembrin" in any case. */
export function showNameFromPath(path: string): string {
  const last = path.split(/[/\\]/).pop() ?? path;
  return last.replace(/\.tembrin$/i, "");
}

export async function confirmUnsaved(verb: string, action: () => void | Promise<void>): Promise<void> {
  // An edit still waiting to be sent is a change like any other.
  let pending = false;
  if (hasPendingSync()) {
    pending = true;
    await showStore.getState().flush();
  }
  const file = useUiStore.getState().status?.file;
  if (file?.dirty !== true && !pending) {
    await action();
    return;
  }
  const name = showStore.getState().show.name;
  const text = file?.path
    ? `Le show « ${name} » a des modifications non enregistrées dans ${file.fileName ?? ""}.tembrin. ${verb} quand même ? Une copie reste dans les sauvegardes automatiques.`
    : `Le show actuel n'est enregistré dans aucun fichier. ${verb} quand même ? Une copie reste dans les sauvegardes automatiques.`;
  useUiStore.getState().ask({ text, ok: verb, danger: true, action: () => void action() });
}

export function newShowAsk(): void {
  const start = () => {
    showStore.getState().newShow();
    coreBridge.forgetShowFile().then(applyFileStatus, () => undefined);
  };
  const n = list(showStore.getState().show.fixtures).length;
  if (n === 0) {
    start();
    return;
  }
  useUiStore.getState().ask({
    text: `Commencer un nouveau show ? Les ${n} appareils du show actuel seront retirés.`,
    ok: kNewShowName,
    danger: true,
    action: start,
  });
}

export async function openShowPath(path: string): Promise<void> {
  const document = await coreBridge.openShowFile(path);
  const show = await showStore.getState().loadFrom(document);
  applyFileStatus(await coreBridge.markShowClean(show));
  toast(`Show « ${show.name} » ouvert.`);
  void filesStore.getState().refresh();
}

export function openRecent(path: string): Promise<void> {
  return confirmUnsaved("Ouvrir", () => openShowPath(path).catch(failed("Ouverture impossible")));
}

export function openShowChooser(): Promise<void> {
  return confirmUnsaved("Ouvrir", async () => {
    try {
      const path = await coreBridge.chooseShowPath(false, null);
      if (path) await openShowPath(path);
    } catch (error) {
      failed("Ouverture impossible")(error);
    }
  });
}

export async function saveShowTo(path: string | null): Promise<FileStatus> {
  const store = showStore.getState();
  if (path && store.show.name === kNewShowName) store.setShowInfo({ name: showNameFromPath(path) });
  await showStore.getState().flush();
  const status = await coreBridge.saveShowFile(path, showStore.getState().show);
  if (!status || typeof status !== "object") throw new Error("le moteur n'a pas dit où le show est enregistré");
  applyFileStatus(status);
  toast(`Show enregistré dans ${status.fileName ?? ""}.tembrin`);
  void filesStore.getState().refresh();
  return status;
}

export async function saveShowAs(): Promise<void> {
  try {
    const path = await coreBridge.chooseShowPath(true, showStore.getState().show.name);
    if (path) await saveShowTo(path);
  } catch (error) {
    failed("Enregistrement impossible")(error);
  }
}

export async function saveShow(): Promise<void> {
  if (!useUiStore.getState().status?.file.path) return saveShowAs();
  await saveShowTo(null).catch(failed("Enregistrement impossible"));
}

export function clearRecent(): Promise<void> {
  return coreBridge
    .clearRecentShows()
    .then(() => filesStore.getState().refresh())
    .catch(failed("Liste non effacée"));
}

/** Saves the show as a template; the dialog reports the failure. */
export async function saveAsTemplate(name: string): Promise<void> {
  await showStore.getState().flush();
  const stored = await coreBridge.saveTemplate(name, showStore.getState().show);
  toast(`Modèle « ${stored} » enregistré.`);
  void filesStore.getState().refresh();
}

export function newShowFromTemplate(name: string): Promise<void> {
  return confirmUnsaved(kNewShowName, async () => {
    try {
      const document = await coreBridge.loadTemplate(name);
      const named = document && typeof document === "object" ? { ...document, name: kNewShowName } : document;
      await showStore.getState().loadFrom(named);
      // Only a template that loaded detaches the show from its file.
      await coreBridge.forgetShowFile();
      applyFileStatus(await coreBridge.showFileStatus());
      toast(`Nouveau show à partir du modèle « ${name} ».`);
    } catch (error) {
      failed("Modèle illisible")(error);
    }
  });
}

export function deleteTemplateAsk(name: string): void {
  useUiStore.getState().ask({
    text: `Supprimer le modèle « ${name} » ?`,
    ok: "Supprimer",
    danger: true,
    action: () => {
      coreBridge
        .deleteTemplate(name)
        .then(() => {
          void filesStore.getState().refresh();
          toast(`Modèle « ${name} » supprimé.`);
        })
        .catch(failed("Suppression impossible"));
    },
  });
}

/** Restores a backup; the dialog reports the failure. */
export async function restoreBackup(id: string): Promise<void> {
  const document = await coreBridge.restoreBackup(id);
  const show: ShowDocument = await showStore.getState().loadFrom(document);
  applyFileStatus(await coreBridge.showFileStatus());
  const n = list(show.fixtures).length;
  toast(`Sauvegarde restaurée : « ${show.name} », ${n} appareil${s(n)}.`);
}

export function removeSelectionAsk(): void {
  const ids = [...showStore.getState().selected];
  if (ids.length === 0) return;
  useUiStore.getState().ask({
    text: `Retirer ${ids.length} appareil${s(ids.length)} du show ?`,
    ok: "Retirer",
    danger: true,
    action: () => showStore.getState().removeFixtures(ids),
  });
}

export function emptyExecutorsAsk(): void {
  const show = showStore.getState().show;
  const executors = list(show.executors);
  const filled = executors.filter((e) => list(e.cues).length > 0).length;
  const auto = list(show.scenes).filter((sc) => sc.auto === true).length;
  if (filled === 0 && executors.length === 0) {
    toast("Les exécuteurs sont déjà vides.");
    return;
  }
  const empty = (backedUp: boolean) => {
    useUiStore.getState().resetExecutors();
    showStore.getState().clearAllExecutors();
    toast(
      backedUp
        ? "Exécuteurs vidés : 10 exécuteurs neufs. La sauvegarde d'avant est dans Show › Sauvegardes automatiques."
        : "Exécuteurs vidés : 10 exécuteurs neufs.",
    );
  };
  const autoPart = auto > 0 ? ` ; les ${auto} scènes de la programmation automatique sont supprimées` : "";
  useUiStore.getState().ask({
    text: `Vider les ${filled} exécuteur${s(filled)} remplis et repartir avec 10 exécuteurs neufs (sans scène, sans nom ni priorité) ? Tes scènes restent dans l'onglet Scènes${autoPart}. Une sauvegarde est faite avant (Show › Sauvegardes automatiques).`,
    ok: "Tout vider",
    danger: true,
    action: () => {
      coreBridge.backupShow("avant-vidage").then(
        () => empty(true),
        (error: unknown) =>
          useUiStore.getState().ask({
            text: `La sauvegarde a échoué : ${errorText(error)}. Vider quand même ?`,
            ok: "Tout vider",
            danger: true,
            action: () => empty(false),
          }),
      );
    },
  });
}

export async function toggleFullscreen(): Promise<void> {
  const sh = shell();
  try {
    if (sh) await sh.setFullscreen(!(await sh.isFullscreen()));
    else if (document.fullscreenElement) await document.exitFullscreen();
    else await document.documentElement.requestFullscreen();
  } catch {
    // The window keeps its size.
  }
}

export async function checkForUpdate(manual: boolean): Promise<void> {
  if (!shell()) {
    if (manual) toast("Les mises à jour se font dans l'application.");
    return;
  }
  try {
    const info = await coreBridge.updateCheck();
    updateStore.setState({ info: info ?? null, hidden: false, error: null });
    if (!info && manual) toast("Tembrin DMX est à jour.");
  } catch (error) {
    if (manual) toast(`Impossible de vérifier les mises à jour (internet ?) : ${errorText(error).slice(0, 120)}`);
  }
}

declare global {
  interface Window {
    __tembrinFiles?: { saveShowTo: typeof saveShowTo; openShowPath: typeof openShowPath };
  }
}

export function exposeFiles(): void {
  if (typeof window !== "undefined") window.__tembrinFiles = { saveShowTo, openShowPath };
}
