// "Programmation automatique": the settings of the automatic page, then the backup and the generation.
import { useState, type ReactNode } from "react";
import { DialogFrame } from "../common/DialogFrame";
import { tubesActive } from "../common/tubesActive";
import { useEscapeToClose } from "../common/useEscapeToClose";
import { coreBridge } from "../core/coreBridge";
import { zoneColour, zonesOf } from "../plan/points";
import { errorText } from "../show/core";
import { fixturesOf } from "../show/fixtures";
import { showStore } from "../show/showStore";
import type { ShowDocument } from "../show/types";
import { useUiStore } from "../stores/uiStore";
import {
  backupFailedQuestion,
  freshLabel,
  generateLabel,
  generateQuestion,
  materialList,
  pageLayout,
  rigSummary,
  resultToast,
  zoneNote,
} from "./dialogText";
import type { AutoSettings } from "./generate";
import { autoSettingsOf, handMadeExecutors, pageZone } from "./place";
import { colourThemes, themePalette } from "./themes";
import { autoEnergies, autoEvents } from "./values";
import "./auto.css";

function run(show: ShowDocument, settings: AutoSettings, fresh: boolean, close: () => void): void {
  const ui = useUiStore.getState();
  const generate = () => {
    if (fresh) useUiStore.getState().resetExecutors();
    const result = showStore.getState().autoProgram(settings, fresh, tubesActive(useUiStore.getState()));
    if (!result) return;
    close();
    useUiStore.getState().showToast(resultToast(result));
  };
  const emptiesHandMade = fresh && handMadeExecutors(show).length > 0;
  const backup = async () => {
    await showStore.getState().flush().catch(() => false);
    await coreBridge.backupShow("avant-generation");
  };
  backup().then(generate, (error: unknown) => {
    // Emptying hand-made executors without a backup is the operator's call; any other run goes on.
    if (!emptiesHandMade) return generate();
    ui.ask({ ...backupFailedQuestion(errorText(error)), action: generate });
  });
}

function Radio({ on, pick, children }: { on: boolean; pick: () => void; children: ReactNode }) {
  return (
    <button type="button" role="radio" aria-checked={on} className={on ? "seg__opt seg__opt--on" : "seg__opt"} onClick={pick}>
      {children}
    </button>
  );
}

function RadioRow<T extends string | number>(props: { label: string; options: readonly { id: T; label: string }[]; value: T; pick: (id: T) => void }) {
  return (
    <div className="autodlg__row">
      <div className="seg" role="radiogroup" aria-label={props.label}>
        {props.options.map((o) => (
          <Radio key={o.id} on={props.value === o.id} pick={() => props.pick(o.id)}>
            {o.label}
          </Radio>
        ))}
      </div>
    </div>
  );
}

export function AutoProgramDialog() {
  const open = useUiStore((s) => s.autoOpen);
  if (!open) return null;
  return <AutoProgramBody />;
}

