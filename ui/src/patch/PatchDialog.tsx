// "Patch DMX": every fixture with its universe, address and span; rename, re-mode, re-address, remove.
import { useState } from "react";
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

function autoUseLabel(f: FixtureRecord, preset: string): string {
  if (preset !== "custom") return autoUsePresets.find((p) => p.id === preset)?.label ?? customPresetLabel;
  const families = familiesOf(f);
  return families.length === 0 ? "Rien" : autoUseFamilies.filter((x) => families.includes(x.family)).map((x) => x.label).join(", ");
}

function PatchBody() {
  const [checked, setChecked] = useState<number[]>([]);
  const [anchor, setAnchor] = useState<number | null>(null);
  const menuOpen = autoUseMenuStore((st) => st.request !== null);
  const close = () => {
    autoUseMenuStore.setState({ request: null });
    useUiStore.getState().setPatchOpen(false);
  };
  useEscapeToClose(!menuOpen, close);
  const fixtures = showStore((st) => list(st.show.fixtures));
  const selected = showStore((st) => st.selected);
  const store = showStore.getState();
  const rows = patchOrder(fixtures);
  const order = rows.map((f) => f.id);
  const problems = patchProblems(fixtures);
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

  const remove = (f: FixtureRecord) =>
    useUiStore.getState().ask({
      text: `Retirer ${f.name} du show ?`,
      ok: "Retirer",
      danger: true,
      action: () => {
        showStore.getState().removeFixtures([f.id]);
        setChecked((c) => c.filter((x) => x !== f.id));
      },
    });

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
              {rows.map((f) => {
                const profile = findProfile(f.profile);
                const [first, last] = channelSpan(f);
                const problem = problems[String(f.id)];
                const on = checked.includes(f.id) || selected.includes(f.id);
                const preset = autoUsePresetOf(f);
                return (
                  <tr key={f.id} data-fixture={f.id} className={on ? "patch__row--on" : undefined}>
                    <td>
                      <input
                        type="checkbox"
                        aria-label={`Cocher ${f.name}`}
                        checked={checked.includes(f.id)}
                        onChange={() => undefined}
                        onClick={(e) => {
                          setChecked(clickCheck(order, checked, anchor, f.id, e.shiftKey));
                          setAnchor(f.id);
                        }}
                      />
                    </td>
                    <td>
                      <input
                        className="input"
                        aria-label="Nom"
                        value={f.name}
                        onFocus={() => showStore.getState().select([f.id])}
                        onChange={(e) => showStore.getState().updateFixture(f.id, { name: e.target.value })}
                      />
                    </td>
                    <td>{profile ? `${profile.maker} ${profile.model}` : `inconnu (${f.profile})`}</td>
                    <td>
                      {profile ? (
                        <select
                          className="input"
                          aria-label="Mode"
                          value={f.mode}
                          onChange={(e) => showStore.getState().updateFixture(f.id, { mode: e.target.value })}
                        >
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
                      <NumberField value={f.universe} min={1} max={64} width={56} onChange={(universe) => showStore.getState().updateFixture(f.id, { universe })} />
                    </td>
                    <td>
                      <NumberField value={f.address} min={1} max={512} width={64} onChange={(address) => showStore.getState().updateFixture(f.id, { address })} />
                    </td>
                    <td>
                      {`${first}–${last}`}
                      {problem ? <span className="patch__problem">{` · ${problem}`}</span> : null}
                    </td>
                    <td>
                      <button
                        type="button"
                        className={preset === "none" ? "btn btn--sm muted" : preset === "custom" ? "btn btn--sm btn--goldline" : "btn btn--sm"}
                        title={
                          checked.includes(f.id) && checked.length > 1
                            ? `Régler les ${checked.length} appareils cochés`
                            : "Ce que la page auto peut utiliser de cet appareil"
                        }
                        onClick={(e) => {
                          const r = e.currentTarget.getBoundingClientRect();
                          openAutoUseMenu(checked.includes(f.id) && checked.length > 1 ? checked : [f.id], r.left, r.bottom + 2);
                        }}
                      >
                        {`${autoUseLabel(f, preset)} ▾`}
                      </button>
                    </td>
                    <td>
                      <button type="button" className="btn btn--sm patch__remove" aria-label={`Retirer ${f.name}`} onClick={() => remove(f)}>
                        ✕
                      </button>
                    </td>
                  </tr>
                );
              })}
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
  return open ? <PatchBody /> : null;
}
