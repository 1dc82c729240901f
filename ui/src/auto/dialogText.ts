// The texts of the automatic programming dialog: rig summary, material list, page layout, questions and toasts.
import { zonesOf } from "../plan/points";
import { findProfile } from "../profiles/registry";
import { autoUsePresetOf, expandFixtures, fixturesOf } from "../show/fixtures";
import { zoneOf } from "../plan/points";
import type { ShowDocument, Zone } from "../show/types";
import { handMadeExecutors, previousPage, type AutoResult } from "./place";

const s = (n: number) => (n > 1 ? "s" : "");

export function rigSummary(show: ShowDocument): string {
  const counts = { ambiance: 0, color: 0, custom: 0, none: 0 };
  for (const f of fixturesOf(show)) {
    const preset = autoUsePresetOf(f);
    if (preset !== "all") counts[preset] += 1;
  }
  const items = [
    counts.ambiance > 0 ? `${counts.ambiance} en ambiance` : "",
    counts.color > 0 ? `${counts.color} en couleur seule` : "",
    counts.custom > 0 ? `${counts.custom} personnalisé${s(counts.custom)}` : "",
    counts.none > 0 ? `${counts.none} hors page auto` : "",
  ].filter((x) => x !== "");
  return items.length > 0
    ? `Tous pris en entier, sauf : ${items.join(", ")}.`
    : "Tous les appareils sont pris en entier (intensité, couleur, position, faisceau, effets).";
}

/** "{n} × {model}" per profile of the expanded fixtures the page may use. */
export function materialList(show: ShowDocument, zone: Zone | null): string {
  const counts = new Map<string, number>();
  for (const f of expandFixtures(show)) {
    if (autoUsePresetOf(f) === "none") continue;
    if (zone && zoneOf(show, f.id)?.id !== zone.id) continue;
    const profile = findProfile(f.profile);
    const label = profile ? String(profile.short || profile.model || profile.id) : String(f.profile);
    counts.set(label, (counts.get(label) ?? 0) + 1);
  }
  return [...counts].map(([label, n]) => `${n} × ${label}`).join(", ");
}

export function pageLayout(zone: Zone | null, hasZones: boolean): { name: string; hint: string }[] {
  const zonal = zone === null && hasZones;
  const entries = [
    { name: "Intensité", hint: zonal ? "un fader par zone" : "un fader par famille" },
    { name: "Couleurs", hint: "tout le kit" },
    { name: "Couleurs · Impairs", hint: "par-dessus : bicolore" },
    { name: "Positions", hint: zonal ? "centres des zones, public…" : "points calibrés, public, croisé…" },
    { name: "Mouvements", hint: "cercle, huit, vague…" },
    { name: "Faisceaux", hint: "gobos, prismes, zoom" },
    { name: "Effets lumière", hint: "pulsation, chenillard…" },
    { name: "Matrice LED", hint: "tubes" },
    { name: "Spéciaux", hint: "strobe, flash, plein feu" },
    { name: "Ambiances", hint: "les moments de la soirée" },
  ];
  if (!zone) return entries;
  return entries.filter((e) => e.name !== "Matrice LED").map((e) => ({ ...e, name: `${e.name} · ${zone.name}` }));
}

export function zoneNote(show: ShowDocument, zone: Zone | null): string {
  if (zone) {
    const n = Array.isArray(zone.fixtures) ? zone.fixtures.length : 0;
    return `Seulement les appareils de ${zone.name} (${n}), dans des exécuteurs « … · ${zone.name} ». Regénérer cette zone ne remplace que sa page.`;
  }
  const names = zonesOf(show).map((z) => z.name).join(", ");
  return `Une page générale qui respecte les zones (${names}) : les lyres de chaque zone visent son centre, un fader d'intensité par zone, couleurs et effets communs. Les pages des zones ne bougent pas.`;
}

export function freshLabel(show: ShowDocument): string {
  const n = handMadeExecutors(show).length;
  const mine = n > 0 ? ` (dont tes ${n} exécuteurs faits à la main)` : "";
  return `— vider tous les exécuteurs avant${mine}. Sinon, la page remplace seulement l'ancienne page générée. Une sauvegarde est faite avant.`;
}

export function generateLabel(show: ShowDocument, zone: Zone | null, fresh: boolean): string {
  return !fresh && previousPage(show, zone).length > 0 ? "Regénérer" : "Générer";
}

export interface Question {
  text: string;
  ok: string;
  danger: boolean;
}

export function generateQuestion(show: ShowDocument, zone: Zone | null, fresh: boolean): Question | null {
  const mine = handMadeExecutors(show).length;
  if (fresh && mine > 0) {
    return {
      text: `Repartir de zéro : tes ${mine} exécuteurs faits à la main seront vidés aussi (une sauvegarde est faite avant, et tes scènes restent dans l'onglet Scènes). Continuer ?`,
      ok: "Repartir de zéro",
      danger: true,
    };
  }
  const previous = previousPage(show, zone).length;
  if (fresh || previous === 0) return null;
  const text = zone
    ? `Remplacer la page de la zone ${zone.name} générée la dernière fois (${previous} exécuteurs) ? La page générale et les autres zones ne bougent pas.`
    : `Remplacer la page générée la dernière fois (${previous} exécuteurs) ? Tes autres exécuteurs${zonesOf(show).length > 0 ? " et les pages des zones" : ""} ne bougent pas.`;
  return { text, ok: "Regénérer", danger: false };
}

export function backupFailedQuestion(error: string): Question {
  return {
    text: `La sauvegarde a échoué : ${error}. Rien n'a été vidé. Repartir de zéro quand même ?`,
    ok: "Repartir de zéro",
    danger: true,
  };
}

export const kNothingToGenerate = "Rien à générer : aucun appareil pris par la page auto.";

export function resultToast(result: AutoResult): string {
  if (result.count === 0) return kNothingToGenerate;
  const page = result.zone ? `Page de la zone ${result.zone.name}` : "Page de jeu";
  return `${page} prête : ${result.count} exécuteurs (n° ${result.first} à ${result.last}). En Live, chacun est une carte cliquable.`;
}