function AutoProgramBody() {
  const show = showStore((s) => s.show);
  const [edited, setEdited] = useState<AutoSettings | null>(null);
  const [freshChoice, setFreshChoice] = useState<boolean | null>(null);
  // The zone "Une zone" comes back to after "Toutes les zones".
  const [pickedZone, setPickedZone] = useState<number | null>(null);
  const close = () => useUiStore.getState().setAutoOpen(false);
  useEscapeToClose(true, close);

  const settings = edited ?? autoSettingsOf(show);
  const choose = (patch: Partial<AutoSettings>) => setEdited({ ...settings, ...patch });
  const zones = zonesOf(show);
  const zone = pageZone(show, settings.zone);
  const handMade = handMadeExecutors(show).length;
  const fresh = zone ? false : (freshChoice ?? handMade === 0);
  const empty = fixturesOf(show).length === 0;
  const label = generateLabel(show, zone, fresh);

  const start = () => {
    const target: AutoSettings = { ...settings };
    if (zone) target.zone = zone.id;
    else delete target.zone;
    const question = generateQuestion(show, zone, fresh);
    const go = () => run(showStore.getState().show, target, fresh, close);
    if (question) useUiStore.getState().ask({ ...question, action: go });
    else go();
  };

  return (
    <DialogFrame title="Programmation automatique" sub="Une page de jeu prête, d'après ton matériel" close={close} wide>
      <div className="dialog__body autodlg">
        {empty ? (
          <div className="autodlg__empty note">
            Ajoute d'abord tes appareils (Appareils › Ajouter des appareils) : la programmation se fait d'après eux.
          </div>
        ) : null}
        <div className="label autodlg__section">THÈME DE COULEURS</div>
        <div className="autodlg__themes">
          {colourThemes.map((theme) => (
            <button
              key={theme.id}
              type="button"
              className={theme.id === settings.theme ? "autodlg__theme autodlg__theme--on" : "autodlg__theme"}
              aria-pressed={theme.id === settings.theme}
              onClick={() => choose({ theme: theme.id })}
            >
              <span className="autodlg__dots">
                {theme.colours.slice(0, 6).map((c) => (
                  <span key={c.name} className="autodlg__dot" title={c.name} style={{ background: c.hex }} />
                ))}
              </span>
              <span>{theme.label}</span>
            </button>
          ))}
        </div>
        <div className="autodlg__palette" title="Palette des exécuteurs Couleurs et Couleurs · Impairs">
          {themePalette(settings.theme).map((c) => (
            <span key={c.name} className="autodlg__chip">
              <span className="autodlg__dot" style={{ background: c.hex }} />
              {c.name}
            </span>
          ))}
        </div>

        <div className="label autodlg__section">
          ÉVÉNEMENT · ÉNERGIE <span className="autodlg__optional">(facultatif)</span>
        </div>
        <RadioRow label="Événement" options={autoEvents} value={settings.event} pick={(event) => choose({ event })} />
        <RadioRow label="Énergie" options={autoEnergies} value={settings.energy} pick={(energy) => choose({ energy })} />

        {zones.length > 0 ? (
          <>
            <div className="label autodlg__section">ZONES</div>
            <div className="autodlg__row">
              <div className="seg" role="radiogroup" aria-label="Zones">
                <Radio
                  on={!zone}
                  pick={() => {
                    if (zone) setPickedZone(zone.id);
                    choose({ zone: undefined });
                  }}
                >
                  Toutes les zones
                </Radio>
                <Radio on={zone !== null} pick={() => choose({ zone: (zone ?? pageZone(show, pickedZone) ?? zones[0]!).id })}>
                  Une zone
                </Radio>
              </div>
              {zone ? (
                <select className="input autodlg__zone" aria-label="Zone à générer" title="Zone à générer" value={zone.id} onChange={(event) => choose({ zone: Number(event.target.value) })}>
                  {zones.map((z, i) => (
                    <option key={z.id} value={z.id} style={{ color: zoneColour(z, i) }}>
                      {z.name}
                    </option>
                  ))}
                </select>
              ) : null}
            </div>
            <div className="note autodlg__note">{zoneNote(show, zone)}</div>
          </>
        ) : null}

        <div className="label autodlg__section">APPAREILS</div>
        <div className="autodlg__row">
          <span className="grow">{rigSummary(show)}</span>
          <button
            type="button"
            className="btn btn--sm"
            title="Colonne « Page auto » du Patch DMX (ou clic droit sur un appareil dans la vue du ciel)"
            onClick={() => useUiStore.getState().open("patch")}
          >
            Modifier…
          </button>
        </div>

        <div className="label autodlg__section">LA PAGE CRÉÉE</div>
        <div className="autodlg__layout">
          {pageLayout(zone, zones.length > 0).map((entry) => (
            <div key={entry.name} className="autodlg__entry">
              <b>{entry.name}</b>
              <span className="muted">{entry.hint}</span>
            </div>
          ))}
        </div>
        <div className="note autodlg__note">
          {`Bicolore : lance une couleur dans Couleurs, puis une autre dans Couleurs · Impairs (1er, 3e, 5e… de chaque famille). « Impairs » reste par-dessus même si tu changes la couleur générale ; ■ pour revenir à une seule couleur. Matériel pris en compte : ${materialList(show, zone)}.`}
        </div>

        {!zone ? (
          <div className="autodlg__row autodlg__fresh">
            <button type="button" role="switch" aria-checked={fresh} aria-label="Repartir de zéro" className={fresh ? "switch switch--on" : "switch"} onClick={() => setFreshChoice(!fresh)} />
            <span>
              <b>Repartir de zéro</b> {freshLabel(show)}
            </span>
          </div>
        ) : null}
      </div>
      <div className="dialog__foot">
        <span className="grow" />
        <button type="button" className="btn" onClick={close}>
          Annuler
        </button>
        <button type="button" className="btn btn--gold" disabled={empty} onClick={start}>
          {label}
        </button>
      </div>
    </DialogFrame>
  );
}
