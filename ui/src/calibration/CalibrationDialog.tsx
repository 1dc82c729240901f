// "Calibration": aim each moving head once at its reference point, invert an axis, and capture the
// pan / tilt window it never leaves.
import { useEffect, useRef, useState } from "react";
import { aimModel, aimSolve, calibrationWindow } from "../aim/aim";
import { setHeadsUnderCapture } from "../aim/capture";
import { calibrationOf } from "../aim/compileAim";
import { DialogFrame } from "../common/DialogFrame";
import { pluralCount } from "../common/text";
import { useEscapeToClose } from "../common/useEscapeToClose";
import { planOf } from "../plan/geometry";
import { formatMetres } from "../plan/labels";
import { hangOf, headHeight } from "../plan/mounting";
import { homePointOf, pointsOf, zoneOf, zonesOf } from "../plan/points";
import { findProfile } from "../profiles/registry";
import { kDefaultPanDeg, kDefaultTiltDeg } from "../profiles/types";
import { expandFixtures, fixtureHasAttr, programmerValue } from "../show/fixtures";
import { clamp, isFiniteNumber, level16 } from "../show/safe";
import { showStore } from "../show/showStore";
import type { ExpandedFixture, FixtureCalibration, ShowDocument } from "../show/types";
import { useUiStore } from "../stores/uiStore";
import { AimPad } from "./AimPad";
import {
  appliedToast,
  captureLimit,
  currentStep,
  insideWindow,
  runWindowTest,
  scopeHeads,
  startCapture,
  windowSteps,
  type Capture,
  type Window4,
  type WindowScope,
} from "./capture";
import "./calibration.css";

type ZoneFilter = "all" | "none" | number;

// About 131: one nudge of a pan or tilt arrow.
export const kNudge = 65535 * 0.002;

const store = () => showStore.getState();
const toast = (text: string) => useUiStore.getState().showToast(text);

function range(value: unknown, fallback: number): number {
  return isFiniteNumber(value) && value > 0 ? value : fallback;
}

export function degreesText(value: number, rangeDeg: number): string {
  return `${Math.round((value / 65535 - 0.5) * rangeDeg)}°`;
}

export function isCalibrated(show: unknown, id: number): boolean {
  return calibrationOf(show, id)?.panC !== undefined;
}

// A window the engine applies: four valid values with a real span on some axis.
export function windowOf(show: unknown, id: number): Window4 | undefined {
  const w = calibrationWindow(calibrationOf(show, id));
  return w[0] < w[1] || w[2] < w[3] ? w : undefined;
}

const nameOf = (f: ExpandedFixture) => (typeof f.name === "string" && f.name !== "" ? f.name : `#${f.id}`);
const profileName = (f: ExpandedFixture) => {
  const p = findProfile(f.profile);
  return p ? p.short || p.model || p.id : String(f.profile);
};

function headLines(show: ShowDocument, f: ExpandedFixture): [string, string] {
  const c: FixtureCalibration | undefined = calibrationOf(show, f.id);
  const zone = zoneOf(show, f.id);
  let first = (zone ? `${zone.name} · ` : "") + (c?.panC !== undefined ? "centre visé" : "à viser · d'après le plan");
  if (c?.panInv === true) first += " · pan inversé";
  if (c?.tiltInv === true) first += " · tilt inversé";
  if (windowOf(show, f.id)) first += " · fenêtre";
  const plan = planOf(show);
  return [first, `${hangOf(plan, f) === "down" ? "suspendue" : "posée"} à ${formatMetres(headHeight(plan, f))}`];
}

