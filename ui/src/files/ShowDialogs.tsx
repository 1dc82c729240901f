// The small dialogs of the "Show" and "Réglages" menus: template, backups, show info, about and key list.
import { useEffect, useState } from "react";
import { DialogFrame } from "../common/DialogFrame";
import { DialogBoundary } from "../common/DialogBoundary";
import { longDateText, pluralCount, shortcutLabel, shortDateText, isMacPlatform } from "../common/text";
import { useEscapeToClose } from "../common/useEscapeToClose";
import { coreBridge } from "../core/coreBridge";
import type { BackupRow } from "../core/types";
import { errorText } from "../show/core";
import { showStore } from "../show/showStore";
import { shell } from "../shell/types";
import { useUiStore } from "../stores/uiStore";
import { filesStore } from "./filesStore";
import { restoreBackup, saveAsTemplate } from "./workflows";
export { UpdateBar } from "./UpdateBar";
import "./files.css";

const list = <T,>(value: T[] | undefined): T[] => (Array.isArray(value) ? value : []);
const closeShowDialog = () => useUiStore.getState().setShowDialog(null);

function TemplateDialog() {
  useEscapeToClose(true, closeShowDialog);
  const showName = showStore((s) => s.show.name);
  const [name, setName] = useState(showName === "Nouveau show" ? "" : showName);
  const [busy, setBusy] = useState(false);
  const trimmed = name.trim();
  const save = () => {
    if (!trimmed || busy) return;
    const go = () => {
      setBusy(true);
      saveAsTemplate(trimmed).then(closeShowDialog, (error: unknown) => {
        setBusy(false);
        useUiStore.getState().showToast(`Modèle non enregistré : ${errorText(error)}`);
      });
    };
    const same = filesStore.getState().templates.find((t) => t.name.toLowerCase() === trimmed.toLowerCase());
    if (same) useUiStore.getState().ask({ text: `Remplacer le modèle « ${same.name} » déjà enregistré ?`, ok: "Remplacer", action: go });
    else go();
  };
  return (
    <DialogFrame title="Enregistrer comme modèle" close={closeShowDialog}>
      <div className="dialog__body filedlg">
        <div className="note">
          Le show en cours (appareils, plan, scènes, exécuteurs…) devient un modèle. Pour s'en servir : menu Show › Modèles, puis son nom. Ça crée un nouveau show à partir du modèle ; le modèle lui-même ne change pas.
        </div>
        <input
          className="field"
          autoFocus
          aria-label="Nom du modèle"
          placeholder="Nom du modèle (ex. Mariage 4 lyres)"
          value={name}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== "Enter") return;
            // Else the key's press would reach the question's button, focused meanwhile, and answer it.
            e.preventDefault();
            save();
          }}
        />
      </div>
      <div className="scfoot">
        <span className="grow" />
        <button type="button" className="btn" onClick={closeShowDialog}>
          Annuler
        </button>
        <button type="button" className="btn btn--gold" disabled={!trimmed || busy} onClick={save}>
          Enregistrer le modèle
        </button>
      </div>
    </DialogFrame>
  );
}

function BackupsDialog() {
  useEscapeToClose(true, closeShowDialog);
  const [rows, setRows] = useState<BackupRow[] | null>(null);
  const load = () => {
    setRows(null);
    coreBridge.listBackups().then((r) => setRows(list(r)), () => setRows([]));
  };
  useEffect(load, []);
  const restore = (b: BackupRow) => {
    const date = longDateText(b.time);
    useUiStore.getState().ask({
      text: `Restaurer la sauvegarde du ${date} (${pluralCount(b.fixtures, "appareil")}, ${pluralCount(b.scenes, "scène")}) ? Le show actuel est d'abord gardé dans les sauvegardes.`,
      ok: "Restaurer",
      action: () => {
        restoreBackup(b.id).then(closeShowDialog, (error: unknown) =>
          useUiStore.getState().showToast(`Restauration impossible : ${errorText(error)}`),
        );
      },
    });
  };
  return (
    <DialogFrame title="Sauvegardes automatiques" close={closeShowDialog} wide>
      <div className="dialog__body filedlg">
        <div className="note">
          De la plus récente à la plus ancienne. Une copie est faite à chaque démarrage, toutes les 10 minutes si le show a changé (les 30 dernières sont gardées), et avant d'ouvrir un autre show, de partir d'un modèle ou de restaurer une sauvegarde.
        </div>
        {rows === null ? <div className="muted">Lecture…</div> : null}
        {rows !== null && rows.length === 0 ? <div className="muted">Aucune sauvegarde pour l'instant.</div> : null}
        {(rows ?? []).map((b) => (
          <div key={b.id} className="filedlg__row">
            <span>{longDateText(b.time)}</span>
            <span className="muted">{b.label}</span>
            <span className="grow" />
            <span className="muted">{`${pluralCount(b.fixtures, "appareil")} · ${pluralCount(b.scenes, "scène")} · ${pluralCount(b.executors, "exécuteur")}`}</span>
            <button type="button" className="btn btn--sm" onClick={() => restore(b)}>
              Restaurer
            </button>
          </div>
        ))}
      </div>
      <div className="scfoot">
        <button type="button" className="btn" onClick={load}>
          Actualiser
        </button>
        <span className="grow" />
        <button type="button" className="btn" onClick={closeShowDialog}>
          Fermer
        </button>
      </div>
    </DialogFrame>
  );
}

function ShowInfoDialog() {
  useEscapeToClose(true, closeShowDialog);
  const show = showStore((s) => s.show);
  const file = useUiStore((s) => s.status?.file ?? null);
  const [name, setName] = useState(show.name);
  const [notes, setNotes] = useState(typeof show.notes === "string" ? show.notes : "");
  const validate = () => {
    const trimmed = name.trim();
    const oldNotes = typeof show.notes === "string" ? show.notes : "";
    if ((trimmed && trimmed !== show.name) || notes !== oldNotes)
      showStore.getState().setShowInfo({ name: trimmed || show.name, notes });
    closeShowDialog();
  };
  const fixtures = list(show.fixtures);
  const filled = list(show.executors).filter((e) => list(e.cues).length > 0).length;
  const universes = [...new Set(fixtures.map((f) => f.universe))].sort((a, b) => a - b);
  return (
    <DialogFrame title="Infos du show" close={closeShowDialog}>
      <div className="dialog__body filedlg filedlg--grid">
        <label htmlFor="showinfo-name">Nom du show</label>
        <input
          id="showinfo-name"
          className="field"
          value={name}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") validate();
          }}
        />
        <span>Fichier</span>
        <span>{file?.path ?? "Aucun : pas encore enregistré dans un fichier (Enregistrer sous…)"}</span>
        <span>Dernier enregistrement</span>
        <span>{`${file?.savedAt ? shortDateText(file.savedAt) : "—"}${file?.dirty ? " · modifié depuis" : ""}`}</span>
        <span>Contenu</span>
        <span>{`${pluralCount(fixtures.length, "appareil")} · ${pluralCount(list(show.scenes).length, "scène")} · ${filled} exécuteur${filled > 1 ? "s" : ""} rempli${filled > 1 ? "s" : ""}`}</span>
        <span>Univers utilisés</span>
        <span>{`${universes.length ? universes.join(", ") : "aucun"} (hors tubes LED)`}</span>
        <label htmlFor="showinfo-notes">Notes</label>
        <textarea
          id="showinfo-notes"
          className="field"
          rows={4}
          placeholder="Lieu, client, contacts, choses à ne pas oublier…"
          value={notes}
          onChange={(e) => setNotes(e.target.value)}
        />
      </div>
      <div className="scfoot">
        <span className="grow" />
        <button type="button" className="btn" onClick={closeShowDialog}>
          Annuler
        </button>
        <button type="button" className="btn btn--gold" onClick={validate}>
          Valider
        </button>
      </div>
    </DialogFrame>
  );
}

