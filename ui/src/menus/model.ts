// The seven menus, rebuilt from the stores at every render so labels and ticks follow the state.
import { shortcutLabel } from "../common/text";
import type { RecentShow, TemplateRow } from "../core/types";
import {
  clearRecent,
  deleteTemplateAsk,
  emptyExecutorsAsk,
  newShowAsk,
  newShowFromTemplate,
  openRecent,
  openShowChooser,
  removeSelectionAsk,
  saveShow,
  saveShowAs,
  toggleFullscreen,
  checkForUpdate,
} from "../files/workflows";
import { openRecord } from "../scenes/ScenesPanel";
import type { UiState } from "../stores/uiStore";

export interface MenuItem {
  label: string;
  shortcut?: string;
  action?: () => void;
  sub?: MenuEntry[];
  ticked?: boolean;
  soon?: boolean;
  hint?: string;
  remove?: () => void;
  disabled?: boolean;
}
export type MenuEntry = MenuItem | "sep";
export interface Menu {
  label: string;
  entries: MenuEntry[];
}

export interface MenuContext {
  ui: UiState;
  selected: readonly number[];
  recent: readonly RecentShow[];
  templates: readonly TemplateRow[];
  clearSelection(): void;
  selectAll(): void;
  invertSelection(): void;
  clearProgrammer(): void;
  mac?: boolean;
}

const plural = (n: number, word: string) => `${n} ${word}${n > 1 ? "s" : ""}`;

/** Disabled when marked "bientôt", when so built, or with nothing to do. */
export function entryDisabled(entry: MenuItem): boolean {
  return entry.soon === true || entry.disabled === true || (!entry.action && !entry.sub);
}