export function CalibrationDialog() {
  const open = useUiStore((s) => s.calibOpen);
  const setOpen = useUiStore((s) => s.setCalibOpen);
  const show = showStore((s) => s.show);
  const selected = showStore((s) => s.selected);
  const values = showStore((s) => s.values);
  const [scope, setScope] = useState<WindowScope>("selection");
  const [filter, setFilter] = useState<ZoneFilter>("all");
  const [capture, setCapture] = useState<Capture | null>(null);
  const [testing, setTesting] = useState(false);
  const stopTest = useRef<(() => void) | null>(null);

  const zones = zonesOf(show);
  const heads = expandFixtures(show).filter((f) => fixtureHasAttr(f, "pan"));
  const zoneFilter = typeof filter === "number" && !zones.some((z) => z.id === filter) ? "all" : filter;
  const listedFor = (f: ZoneFilter) =>
    f === "all" ? heads : f === "none" ? heads.filter((h) => !zoneOf(show, h.id)) : heads.filter((h) => zoneOf(show, h.id)?.id === f);
  const listed = listedFor(zoneFilter);
  const sel = new Set(selected);
  const chosen = listed.filter((h) => sel.has(h.id));
  const chosenIds = chosen.map((h) => h.id);
  const ref = chosen[0];
  const refProfile = ref ? findProfile(ref.profile) : undefined;
  const panDeg = range(refProfile?.panDeg, kDefaultPanDeg);
  const tiltDeg = range(refProfile?.tiltDeg, kDefaultTiltDeg);
  const refPan = ref ? programmerValue(values, ref, "pan") : 32768;
  const refTilt = ref ? programmerValue(values, ref, "tilt") : 32768;
  const refZone = ref ? zoneOf(show, ref.id) : undefined;
  const chosenZone = typeof zoneFilter === "number" ? zones.find((z) => z.id === zoneFilter) : undefined;
  const refPointZone = refZone ?? chosenZone;
  const K = refPointZone ? `le centre de ${refPointZone.name}` : "le centre";
  const plan = planOf(show);
  const firstPoint = pointsOf(show)[0]!;
  const pointName = (p: { id: number; name?: unknown }) => (typeof p.name === "string" && p.name.trim() !== "" ? p.name : `Point ${p.id}`);

  const endCapture = () => {
    setCapture(null);
    setHeadsUnderCapture([]);
    void store().flush();
  };
  const haltTest = () => {
    stopTest.current?.();
    stopTest.current = null;
    setTesting(false);
  };

  const close = () => setOpen(false);
  useEscapeToClose(open, close);

  // However the dialog closes, a capture ends (the saved windows apply again) and a test stops
  // where it is; so does a capture whose heads are no longer the chosen ones.
  const chosenKey = chosenIds.join(",");
  const captureKey = capture?.heads.join(",");
  useEffect(() => {
    if (!open) {
      stopTest.current?.();
      stopTest.current = null;
      setTesting(false);
    }
    if (captureKey !== undefined && (!open || captureKey !== chosenKey)) {
      setCapture(null);
      setHeadsUnderCapture([]);
      void showStore.getState().flush();
    }
  }, [open, captureKey, chosenKey]);
  useEffect(
    () => () => {
      stopTest.current?.();
      setHeadsUnderCapture([]);
    },
    [],
  );

  if (!open) return null;

  const setPanTilt = (pan: number, tilt: number) => {
    const p = level16(clamp(pan, 0, 65535));
    const t = level16(clamp(tilt, 0, 65535));
    const entries: Record<string, Record<string, number>> = {};
    for (const h of chosen) entries[String(h.id)] = { pan: p, tilt: t };
    if (chosen.length > 0) store().setValues(entries);
  };
  const nudge = (axis: "pan" | "tilt", sign: number) =>
    axis === "pan" ? setPanTilt(refPan + sign * kNudge, refTilt) : setPanTilt(refPan, refTilt + sign * kNudge);

  const nudges = (
    <div className="calib__nudges">
      <button type="button" className="btn btn--sm" aria-label="Pan à gauche" onClick={() => nudge("pan", -1)}>
        ◀
      </button>
      <button type="button" className="btn btn--sm" aria-label="Pan à droite" onClick={() => nudge("pan", 1)}>
        ▶
      </button>
      <button type="button" className="btn btn--sm" aria-label="Tilt vers le haut" onClick={() => nudge("tilt", 1)}>
        ▲
      </button>
      <button type="button" className="btn btn--sm" aria-label="Tilt vers le bas" onClick={() => nudge("tilt", -1)}>
        ▼
      </button>
      <span className="calib__deg">
        pan {degreesText(refPan, panDeg)} · tilt {degreesText(refTilt, tiltDeg)}
      </span>
    </div>
  );

  const chooseZone = (f: ZoneFilter) => {
    setFilter(f);
    const next = listedFor(f);
    const target = next.find((h) => !isCalibrated(show, h.id)) ?? next[0];
    store().select(target ? [target.id] : []);
  };

  const lightUp = () => {
    const entries: Record<string, Record<string, number>> = {};
    for (const h of chosen) {
      const model = aimModel(h, calibrationOf(show, h.id), plan);
      if (!model) continue;
      const home = homePointOf(show, h.id);
      const { pan, tilt } = aimSolve(model, Number(home.x) * plan.w, Number(home.y) * plan.d);
      entries[String(h.id)] = { pan, tilt, dimmer: 65535 };
    }
    if (Object.keys(entries).length > 0) store().setValues(entries);
  };

  const validate = () => {
    const count = store().calibrateCenter(chosenIds);
    if (count === 0) return;
    toast(`${chosen.map(nameOf).join(", ")} : visée de ${K} enregistrée.`);
    const after = store().show;
    const next = listed.find((h) => !sel.has(h.id) && !isCalibrated(after, h.id));
    if (next) store().select([next.id]);
  };

  const verify = () => {
    const calibrated = listed.filter((h) => isCalibrated(show, h.id)).map((h) => h.id);
    if (calibrated.length === 0) {
      toast("Aucune lyre n'est encore calibrée.");
      return;
    }
    store().select(calibrated);
    store().aimAtHome(calibrated);
    toast(
      zones.length > 0
        ? "Les lyres calibrées visent le centre de leur zone (sinon le point central) : déplace les repères dans la vue du ciel pour vérifier qu'elles les suivent."
        : "Les lyres calibrées visent le centre : déplace la cible dans la vue du ciel pour vérifier qu'elles la suivent.",
    );
  };

  const refCalib = ref ? calibrationOf(show, ref.id) : undefined;
  const refWindow = ref ? windowOf(show, ref.id) : undefined;
  const inScope = () => scopeHeads(scope, chosen, listed);

  const startWindowCapture = () => {
    haltTest();
    setCapture(startCapture(chosenIds));
    setHeadsUnderCapture(chosenIds);
    void store().flush();
    const refC = refCalib;
    const anyCalibrated = chosen.some((h) => isCalibrated(show, h.id));
    const entries: Record<string, Record<string, number>> = {};
    for (const h of chosen) {
      const c = calibrationOf(show, h.id);
      const entry: Record<string, number> = { dimmer: 65535 };
      if (anyCalibrated) {
        const source = c?.panC !== undefined ? c : refC;
        entry.pan = isFiniteNumber(source?.panC) ? source.panC : refPan;
        entry.tilt = isFiniteNumber(source?.tiltC) ? source.tiltC : refTilt;
      }
      entries[String(h.id)] = entry;
    }
    store().setValues(entries);
  };

  const capturedStep = (key: (typeof windowSteps)[number]["key"]) => {
    if (!capture) return;
    const outcome = captureLimit(capture, key, refPan, refTilt);
    if (outcome.kind === "more") setCapture(outcome.capture);
    else if (outcome.kind === "tooClose") {
      setCapture(outcome.capture);
      toast(outcome.toast);
    } else {
      const targets = inScope();
      store().setCalib(
        targets.map((h) => h.id),
        { window: outcome.window },
      );
      const outside = targets.filter((h) => {
        const c = calibrationOf(show, h.id);
        return isFiniteNumber(c?.panC) && isFiniteNumber(c?.tiltC) && !insideWindow(outcome.window, c.panC, c.tiltC);
      });
      endCapture();
      toast(appliedToast(targets.length, outside.map(nameOf)));
    }
  };

  const startTest = () => {
    if (testing) {
      haltTest();
      return;
    }
    const tested = chosen.flatMap((h) => {
      const w = windowOf(show, h.id);
      return w ? [{ id: h.id, window: w, calibrated: isCalibrated(show, h.id) }] : [];
    });
    if (tested.length === 0) {
      toast("Aucune fenêtre à tester sur la sélection.");
      return;
    }
    setTesting(true);
    stopTest.current = runWindowTest(
      tested,
      { setTimeout: (run, ms) => window.setTimeout(run, ms), clearTimeout: (h) => window.clearTimeout(h as number) },
      {
        setValues: (v) => store().setValues(v),
        aimAtHome: (ids) => store().aimAtHome(ids),
        ended: () => {
          stopTest.current = null;
          setTesting(false);
        },
      },
    );
  };

  const noLimit = () => {
    const targets = inScope();
    store().setCalib(
      targets.map((h) => h.id),
      { window: undefined },
    );
    toast(`Plus de limite pour ${pluralCount(targets.length, "lyre")}.`);
  };

  const groups: { label: string; ids: number[] }[] = [];
  const addGroup = (label: string, of: ExpandedFixture[]) => {
    if (of.length > 0) groups.push({ label, ids: of.map((h) => h.id) });
  };
  addGroup("Toutes", listed);
  if (zoneFilter === "all") for (const z of zones) addGroup(`Zone ${z.name}`, listed.filter((h) => zoneOf(show, h.id)?.id === z.id));
  const models = new Map<string, ExpandedFixture[]>();
  for (const h of listed) models.set(profileName(h), [...(models.get(profileName(h)) ?? []), h]);
  for (const [model, of] of models) addGroup(`Tous les ${model}`, of);
  addGroup("Gauche", listed.filter((h) => Number(h.x) < 0.5));
  addGroup("Droite", listed.filter((h) => !(Number(h.x) < 0.5)));
  addGroup("À viser", listed.filter((h) => !isCalibrated(show, h.id)));

  const several = chosen.length > 1;
  const step = capture ? currentStep(capture) : undefined;
  const otherPoints = pointsOf(show).filter((p) => p.id !== 1);

  return (
    <DialogFrame
      title="Calibration"
      wide
      close={close}
      sub={
        <>
          Salle de {formatMetres(plan.w)} × {formatMetres(plan.d)} : la hauteur de chaque lyre vient du plan de la salle.{" "}
          <button type="button" className="btn btn--sm" onClick={() => useUiStore.getState().open("plan")}>
            Plan de la salle…
          </button>
        </>
      }
    >
      <div className="dialog__body calib">
        <div className="calib__left">
          {zones.length > 0 ? (
            <>
              <div className="calib__label">ZONE À CALIBRER</div>
              <select
                className="input"
                aria-label="ZONE À CALIBRER"
                value={String(zoneFilter)}
                onChange={(e) => chooseZone(e.target.value === "all" || e.target.value === "none" ? e.target.value : Number(e.target.value))}
              >
                <option value="all">Toutes les lyres</option>
                {zones.map((z) => (
                  <option key={z.id} value={String(z.id)}>
                    {z.name} : ses lyres visent son centre
                  </option>
                ))}
                <option value="none">Sans zone : le point central</option>
              </select>
            </>
          ) : null}
          <div className="calib__label">LYRES</div>
          <div className="calib__heads" role="list">
            {listed.length === 0 ? (
              <p className="muted">{heads.length > 0 ? "Aucune lyre dans cette zone." : "Aucune lyre dans le show."}</p>
            ) : null}
            {listed.map((h) => {
              const [line1, line2] = headLines(show, h);
              return (
                <button
                  key={h.id}
                  type="button"
                  role="listitem"
                  className={sel.has(h.id) ? "calib__head calib__head--on" : "calib__head"}
                  onClick={(e) => store().select([h.id], e.shiftKey || e.metaKey || e.ctrlKey ? "toggle" : "set")}
                >
                  <span className={isCalibrated(show, h.id) ? "calib__dot calib__dot--ok" : "calib__dot"} />
                  <span className="calib__headtext">
                    <span className="calib__name">{nameOf(h)}</span>
                    <span className="calib__line muted">{line1}</span>
                    <span className="calib__line muted">{line2}</span>
                  </span>
                </button>
              );
            })}
          </div>
          {groups.length > 0 ? (
            <>
              <div className="calib__label">SÉLECTION RAPIDE</div>
              <div className="chips">
                {groups.map((g) => (
                  <button key={g.label} type="button" className="chip" onClick={() => store().select(g.ids)}>
                    {g.label}
                  </button>
                ))}
              </div>
            </>
          ) : null}
        </div>

        <div className="calib__main">
          <section className="calib__card" aria-label="Point central">
            <div className="calib__title">
              1 · {refPointZone ? `CENTRE DE LA ZONE ${refPointZone.name.toUpperCase()}` : `POINT CENTRAL (${pointName(firstPoint).toUpperCase()})`}
            </div>
            <p className="note">
              {refPointZone
                ? `Les lyres de la zone ${refPointZone.name} se calibrent sur son centre (le repère coloré « ${refPointZone.name} » de la vue du ciel). Vise chaque lyre une fois dessus : ensuite elles le suivent quand tu le déplaces, leur position de repos est sur lui et les effets tournent autour.`
                : "Le point central est la cible dorée de la vue du ciel (au centre de la piste au départ). Vise chaque lyre une fois dessus : ensuite elles le suivent quand tu le déplaces, leur position de repos est sur lui et les effets tournent autour." +
                  (zones.length > 0 ? " Les lyres d'une zone se calibrent, elles, sur le centre de leur zone." : "")}
            </p>
            <p className="note">
              Sans calibration, une lyre vise déjà d'après le plan de la salle (sa place, sa hauteur, sa fixation, sa face) : tu peux tout
              préparer sans les lumières. Sur place, « Allumer pour viser » part de cette visée : il reste à corriger l'écart avec les
              flèches, puis à valider.
            </p>
            {!ref ? (
              <p className="muted">Sélectionne une lyre dans la liste (ou dans la vue du ciel).</p>
            ) : (
              <div className="calib__work">
                <AimPad label="Viser (pan / tilt)" pan={refPan} tilt={refTilt} window={refWindow} onMove={setPanTilt} />
                <ol className="calib__steps">
                  <li>
                    <button type="button" className="btn btn--gold" onClick={lightUp}>
                      Allumer pour viser
                    </button>
                    <span className="muted">
                      {" "}
                      {pluralCount(chosen.length, "lyre")} : {chosen.map(nameOf).join(", ")}
                    </span>
                  </li>
                  <li>
                    {refPointZone
                      ? `Vise le centre de ${refPointZone.name} avec le pavé, puis affine :`
                      : "Vise le centre de la piste avec le pavé, puis affine :"}
                    {nudges}
                  </li>
                  <li>
                    <button type="button" className="btn btn--gold" onClick={validate}>
                      {several ? `Valider : elles visent ${K}` : `Valider : elle vise ${K}`}
                    </button>
                    <span className="muted"> puis la lyre suivante est sélectionnée.</span>
                  </li>
                  <li>
                    <button type="button" className="btn" onClick={verify}>
                      {zones.length > 0 ? "Vérifier : toutes sur leur centre" : "Vérifier : toutes sur le centre"}
                    </button>
                    <span className="muted"> elles doivent suivre la cible quand tu la déplaces.</span>
                  </li>
                </ol>
                <div className="calib__inv">
                  <span>Si une lyre part du mauvais côté :</span>
                  {(["panInv", "tiltInv"] as const).map((key) => {
                    const on = refCalib?.[key] === true;
                    return (
                      <label key={key} className="calib__switch">
                        <button
                          type="button"
                          role="switch"
                          aria-checked={on}
                          aria-label={key === "panInv" ? "Pan inversé" : "Tilt inversé"}
                          className={on ? "switch switch--on" : "switch"}
                          onClick={() => store().setCalib(chosenIds, { [key]: on ? undefined : true })}
                        />
                        {key === "panInv" ? "Pan inversé" : "Tilt inversé"}
                      </label>
                    );
                  })}
                  <button
                    type="button"
                    className="btn btn--danger btn--sm"
                    disabled={!chosen.some((h) => isCalibrated(show, h.id))}
                    onClick={() => store().clearCalib(chosenIds)}
                  >
                    Effacer la visée
                  </button>
                </div>
              </div>
            )}
          </section>

          <div className="calib__points">
            <span>Autres points pour les scènes spéciales :</span>
            {otherPoints.map((p) => (
              <span key={p.id} className="calib__point">
                <input
                  className="input"
                  aria-label={`Nom du point ${p.id}`}
                  value={typeof p.name === "string" ? p.name : ""}
                  placeholder={`Point ${p.id}`}
                  onChange={(e) => store().renamePoint(p.id, e.target.value)}
                />
                <button type="button" className="btn btn--sm" aria-label={`Supprimer ${pointName(p)}`} onClick={() => store().deletePoint(p.id)}>
                  ✕
                </button>
              </span>
            ))}
            <button type="button" className="btn btn--sm" onClick={() => store().addPoint(`Point ${pointsOf(show).length + 1}`)}>
              + Point
            </button>
          </div>

          <section className="calib__card" aria-label="Fenêtre XY">
            <div className="calib__title">2 · FENÊTRE XY</div>
            <p className="note">
              Elle se règle avec la lyre, en 4 étapes : pousse-la jusqu'à chaque limite et valide. Ensuite, mouvements, effets et scènes ne
              sortent plus de ce rectangle.
            </p>
            <div className="calib__scope">
              <span>Appliquer à</span>
              <div className="seg">
                {(
                  [
                    ["selection", `la sélection (${chosen.length})`],
                    ["model", "tous ceux du même modèle"],
                    ["all", "toutes les lyres"],
                  ] as const
                ).map(([key, text]) => (
                  <button
                    key={key}
                    type="button"
                    className={scope === key ? "seg__opt seg__opt--on" : "seg__opt"}
                    aria-pressed={scope === key}
                    onClick={() => setScope(key)}
                  >
                    {text}
                  </button>
                ))}
              </div>
            </div>
            {!ref ? (
              <p className="muted">Sélectionne une lyre (ou un groupe avec la sélection rapide).</p>
            ) : (
              <div className="calib__work">
                <AimPad
                  label="Régler la fenêtre (pan / tilt)"
                  pan={refPan}
                  tilt={refTilt}
                  window={capture ? undefined : refWindow}
                  ghost={capture ? refWindow : undefined}
                  limits={capture?.limits}
                  onMove={setPanTilt}
                />
                {capture ? (
                  <div className="calib__capture">
                    <ol className="calib__wsteps">
                      {windowSteps.map((s, i) => {
                        const v = capture.limits[s.key];
                        const current = step?.key === s.key;
                        return (
                          <li key={s.key} className={current ? "calib__wstep calib__wstep--on" : "calib__wstep"}>
                            <span className="calib__wname">
                              {i + 1}. {s.name}
                            </span>
                            {v !== undefined ? (
                              <>
                                <span>
                                  ✓ {s.axis} {degreesText(v, s.axis === "pan" ? panDeg : tiltDeg)}
                                </span>
                                <button type="button" className="btn btn--sm" onClick={() => capturedStep(s.key)}>
                                  Refaire ici
                                </button>
                              </>
                            ) : current ? (
                              <>
                                <span className="muted">{s.hint}</span>
                                <button type="button" className="btn btn--gold btn--sm" onClick={() => capturedStep(s.key)}>
                                  {s.button}
                                </button>
                              </>
                            ) : (
                              <span className="muted">à faire</span>
                            )}
                          </li>
                        );
                      })}
                    </ol>
                    {nudges}
                    <button type="button" className="btn" onClick={endCapture}>
                      Annuler
                    </button>
                  </div>
                ) : (
                  <div className="calib__capture">
                    <button type="button" className="btn btn--gold" onClick={startWindowCapture}>
                      Régler avec la lyre
                    </button>
                    <p className="muted">
                      {refWindow
                        ? `Actuelle : pan de ${degreesText(refWindow[0], panDeg)} à ${degreesText(refWindow[1], panDeg)} · tilt de ${degreesText(refWindow[2], tiltDeg)} à ${degreesText(refWindow[3], tiltDeg)}`
                        : "Pas de limite pour l'instant."}
                    </p>
                    <button
                      type="button"
                      className="btn"
                      disabled={!testing && !chosen.some((h) => windowOf(show, h.id))}
                      onClick={startTest}
                    >
                      {testing ? "Arrêter le test" : "Tester : la lyre fait le tour"}
                    </button>
                    <button type="button" className="btn btn--danger" disabled={!refWindow} onClick={noLimit}>
                      Pas de limite
                    </button>
                  </div>
                )}
              </div>
            )}
          </section>
        </div>
      </div>
      <div className="dialog__foot">
        <span className="muted">Enregistré automatiquement avec le show</span>
        <span className="grow" />
        <button type="button" className="btn" onClick={close}>
          Fermer
        </button>
      </div>
    </DialogFrame>
  );
}
