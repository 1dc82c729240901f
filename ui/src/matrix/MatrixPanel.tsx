// The "Matrice" tab: the programmer's look over all tubes, and the chosen tubes' own colour and intensity.
import { useState } from "react";
import { useOutputPoll } from "../frame/polling";
import { fixtureColour } from "../show/colour";
import { expandFixtures, fixturesOf } from "../show/fixtures";
import { isTubeId } from "../show/ids";
import { defaultLook, resolveFollow } from "../show/look";
import { showStore } from "../show/showStore";
import type { FollowEntry, MatrixLookDoc } from "../show/types";
import { TubePicker } from "./TubePicker";
import {
  followText,
  hexToBytes,
  lookColours,
  lookCycles,
  lookDirections,
  lookMotions,
  lookPatterns,
  patternPreview,
  rgbCss,
  type Rgb,
} from "./vocabulary";
import "./matrix.css";

const kSlots = ["A", "B"] as const;
const kTubeAttrs = ["red", "green", "blue", "mix", "dimmer"];

function followValue(entry: FollowEntry | undefined): string {
  return entry === null || entry === undefined ? "" : String(entry);
}

function parseFollow(value: string): FollowEntry {
  if (value === "odd" || value === "even" || value === "all") return value;
  const id = Number(value);
  return value !== "" && Number.isInteger(id) ? id : null;
}

