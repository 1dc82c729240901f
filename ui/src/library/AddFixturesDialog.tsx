// "Ajouter des appareils": find a fixture type in the show, the built-in set or the library, then patch a block of it.
import { useEffect, useMemo, useRef, useState } from "react";
import { create } from "zustand";
import { DialogBoundary } from "../common/DialogBoundary";
import { DialogFrame } from "../common/DialogFrame";
import { NumberField } from "../common/NumberField";
import { useEscapeToClose } from "../common/useEscapeToClose";
import { coreBridge } from "../core/coreBridge";
import type { LibraryStatus, NodeConfig } from "../core/types";
import { freshDefaultPlan } from "../plan/geometry";
import { placeNewFixtures } from "../plan/mounting";
import { builtInProfiles } from "../profiles/builtIn";
import { findProfile, isBuiltInProfile, modeChannelCount, registerProfiles } from "../profiles/registry";
import type { FixtureProfile } from "../profiles/types";
import { errorText } from "../show/core";
import { firstFreeAddress } from "../show/fixtures";
import { showStore } from "../show/showStore";
import type { FixtureRecord } from "../show/types";
import { useUiStore } from "../stores/uiStore";
import {
  blockError,
  browserLists,
  firstNameNumber,
  isMultiPart,
  kindLabel,
  libraryKindFilters,
  queryWords,
  universeOptions,
  universeWarnings,
  type LibraryHit,
} from "./library";
import "./library.css";

const kLimit = 150;
const first = builtInProfiles[0]!;

interface AddForm {
  query: string;
  filter: string;
  profileId: string;
  modeId: string;
  quantity: number;
  base: string;
  universe: number;
  address: number;
}

// Kept between openings while the interface runs.
const formStore = create<AddForm>()(() => ({
  query: "",
  filter: "all",
  profileId: first.id,
  modeId: first.defaultMode,
  quantity: 2,
  base: "Beam",
  universe: 1,
  address: 1,
}));

const list = <T,>(value: T[] | undefined): T[] => (Array.isArray(value) ? value : []);
const fixturesNow = (): FixtureRecord[] => list(showStore.getState().show.fixtures);

function freeAddress(form: AddForm): number {
  const c = modeChannelCount(findProfile(form.profileId), form.modeId) || 1;
  return firstFreeAddress(fixturesNow(), form.universe, c * form.quantity);
}

/** Changes the form, moving the first address to the first free place when the block changed. */
function change(patch: Partial<AddForm>, readdress = true): void {
  const next = { ...formStore.getState(), ...patch };
  formStore.setState(readdress ? { ...patch, address: freeAddress(next) } : patch);
}

function choose(profile: FixtureProfile): void {
  change({ profileId: profile.id, modeId: profile.defaultMode, base: (profile.short || profile.model).slice(0, 24) });
}

function isHit(value: unknown): value is LibraryHit {
  return typeof value === "object" && value !== null && typeof (value as LibraryHit).id === "string";
}

function Entry({ title, sub, on, busy, onPick }: { title: string; sub: string; on: boolean; busy?: boolean; onPick(): void }) {
  return (
    <button type="button" className={on ? "lib__entry lib__entry--on" : "lib__entry"} disabled={busy} onClick={onPick}>
      <span className="lib__model">{title}</span>
      <span className="lib__sub muted">{busy ? `${sub} · chargement…` : sub}</span>
    </button>
  );
}

function profileSub(p: FixtureProfile): string {
  const counts = p.modes.map((m) => m.channels.length).join(" / ");
  return `${p.maker} · ${kindLabel(String(p.kind))} · ${counts} canaux${isMultiPart(p) ? " · plusieurs en un" : ""}`;
}

