// Finding a fixture type and planning the block of new fixtures: search, lists, universes, checks, names.
import type { NodeConfig } from "../core/types";
import { fixtureKinds, type FixtureProfile } from "../profiles/types";
import { channelSpan } from "../show/fixtures";
import type { FixtureRecord } from "../show/types";

export const libraryKindFilters: ReadonlyArray<{ id: string; label: string; kinds: string[] }> = [
  { id: "all", label: "Tous", kinds: [] },
  { id: "movers", label: "Lyres", kinds: ["beam", "spot", "wash"] },
  { id: "pars", label: "Projecteurs", kinds: ["par", "dimmer"] },
  { id: "bars", label: "Barres", kinds: ["bar"] },
  { id: "effects", label: "Effets", kinds: ["effect", "scanner"] },
  { id: "lasers", label: "Lasers", kinds: ["laser"] },
  { id: "strobes", label: "Strobes / blinders", kinds: ["strobe", "blinder"] },
  { id: "fog", label: "Fumée", kinds: ["fog"] },
  { id: "multi", label: "Plusieurs en un", kinds: ["multi"] },
];

export interface LibraryHit {
  id: string;
  maker: string;
  model: string;
  kind: string;
  modes: string;
  parts: boolean;
}

export function foldText(text: string): string {
  return text.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
}

export function queryWords(query: string): string[] {
  return foldText(query).split(/\s+/).filter((w) => w.length > 0);
}

export function kindLabel(kind: string): string {
  return fixtureKinds.find((k) => k.kind === kind)?.label ?? kind;
}

export function isMultiPart(profile: FixtureProfile): boolean {
  return profile.modes.some((m) => (m.parts?.length ?? 0) >= 2);
}

export function profileMatches(profile: FixtureProfile, words: readonly string[], kinds: readonly string[]): boolean {
  if (kinds.length > 0 && !kinds.some((k) => (k === "multi" ? isMultiPart(profile) : profile.kind === k))) return false;
  const text = foldText(`${profile.maker} ${profile.model} ${profile.short ?? ""} ${kindLabel(String(profile.kind))}`);
  return words.every((w) => text.includes(w));
}

const sameKey = (maker: string, model: string) => `${maker} ${model}`.toLowerCase().replace(/[^a-z0-9]/g, "");

/** The three lists of the browser: show profiles, built-in ones, then library hits not already listed. */
export function browserLists(
  showProfiles: readonly FixtureProfile[],
  builtIn: readonly FixtureProfile[],
  hits: readonly LibraryHit[],
  words: readonly string[],
  kinds: readonly string[],
): { inShow: FixtureProfile[]; builtIn: FixtureProfile[]; library: LibraryHit[] } {
  const inShow = showProfiles.filter((p) => profileMatches(p, words, kinds));
  const shown = new Set(inShow.map((p) => p.id));
  const builtInShown = builtIn.filter((p) => !shown.has(p.id) && profileMatches(p, words, kinds));
  for (const p of builtInShown) shown.add(p.id);
  const known = new Set([...showProfiles, ...builtIn].map((p) => sameKey(p.maker, p.model)));
  const library = hits.filter((h) => !shown.has(h.id) && !known.has(sameKey(h.maker, h.model)));
  return { inShow, builtIn: builtInShown, library };
}

function nodeHolding(nodes: readonly NodeConfig[], u: number, enabledOnly: boolean): NodeConfig | undefined {
  return nodes.find((n) => (!enabledOnly || n.enabled) && n.universeStart <= u && u < n.universeStart + n.universeCount);
}

export function universeOptions(nodes: readonly NodeConfig[]): { value: number; label: string }[] {
  const top = Math.max(2, ...nodes.map((n) => n.universeStart + n.universeCount - 1));
  const out: { value: number; label: string }[] = [];
  for (let u = 1; u <= top; u += 1) {
    const node = nodeHolding(nodes, u, false);
    out.push({
      value: u,
      label: `Univers ${u}${node ? ` — ${node.name} (Art-Net ${node.artnetStart + u - node.universeStart})` : " — aucun boîtier"}`,
    });
  }
  return out;
}

export function universeWarnings(nodes: readonly NodeConfig[], u: number): string[] {
  const node = nodeHolding(nodes, u, true);
  if (!node) return [`Aucun boîtier Art-Net actif n'envoie l'univers ${u} : vérifie la Sortie Art-Net.`];
  if (node.id === "tubes") return [`L'univers ${u} part vers le boîtier des tubes : les lyres vont plutôt sur « Lumières ».`];
  return [];
}

export function blockError(fixtures: readonly FixtureRecord[], universe: number, first: number, last: number): string | null {
  if (last > 512) return `Le dernier appareil finirait au canal ${last} (maximum 512).`;
  const hit = fixtures.find((f) => {
    if (f.universe !== universe) return false;
    const [s, e] = channelSpan(f);
    return s <= last && first <= e;
  });
  return hit ? `Chevauche ${hit.name}.` : null;
}

/**
 * The number after the base name for the first new fixture: it starts after the fixtures already named so,
 * then moves up until the whole block is free of names in use.
 */
export function firstNameNumber(names: readonly string[], base: string, count: number): number {
  const used = new Set(names);
  let k = names.filter((n) => n.startsWith(base)).length + 1;
  const blockFree = (start: number) => {
    for (let i = 0; i < count; i += 1) if (used.has(`${base} ${start + i}`)) return false;
    return true;
  };
  while (!blockFree(k)) k += 1;
  return k;
}
