// "Patch DMX": every fixture with its universe, address and span; rename, re-mode, re-address, remove.
import { memo, useCallback, useMemo, useRef, useState } from "react";
import { DialogBoundary } from "../common/DialogBoundary";
import { DialogFrame } from "../common/DialogFrame";
import { NumberField } from "../common/NumberField";
import { useEscapeToClose } from "../common/useEscapeToClose";
import { findProfile, modeChannelCount } from "../profiles/registry";
import { autoUseFamilies } from "../profiles/types";
import { familiesOf } from "./autoUse";
import { autoUsePresetOf, autoUsePresets, channelSpan, customPresetLabel, patchProblems } from "../show/fixtures";
import { showStore } from "../show/showStore";
import type { FixtureRecord } from "../show/types";
import { useUiStore } from "../stores/uiStore";
import { autoUseMenuStore, openAutoUseMenu } from "./AutoUseMenu";
import { clickCheck, patchOrder } from "./patch";
import "./patch.css";

const s = (n: number) => (n > 1 ? "s" : "");
const list = <T,>(value: T[] | undefined): T[] => (Array.isArray(value) ? value : []);

// Closing clears the checks (they live in the body) and the auto-use menu.
function closePatch(): void {
  autoUseMenuStore.setState({ request: null });
  useUiStore.getState().setPatchOpen(false);
}

function autoUseLabel(f: FixtureRecord, preset: string): string {
  if (preset !== "custom") return autoUsePresets.find((p) => p.id === preset)?.label ?? customPresetLabel;
  const families = familiesOf(f);
  return families.length === 0 ? "Rien" : autoUseFamilies.filter((x) => families.includes(x.family)).map((x) => x.label).join(", ");
}

interface RowProps {
  f: FixtureRecord;
  checked: boolean;
  selected: boolean;
  problem: string | undefined;
  /** The checked ids when this row is one of several checked rows. */
  group: readonly number[] | null;
  onCheck(id: number, shift: boolean): void;
  onRemove(f: FixtureRecord): void;
}

// One row redraws only when its own fixture, checks or problem change: a keystroke in a 300-row patch
// must not redraw every row.
const PatchRow = memo(function PatchRow({ f, checked, selected, problem, group, onCheck, onRemove }: RowProps) {
  const profile = findProfile(f.profile);
  const [first, last] = channelSpan(f);
  const preset = autoUsePresetOf(f);
  const update = (patch: Partial<FixtureRecord>) => showStore.getState().updateFixture(f.id, patch);
  return (
    <tr data-fixture={f.id} className={checked || selected ? "patch__row--on" : undefined}>
      <td>
        <input
          type="checkbox"
          aria-label={`Cocher ${f.name}`}
          checked={checked}
          onChange={() => undefined}
          onClick={(e) => onCheck(f.id, e.shiftKey)}
        />
      </td>
      <td>
        <input
          className="input"
          aria-label="Nom"
          value={f.name}
          onFocus={() => showStore.getState().select([f.id])}
          onChange={(e) => update({ name: e.target.value })}
        />
      </td>
      <td>{profile ? `${profile.maker} ${profile.model}` : `inconnu (${f.profile})`}</td>
      <td>
        {profile ? (
          <select className="input" aria-label="Mode" value={f.mode} onChange={(e) => update({ mode: e.target.value })}>
            {profile.modes.map((m) => (
              <option key={m.id} value={m.id}>
                {m.name}
              </option>
            ))}
          </select>
        ) : (
          f.mode
        )}
      </td>
      <td>
        <NumberField value={f.universe} min={1} max={64} width={56} onChange={(universe) => update({ universe })} />
      </td>
      <td>
        <NumberField value={f.address} min={1} max={512} width={64} onChange={(address) => update({ address })} />
      </td>
      <td>
        {`${first}–${last}`}
        {problem ? <span className="patch__problem">{` · ${problem}`}</span> : null}
      </td>
      <td>
        <button
          type="button"
          className={preset === "none" ? "btn btn--sm muted" : preset === "custom" ? "btn btn--sm btn--goldline" : "btn btn--sm"}
          title={group ? `Régler les ${group.length} appareils cochés` : "Ce que la page auto peut utiliser de cet appareil"}
          onClick={(e) => {
            const r = e.currentTarget.getBoundingClientRect();
            openAutoUseMenu(group ?? [f.id], r.left, r.bottom + 2);
          }}
        >
          {`${autoUseLabel(f, preset)} ▾`}
        </button>
      </td>
      <td>
        <button type="button" className="btn btn--sm patch__remove" aria-label={`Retirer ${f.name}`} onClick={() => onRemove(f)}>
          ✕
        </button>
      </td>
    </tr>
  );
});