function AddFixturesBody() {
  const close = () => useUiStore.getState().setAddOpen(false);
  useEscapeToClose(true, close);
  const form = formStore();
  const fixtures = showStore((s) => list(s.show.fixtures));
  const plan = showStore((s) => s.show.plan);
  const [nodes, setNodes] = useState<NodeConfig[]>([]);
  const [library, setLibrary] = useState<LibraryStatus | null>(null);
  const [hits, setHits] = useState<LibraryHit[]>([]);
  const [searchError, setSearchError] = useState<string | null>(null);
  const [loading, setLoading] = useState<string | null>(null);
  const searchField = useRef<HTMLInputElement>(null);
  const generation = useRef(0);

  useEffect(() => {
    change({});
    coreBridge.getArtnetConfig().then((c) => setNodes(list(c?.nodes)), () => setNodes([]));
    coreBridge.libraryStatus().then(
      (status) => setLibrary(status && typeof status === "object" ? status : null),
      (error: unknown) => setLibrary({ available: false, count: 0, built: "", dir: "", sources: [], message: errorText(error) }),
    );
    const focus = window.setTimeout(() => searchField.current?.focus(), 30);
    return () => {
      window.clearTimeout(focus);
      generation.current += 1;
    };
  }, []);

  const available = library?.available === true;
  const kinds = libraryKindFilters.find((f) => f.id === form.filter)?.kinds ?? [];
  useEffect(() => {
    if (!available) return undefined;
    const mine = ++generation.current;
    const timer = window.setTimeout(() => {
      coreBridge.librarySearch(form.query, kinds, kLimit).then(
        (answer) => {
          if (mine !== generation.current) return;
          setHits(list(answer).filter(isHit));
          setSearchError(null);
        },
        (error: unknown) => {
          if (mine === generation.current) setSearchError(errorText(error));
        },
      );
    }, 120);
    return () => window.clearTimeout(timer);
    // The kinds follow the filter id.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [available, form.query, form.filter]);

  const words = queryWords(form.query);
  const showProfiles = useMemo(() => {
    const seen = new Set<string>();
    const out: FixtureProfile[] = [];
    for (const f of fixtures) {
      if (seen.has(f.profile)) continue;
      seen.add(f.profile);
      const p = findProfile(f.profile);
      if (p) out.push(p);
    }
    return out;
  }, [fixtures]);
  const lists = browserLists(showProfiles, builtInProfiles, available ? hits : [], words, kinds);

  const pickHit = (hit: LibraryHit) => {
    const known = findProfile(hit.id);
    if (known) return choose(known);
    setLoading(hit.id);
    coreBridge.libraryProfile(hit.id).then(
      (answer) => {
        setLoading(null);
        registerProfiles([answer]);
        const p = findProfile(hit.id) ?? (isHit(answer) ? findProfile(answer.id) : undefined);
        if (p) choose(p);
        else useUiStore.getState().showToast(`Impossible de lire ${hit.model} : ce n'est pas un profil d'appareil.`);
      },
      (error: unknown) => {
        setLoading(null);
        useUiStore.getState().showToast(`Impossible de lire ${hit.model} : ${errorText(error)}`);
      },
    );
  };

  const profile = findProfile(form.profileId);
  const mode = profile?.modes.find((m) => m.id === form.modeId) ?? profile?.modes[0];
  const c = modeChannelCount(profile, mode?.id) || 1;
  const last = form.address + c * form.quantity - 1;
  // A damaged show may hold fixtures without a name.
  const names = fixtures.map((f) => f.name).filter((n): n is string => typeof n === "string");
  const k = firstNameNumber(names, form.base, form.quantity);
  const error = blockError(fixtures, form.universe, form.address, last);
  const warnings = universeWarnings(nodes, form.universe);
  const parts = mode?.parts ?? [];

  const add = () => {
    if (error || !profile || !mode) return;
    const spots = placeNewFixtures(plan ?? freshDefaultPlan(), fixtures, form.quantity);
    const records = Array.from({ length: form.quantity }, (_, i) => ({
      name: `${form.base} ${k + i}`,
      profile: profile.id,
      mode: mode.id,
      universe: form.universe,
      address: form.address + i * c,
      x: spots[i]?.x ?? 0,
      y: spots[i]?.y ?? 0,
    }));
    showStore.getState().addFixtures(records, isBuiltInProfile(profile.id) ? undefined : profile);
    close();
    const n = form.quantity;
    useUiStore
      .getState()
      .showToast(`${n} × ${profile.model} ${n > 1 ? "ajoutés" : "ajouté"} (univers ${form.universe}, canaux ${form.address} à ${last}). Ils sont sélectionnés.`);
  };

  const count = typeof library?.count === "number" ? library.count : 0;
  const heading = `BIBLIOTHÈQUE${available ? ` · ${count.toLocaleString("fr-FR")} APPAREILS` : ""}`;
  return (
    <DialogFrame title="Ajouter des appareils" close={close} wide>
      <div className="dialog__body lib">
        <div className="lib__browser">
          <div className="lib__heading">{heading}</div>
          <input
            ref={searchField}
            className="input"
            aria-label="Rechercher un appareil"
            placeholder="Rechercher (marque, modèle, type)"
            value={form.query}
            onChange={(e) => change({ query: e.target.value }, false)}
          />
          <div className="lib__chips">
            {libraryKindFilters.map((f) => (
              <button
                key={f.id}
                type="button"
                className={form.filter === f.id ? "chip chip--on" : "chip"}
                aria-pressed={form.filter === f.id}
                onClick={() => change({ filter: f.id }, false)}
              >
                {f.label}
              </button>
            ))}
          </div>
          <div className="lib__list">
            {lists.inShow.length > 0 ? <div className="lib__section">Dans le show</div> : null}
            {lists.inShow.map((p) => (
              <Entry key={p.id} title={p.model} sub={profileSub(p)} on={p.id === form.profileId} onPick={() => choose(p)} />
            ))}
            {lists.builtIn.length > 0 ? <div className="lib__section">Intégrés</div> : null}
            {lists.builtIn.map((p) => (
              <Entry key={p.id} title={p.model} sub={profileSub(p)} on={p.id === form.profileId} onPick={() => choose(p)} />
            ))}
            {available && lists.library.length > 0 ? <div className="lib__section">Bibliothèque Daslight / Sunlite</div> : null}
            {/* Keyed by place: a new answer rewrites the texts of the rows already drawn instead of replacing them. */}
            {lists.library.map((h, i) => (
              <Entry
                key={i}
                title={h.model}
                sub={`${h.maker} · ${kindLabel(h.kind)} · ${h.modes.split("/").join(" / ")} canaux${h.parts ? " · plusieurs en un" : ""}`}
                on={h.id === form.profileId}
                busy={loading === h.id}
                onPick={() => pickHit(h)}
              />
            ))}
            {available && hits.length >= kLimit ? (
              <div className="muted">Les 150 premiers : précise la recherche pour voir les autres.</div>
            ) : null}
            {lists.inShow.length + lists.builtIn.length + lists.library.length === 0 ? (
              <div className="muted">Aucun appareil ne correspond.</div>
            ) : null}
            {searchError ? <div className="lib__error">{searchError}</div> : null}
            {library && !available ? <div className="lib__warn">{library.message || "Bibliothèque non installée."}</div> : null}
          </div>
        </div>
        {profile && mode ? (
          <div className="lib__form">
            <div className="lib__title">{`${profile.maker} ${profile.model}`}</div>
            <div className="muted">{`${kindLabel(String(profile.kind))} · source : ${profile.source}.`}</div>
            {profile.note ? <div className="lib__warn">{profile.note}</div> : null}
            {parts.length >= 2 ? (
              <div>
                Plusieurs en un : <b>{parts.map((p) => p.name).join(", ")}</b>. Une seule adresse au patch ; chaque partie se programme à part.
              </div>
            ) : null}
            <label htmlFor="add-mode">Mode</label>
            <select id="add-mode" className="input" value={mode.id} onChange={(e) => change({ modeId: e.target.value })}>
              {profile.modes.map((m) => (
                <option key={m.id} value={m.id}>
                  {`${m.name}${(m.parts?.length ?? 0) >= 2 ? ` · ${m.parts!.length} parties` : ""}`}
                </option>
              ))}
            </select>
            <div className="muted">Doit être le même que le mode réglé sur l'appareil.</div>
            <div className="lib__line">
              <label htmlFor="add-count">Nombre</label>
              <NumberField id="add-count" value={form.quantity} min={1} max={64} onChange={(quantity) => change({ quantity })} width={60} />
              <label htmlFor="add-name">Nom</label>
              <input id="add-name" className="input" value={form.base} onChange={(e) => change({ base: e.target.value }, false)} />
              <span className="muted">{`→ ${form.base} ${k}…`}</span>
            </div>
            <div className="lib__line">
              <label htmlFor="add-universe">Univers</label>
              <select
                id="add-universe"
                className="input"
                value={form.universe}
                onChange={(e) => change({ universe: Number(e.target.value) })}
              >
                {universeOptions(nodes).map((o) => (
                  <option key={o.value} value={o.value}>
                    {o.label}
                  </option>
                ))}
              </select>
            </div>
            <div className="lib__line">
              <label htmlFor="add-address">1re adresse</label>
              <NumberField id="add-address" value={form.address} min={1} max={512} onChange={(address) => change({ address }, false)} width={70} />
              <span className="muted">{`${c} canaux par appareil · canaux ${form.address} à ${last}`}</span>
            </div>
            <div className="lib__map">
              {Array.from({ length: Math.min(12, form.quantity) }, (_, i) => (
                <span key={i}>{`${form.base} ${k + i} → ${form.address + i * c}`}</span>
              ))}
              {form.quantity > 12 ? <span>{`… +${form.quantity - 12}`}</span> : null}
            </div>
            {warnings.map((w) => (
              <div key={w} className="lib__warn">
                {w}
              </div>
            ))}
            {error ? <div className="lib__error">{error}</div> : null}
          </div>
        ) : null}
      </div>
      <div className="scfoot">
        <span className="muted">Ils seront posés sur une rangée de la vue du ciel ; tu pourras les déplacer en les faisant glisser.</span>
        <span className="grow" />
        <button type="button" className="btn" onClick={close}>
          Annuler
        </button>
        <button type="button" className="btn btn--gold" disabled={error !== null} onClick={add}>
          {`Ajouter ${form.quantity} appareil${form.quantity > 1 ? "s" : ""}`}
        </button>
      </div>
    </DialogFrame>
  );
}

export function AddFixturesDialog() {
  const open = useUiStore((s) => s.addOpen);
  return open ? (
    <DialogBoundary open close={() => useUiStore.getState().setAddOpen(false)} title="Ajouter des appareils">
      <AddFixturesBody />
    </DialogBoundary>
  ) : null;
}