export function MatrixPanel() {
  const programmerLook = showStore((s) => s.matrix);
  const show = showStore((s) => s.show);
  const values = showStore((s) => s.values);
  const selected = showStore((s) => s.selected);
  const live = useOutputPoll(true);
  const [slot, setSlot] = useState<0 | 1>(0);

  const has = programmerLook !== null;
  const look: MatrixLookDoc = programmerLook ?? defaultLook;
  const follow: [FollowEntry, FollowEntry] = look.follow ?? [null, null];
  const change = (patch: Partial<MatrixLookDoc>) => showStore.getState().setMatrix({ ...look, ...patch });
  const fixtures = fixturesOf(show);
  const expanded = expandFixtures(show);

  const display = (i: 0 | 1): string => {
    const entry = follow[i];
    if (entry !== null && entry !== undefined) {
      const id = resolveFollow(show, entry)?.[0];
      const fixture = expanded.find((f) => f.id === id);
      if (fixture) return fixtureColour(fixture, live ?? values).css;
    }
    return rgbCss(look.colors[i]);
  };
  const a = display(0);
  const b = display(1);
  const setFollow = (i: 0 | 1, entry: FollowEntry) => {
    const next: [FollowEntry, FollowEntry] = [...follow];
    next[i] = entry;
    change({ follow: next });
  };
  const setColour = (i: 0 | 1, rgb: Rgb) => {
    const colors = [...look.colors];
    colors[i] = rgb;
    const next: [FollowEntry, FollowEntry] = [...follow];
    next[i] = null;
    change({ colors, follow: next });
  };
  const following = follow.some((f) => f !== null && f !== undefined);

  const tubes = selected.filter(isTubeId);
  const firstDimmer = tubes[0] !== undefined ? (values[`${tubes[0]}.dimmer`] ?? 65535) : 65535;
  const setTubes = (attrs: Record<string, number>) =>
    showStore.getState().setValues(Object.fromEntries(tubes.map((id) => [String(id), attrs])));

  return (
    <div className="matrixpanel">
      <div className="matrixpanel__head">
        <span className="label">MOTIF · TOUTE LA MATRICE</span>
        <span className="grow" />
        {has ? (
          <button type="button" className="btn btn--sm" onClick={() => showStore.getState().setMatrix(null)}>
            Éteindre le motif
          </button>
        ) : null}
      </div>
      <div className="mpatterns">
        {lookPatterns.map((p) => {
          const on = has && look.pattern === p.id;
          return (
            <button
              key={p.id}
              type="button"
              className={on ? "mpattern mpattern--on" : "mpattern"}
              aria-pressed={on}
              onClick={() => change({ pattern: p.id })}
            >
              <span className="mpattern__preview" style={{ background: patternPreview(p.id, a, b) }} />
              <span className="mpattern__name">{p.name}</span>
            </button>
          );
        })}
      </div>

      <div className="mrow">
        <span className="mrow__label">Couleurs</span>
        {kSlots.map((letter, i) => (
          <span key={letter} className="mslot">
            <button
              type="button"
              className={slot === i ? "mslot__btn mslot__btn--on" : "mslot__btn"}
              aria-pressed={slot === i}
              title={`Couleur ${letter}`}
              aria-label={`Couleur ${letter}`}
              style={{ background: i === 0 ? a : b }}
              onClick={() => setSlot(i as 0 | 1)}
            >
              {letter}
            </button>
            <select
              className="input"
              aria-label={`Couleur ${letter} : fixe ou suit des lyres`}
              value={followValue(follow[i])}
              onChange={(event) => setFollow(i as 0 | 1, parseFollow(event.target.value))}
            >
              <option value="">fixe</option>
              {fixtures.length > 0 ? (
                <>
                  <option value="odd">suit les impaires</option>
                  <option value="even">suit les paires</option>
                  <option value="all">suit toutes les lyres</option>
                  {fixtures.map((f) => (
                    <option key={f.id} value={String(f.id)}>{`suit ${typeof f.name === "string" ? f.name : f.id}`}</option>
                  ))}
                </>
              ) : null}
            </select>
          </span>
        ))}
        {fixtures.length > 0 ? (
          <button
            type="button"
            className="btn btn--sm"
            title="A suit les lyres impaires, B les paires : la matrice prend leurs couleurs en direct"
            onClick={() => change({ follow: ["odd", "even"] })}
          >
            Lier aux lyres
          </button>
        ) : null}
      </div>
      <div className="mswatches">
        {lookColours.map((c) => (
          <button
            key={c.name}
            type="button"
            className="mswatch"
            style={{ background: c.hex }}
            title={`${c.name} (couleur ${kSlots[slot]} fixe)`}
            aria-label={`${c.name} en couleur ${kSlots[slot]}`}
            onClick={() => setColour(slot, hexToBytes(c.hex))}
          />
        ))}
      </div>
      {following ? (
        <p className="note">
          {`A : ${followText(follow[0], show)} · B : ${followText(follow[1], show)}. La matrice prend en direct la couleur de ces lyres (scènes, exécuteurs et effets compris).`}
        </p>
      ) : null}

      <div className="mrow">
        <span className="mrow__label">Animation</span>
        <div className="chips">
          {lookMotions.map((m) => {
            const on = has && look.motion === m.id;
            return (
              <button key={m.id} type="button" className={on ? "chip chip--on" : "chip"} aria-pressed={on} onClick={() => change({ motion: m.id })}>
                {m.name}
              </button>
            );
          })}
        </div>
      </div>
      <div className="mrow">
        <span className="mrow__label">Cycle</span>
        <div className="chips">
          {lookCycles.map((c) => {
            const on = has && look.beats === c.beats;
            return (
              <button
                key={c.label}
                type="button"
                className={on ? "chip chip--on" : "chip"}
                aria-pressed={on}
                title={`${c.label} temps`}
                onClick={() => change({ beats: c.beats })}
              >
                {c.label}
              </button>
            );
          })}
          <span className="muted">temps</span>
          {lookDirections.map((d) => {
            const on = has && look.dir === d.id;
            return (
              <button key={d.id} type="button" className={on ? "chip chip--on" : "chip"} aria-pressed={on} title={d.name} onClick={() => change({ dir: d.id })}>
                {d.arrow}
              </button>
            );
          })}
        </div>
      </div>
      {(["size", "level"] as const).map((key) => {
        const n = Math.round(look[key] * 100);
        const label = key === "size" ? "Taille" : "Niveau";
        return (
          <label key={key} className="mrow">
            <span className="mrow__label">{label}</span>
            <input type="range" min={0} max={100} value={n} aria-label={label} onChange={(event) => change({ [key]: Number(event.target.value) / 100 })} />
            <span className="num">{`${n} %`}</span>
          </label>
        );
      })}

      <div className="matrixpanel__head">
        <span className="label">
          {"TUBES CHOISIS "}
          {tubes.length > 0 ? `(${tubes.length})` : null}
          {" · PAR-DESSUS LE MOTIF"}
        </span>
      </div>
      <TubePicker />
      {tubes.length === 0 ? (
        <p className="note">
          Choisis des tubes (ici ou dans la vue de face, à gauche : « Matrice LED ») pour leur donner leur propre couleur ou
          intensité.
        </p>
      ) : (
        <>
          <div className="mswatches">
            {lookColours.map((c) => {
              const [r, g, bl] = hexToBytes(c.hex);
              return (
                <button
                  key={c.name}
                  type="button"
                  className="mswatch"
                  style={{ background: c.hex }}
                  title={c.name}
                  aria-label={`Tubes choisis en ${c.name}`}
                  onClick={() => setTubes({ red: r * 257, green: g * 257, blue: bl * 257, mix: 65535 })}
                />
              );
            })}
          </div>
          <label className="mrow">
            <span className="mrow__label">Intensité</span>
            <input
              type="range"
              min={0}
              max={100}
              aria-label="Intensité"
              value={Math.round((firstDimmer / 65535) * 100)}
              onChange={(event) => setTubes({ dimmer: (Number(event.target.value) / 100) * 65535 })}
            />
            <span className="num">{`${Math.round((firstDimmer / 65535) * 100)} %`}</span>
          </label>
          <button type="button" className="btn btn--sm" onClick={() => showStore.getState().releaseAttrs(kTubeAttrs)}>
            Rendre au motif
          </button>
        </>
      )}
    </div>
  );
}