export function buildMenus(c: MenuContext): Menu[] {
  const k = (letter: string, shift = false) => shortcutLabel(letter, shift, c.mac);
  const ui = c.ui;
  const run = (fn: () => unknown) => () => void fn();

  const recent: MenuEntry[] =
    c.recent.length === 0
      ? [{ label: "Aucun show récent", disabled: true }]
      : [
          ...c.recent.map((r): MenuItem =>
            r.exists
              ? { label: r.name, hint: r.path, action: run(() => openRecent(r.path)) }
              : { label: `${r.name} (introuvable)`, hint: r.path, disabled: true },
          ),
          "sep",
          { label: "Effacer la liste", action: run(clearRecent) },
        ];
  const templates: MenuEntry[] = [
    { label: "Enregistrer le show comme modèle…", action: () => ui.setShowDialog("template") },
    "sep",
    ...(c.templates.length === 0
      ? [{ label: "Aucun modèle enregistré", disabled: true }]
      : c.templates.map((t) => ({
          label: t.name,
          hint: `Nouveau show à partir de ce modèle (${plural(t.fixtures, "appareil")}, ${plural(t.scenes, "scène")})`,
          action: run(() => newShowFromTemplate(t.name)),
          remove: () => deleteTemplateAsk(t.name),
        }))),
  ];

  const n = c.selected.length;
  const goLabel =
    ui.execSel.length > 1 ? `GO (${ui.execSel.length} exécuteurs)` : `GO (exécuteur ${ui.execSel[0] ?? "—"})`;

  return [
    {
      label: "Show",
      entries: [
        { label: "Nouveau show", shortcut: k("N"), action: newShowAsk },
        { label: "Ouvrir…", shortcut: k("O"), action: run(openShowChooser) },
        { label: "Shows récents", sub: recent },
        "sep",
        { label: "Enregistrer", shortcut: k("S"), action: run(saveShow) },
        { label: "Enregistrer sous…", shortcut: k("S", true), action: run(saveShowAs) },
        { label: "Modèles", sub: templates },
        { label: "Sauvegardes automatiques…", action: () => ui.setShowDialog("backups") },
        "sep",
        { label: "Infos du show…", action: () => ui.setShowDialog("info") },
      ],
    },
    {
      label: "Édition",
      entries: [
        { label: "Annuler", soon: true },
        { label: "Rétablir", soon: true },
        "sep",
        { label: "Copier", soon: true },
        { label: "Coller", soon: true },
        "sep",
        { label: "Tout sélectionner", shortcut: k("A"), action: c.selectAll },
        { label: "Inverser la sélection", shortcut: k("I"), action: c.invertSelection },
        { label: "Désélectionner", shortcut: "Échap", action: c.clearSelection },
        "sep",
        { label: "Vider le programmeur", shortcut: k("K"), action: c.clearProgrammer },
      ],
    },
    {
      label: "Appareils",
      entries: [
        { label: "Ajouter des appareils…", shortcut: k("A", true), action: () => ui.open("add") },
        { label: "Bibliothèque d'appareils…", soon: true },
        { label: "Patch DMX…", shortcut: k("P"), action: () => ui.open("patch") },
        { label: "Groupes…", soon: true },
        "sep",
        { label: "Tubes LED…", shortcut: k("T"), action: () => ui.open("tubes") },
        { label: "Calibration…", action: () => ui.open("calib") },
        { label: "Plan de la salle…", action: () => ui.open("plan") },
        "sep",
        n > 0
          ? { label: `Supprimer la sélection (${n})`, action: removeSelectionAsk }
          : { label: "Supprimer la sélection", disabled: true },
      ],
    },
    {
      label: "Programmation",
      entries: [
        { label: "Programmeur", action: () => ui.setPanelTab("programmer") },
        { label: "Programmation automatique…", action: () => ui.open("auto") },
        { label: "Vider tous les exécuteurs…", action: emptyExecutorsAsk },
        {
          label: "Palettes",
          soon: true,
          sub: [
            { label: "Couleurs", soon: true },
            { label: "Positions", soon: true },
            { label: "Faisceaux", soon: true },
          ],
        },
        { label: "Effets", action: () => ui.setPanelTab("programmer") },
        { label: "Effets matrice LED", action: () => ui.setPanelTab("matrix") },
        "sep",
        { label: "Enregistrer la scène…", shortcut: k("R"), action: openRecord },
        { label: "Scènes", action: () => ui.setPanelTab("scenes") },
        { label: "Exécuteurs…", shortcut: k("E"), action: () => ui.open("scenes") },
      ],
    },
    {
      label: "Live",
      entries: [
        {
          label: "Mode Live",
          shortcut: k("L"),
          ticked: ui.mode === "live",
          action: () => ui.setMode(ui.mode === "live" ? "prog" : "live"),
        },
        "sep",
        { label: goLabel, shortcut: "Espace", action: () => ui.execGo() },
        { label: "Retour", action: () => ui.execBack() },
        { label: "Pause", ticked: ui.frozen, action: ui.toggleFrozen },
        "sep",
        { label: "Blackout", shortcut: k("B"), ticked: ui.blackout, action: ui.toggleBlackout },
        "sep",
        { label: "Flash", soon: true },
        { label: "Strobe", soon: true },
        { label: "Fumée", soon: true },
        "sep",
        {
          label: "Tempo",
          sub: [
            { label: "TAP", action: () => ui.tap() },
            { label: "Régler le BPM…", soon: true },
          ],
        },
        { label: "Verrouiller l'écran", soon: true },
      ],
    },
    {
      label: "Affichage",
      entries: [
        { label: "Vue du ciel", ticked: true },
        { label: "Vue 3D", soon: true },
        "sep",
        {
          label: "Afficher",
          sub: [
            { label: "Palettes", ticked: ui.view.pools, action: () => ui.toggleView("pools") },
            { label: "Programmeur et matrice", ticked: ui.view.side, action: () => ui.toggleView("side") },
            { label: "Exécuteurs", ticked: ui.view.execs, action: () => ui.toggleView("execs") },
          ],
        },
        { label: "Moniteur DMX", soon: true },
        "sep",
        { label: "Plein écran", shortcut: k("F", true), action: run(toggleFullscreen) },
      ],
    },
    {
      label: "Réglages",
      entries: [
        { label: "Sorties DMX (Art-Net, USB)…", action: () => ui.open("artnet") },
        { label: "Rechercher les boîtiers", action: () => ui.open("artnet") },
        "sep",
        { label: "Préférences…", soon: true },
        { label: "Rechercher une mise à jour…", action: run(() => checkForUpdate(true)) },
        {
          label: "Assigner des raccourcis clavier",
          shortcut: k("K", true),
          ticked: ui.scEdit,
          action: () => ui.setScEdit(!ui.scEdit),
        },
        { label: "Liste des raccourcis…", action: () => ui.setInfo("shortcuts") },
        { label: "À propos de Tembrin DMX", action: () => ui.setInfo("about") },
      ],
    },
  ];
}