function PatchBody() {
  const [checked, setChecked] = useState<number[]>([]);
  const [anchor, setAnchor] = useState<number | null>(null);
  const menuOpen = autoUseMenuStore((st) => st.request !== null);
  const close = closePatch;
  useEscapeToClose(!menuOpen, close);
  const fixtures = showStore((st) => list(st.show.fixtures));
  const selected = showStore((st) => st.selected);
  const store = showStore.getState();
  const rows = useMemo(() => patchOrder(fixtures), [fixtures]);
  const order = useMemo(() => rows.map((f) => f.id), [rows]);
  const problems = useMemo(() => patchProblems(fixtures), [fixtures]);
  const toFix = Object.keys(problems).length;
  const apart = fixtures.filter((f) => autoUsePresetOf(f) !== "all").length;
  const total = fixtures.reduce((sum, f) => {
    const p = findProfile(f.profile);
    return p ? sum + modeChannelCount(p, f.mode) : sum;
  }, 0);
  const all = rows.length > 0 && checked.length === rows.length;
  const some = checked.length > 0 && !all;

  const head =
    `${fixtures.length} appareil${s(fixtures.length)}` +
    (toFix > 0 ? ` · ${toFix} à corriger` : "") +
    (apart > 0 ? ` · ${apart} réglé${s(apart)} à part pour la page auto` : "");

  // The rows keep the same handlers from one render to the next; they read the checks as they are now.
  const now = useRef({ order, checked, anchor });
  now.current = { order, checked, anchor };
  const onCheck = useCallback((id: number, shift: boolean) => {
    const { order: o, checked: c, anchor: a } = now.current;
    setChecked(clickCheck(o, c, a, id, shift));
    setAnchor(id);
  }, []);
  const remove = useCallback(
    (f: FixtureRecord) =>
      useUiStore.getState().ask({
        text: `Retirer ${f.name} du show ?`,
        ok: "Retirer",
        danger: true,
        action: () => {
          showStore.getState().removeFixtures([f.id]);
          setChecked((c) => c.filter((x) => x !== f.id));
        },
      }),
    [],
  );

  return (
    <DialogFrame title="Patch DMX" sub={head} close={close} wide>
      <div className="dialog__body patch">
        {checked.length > 0 ? (
          <div className="patch__bar">
            <span>{`${checked.length} coché${s(checked.length)}`}</span>
            <span className="muted">· page auto :</span>
            {autoUsePresets.map((p) => (
              <button key={p.id} type="button" className="chip" title={p.hint} onClick={() => store.setAutoUse(checked, p.families)}>
                {p.label}
              </button>
            ))}
            <button type="button" className="chip" onClick={(e) => openAutoUseMenu(checked, e.clientX, e.clientY)}>
              Personnalisé…
            </button>
            <span className="grow" />
            <button type="button" className="btn btn--sm" onClick={() => setChecked([])}>
              Tout décocher
            </button>
          </div>
        ) : null}
        {rows.length === 0 ? (
          <div className="muted">Aucun appareil pour l'instant.</div>
        ) : (
          <table className="patch__table">
            <thead>
              <tr>
                <th>
                  <input
                    type="checkbox"
                    aria-label="Tout cocher"
                    checked={all}
                    ref={(el) => {
                      if (el) el.indeterminate = some;
                    }}
                    onChange={() => setChecked(all ? [] : order)}
                  />
                </th>
                <th>NOM</th>
                <th>APPAREIL</th>
                <th>MODE</th>
                <th>UNIVERS</th>
                <th>ADRESSE</th>
                <th>CANAUX</th>
                <th title="Ce que la programmation automatique peut utiliser de l'appareil">PAGE AUTO</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {rows.map((f) => (
                <PatchRow
                  key={f.id}
                  f={f}
                  checked={checked.includes(f.id)}
                  selected={selected.includes(f.id)}
                  problem={problems[String(f.id)]}
                  group={checked.includes(f.id) && checked.length > 1 ? checked : null}
                  onCheck={onCheck}
                  onRemove={remove}
                />
              ))}
            </tbody>
          </table>
        )}
        <div className="muted">
          Page auto : coche des appareils (Maj pour une plage) et choisis « Ambiance » (intensité seule), « Couleur seule » ou « Rien » (hors page auto) ; « Tout » par défaut.
        </div>
      </div>
      <div className="scfoot">
        <button type="button" className="btn patch__add" onClick={() => useUiStore.getState().open("add")}>
          + Ajouter des appareils…
        </button>
        <span className="grow" />
        <span className="muted">{`${total} canaux utilisés · enregistré automatiquement`}</span>
        <button type="button" className="btn btn--gold" onClick={close}>
          Fermer
        </button>
      </div>
    </DialogFrame>
  );
}

export function PatchDialog() {
  const open = useUiStore((st) => st.patchOpen);
  return open ? (
    <DialogBoundary open close={closePatch} title="Patch DMX">
      <PatchBody />
    </DialogBoundary>
  ) : null;
}