export function ShowDialogs() {
  const which = useUiStore((s) => s.showDialog);
  if (which === null) return null;
  const title = which === "template" ? "Enregistrer comme modèle" : which === "backups" ? "Sauvegardes automatiques" : "Infos du show";
  return (
    <DialogBoundary key={which} open close={closeShowDialog} title={title}>
      {which === "template" ? <TemplateDialog /> : which === "backups" ? <BackupsDialog /> : <ShowInfoDialog />}
    </DialogBoundary>
  );
}

/** The key list, in the order an operator learns it. */
export function shortcutRows(mac: boolean): [string, string][] {
  const k = (letter: string, shift = false) => shortcutLabel(letter, shift, mac);
  return [
    [k("N"), "Nouveau show"],
    [k("O"), "Ouvrir un show"],
    [k("S"), "Enregistrer le show"],
    [k("S", true), "Enregistrer sous…"],
    [k("A"), "Tout sélectionner"],
    [k("I"), "Inverser la sélection"],
    ["Échap", "Désélectionner"],
    [k("K"), "Vider le programmeur"],
    [k("A", true), "Ajouter des appareils"],
    [k("P"), "Patch DMX"],
    [k("T"), "Tubes LED"],
    [k("L"), "Passer en mode Live / Programmation"],
    ["Espace", "GO sur l'exécuteur choisi"],
    [k("R"), "Enregistrer la scène"],
    [k("E"), "Exécuteurs (ordre des scènes)"],
    ["Clic droit sur un exécuteur", "Ses scènes, couper, vider"],
    [k("B"), "Blackout"],
    [k("F", true), "Plein écran"],
    [k("K", true), "Assigner des raccourcis : clic sur un bouton, puis une touche"],
    ["Maj + clic", "Ajouter ou retirer un appareil de la sélection"],
    ["Glisser", "Déplacer les appareils sélectionnés dans la vue du ciel"],
  ];
}

export function InfoDialog() {
  const info = useUiStore((s) => s.info);
  const close = () => useUiStore.getState().setInfo(null);
  useEscapeToClose(info !== null, close);
  if (info === null) return null;
  const mac = typeof navigator !== "undefined" && isMacPlatform(navigator.platform ?? "", navigator.userAgent ?? "");
  const sh = shell();
  const version = sh ? sh.version || "…" : "dev";
  const title = info === "about" ? "Tembrin DMX" : "Raccourcis clavier";
  return (
    <DialogBoundary key={info} open close={close} title={title}>
      <DialogFrame title={title} close={close}>
        <div className="dialog__body filedlg">
          {info === "about" ? (
            <>
              <p>
                Tembrin DMX est le logiciel lumière du système son de la maison. Sortie Art-Net : un boîtier pour les lumières, un pour les tubes LED.
              </p>
              <p className="muted">{`Version ${version} · mises à jour depuis le serveur Tembrin (Réglages › Rechercher une mise à jour…).`}</p>
            </>
          ) : (
            <>
              <div className="filedlg--grid">
                {shortcutRows(mac).map(([key, text]) => (
                  <div key={text} className="filedlg__keyrow">
                    <kbd>{key}</kbd>
                    <span>{text}</span>
                  </div>
                ))}
              </div>
              <p className="muted">{mac ? "⌘ = touche Commande, ⇧ = Maj." : "Sur Mac, Ctrl devient ⌘."}</p>
            </>
          )}
        </div>
      </DialogFrame>
    </DialogBoundary>
  );
}
