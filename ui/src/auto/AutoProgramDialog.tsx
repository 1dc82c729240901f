// "Programmation automatique": the settings of the automatic page, then the backup and the generation.
import { useState } from "react";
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
        <div className="autodlg__row">
          <div className="seg" role="radiogroup" aria-label="Événement">
            {autoEvents.map((e) => (
              <button key={e.id} type="button" role="radio" aria-checked={settings.event === e.id} className={settings.event === e.id ? "seg__opt seg__opt--on" : "seg__opt"} onClick={() => choose({ event: e.id })}>
                {e.label}
              </button>
            ))}
          </div>
        </div>
        <div className="autodlg__row">
          <div className="seg" role="radiogroup" aria-label="Énergie">
            {autoEnergies.map((e) => (
              <button key={e.id} type="button" role="radio" aria-checked={settings.energy === e.id} className={settings.energy === e.id ? "seg__opt seg__opt--on" : "seg__opt"} onClick={() => choose({ energy: e.id })}>
                {e.label}
              </button>
            ))}
          </div>
        </div>

        {zones.length > 0 ? (
          <>
            <div className="label autodlg__section">ZONES</div>
            <div className="autodlg__row">
              <div className="seg" role="radiogroup" aria-label="Zones">
                <button
                  type="button"
                  role="radio"
                  aria-checked={!zone}
                  className={!zone ? "seg__opt seg__opt--on" : "seg__opt"}
                  onClick={() => {
                    if (zone) setPickedZone(zone.id);
                    choose({ zone: undefined });
                  }}
                >
                  Toutes les zones
                </button>
                <button
                  type="button"
                  role="radio"
                  aria-checked={zone !== null}
                  className={zone ? "seg__opt seg__opt--on" : "seg__opt"}
                  onClick={() => choose({ zone: (zone ?? pageZone(show, pickedZone) ?? zones[0]!).id })}
                >
                  Une zone
                </button>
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
