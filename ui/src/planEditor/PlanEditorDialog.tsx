// "Plan de la salle": the venue drawn from above, its items, fixtures, points and zones, saved plans and the wizard.
import { inTextField } from "../common/fields";
import { useEffect, useRef, useState, useId } from "react";
import { findItem, planOf, type Point } from "../plan/geometry";
import { formatMetres } from "../plan/labels";
import { zoneColour, zonesOf } from "../plan/points";
import { fixturesOf } from "../show/fixtures";
import { showStore } from "../show/showStore";
import { useUiStore } from "../stores/uiStore";
import { FixtureMountInspector } from "./FixtureMountInspector";
import { ItemInspector } from "./ItemInspector";
import { RoomInspector, ZoneInspector } from "./ZoneInspectors";
import { ItemIcon } from "./ItemIcon";
import { kindEntries, kPlanDragType, libraryHint, trussEntries, type LibraryEntry } from "./library";
import { PlanCanvas } from "./PlanCanvas";
import { PlanWizardDialog } from "./PlanWizardDialog";
import { initialEditorState, keyDown, pressDown, pressMove, pressUp, type Change, type EditorState, type Selection, type Step } from "./pointer";
import { SavedPlansPanel } from "./SavedPlansPanel";
import "./planEditor.css";

const store = () => showStore.getState();

export function applyChanges(changes: readonly Change[]): void {
  const s = store();
  for (const c of changes) {
    switch (c.op) {
      case "updateItem":
        s.updateItem(c.id, c.patch, c.carried);
        break;
      case "removeItem":
        s.removeItem(c.id);
        break;
      case "placeFixture":
        s.placeFixture(c.id, c.point, c.free);
        break;
      case "movePoint":
        s.movePoint(c.id, c.x, c.y, c.commit);
        break;
      case "moveZone":
        s.moveZone(c.id, c.x, c.y, c.commit);
        break;
      case "updateZone":
        s.updateZone(c.id, c.patch);
        break;
      case "setZoneOf":
        s.setZoneOf(c.ids, c.zoneId);
        break;
    }
  }
}

function LibraryButton({ entry, onAdd }: { entry: LibraryEntry; onAdd: () => void }) {
  return (
    <button
      type="button"
      className="pe-lib"
      aria-label={entry.name}
      draggable
      onClick={onAdd}
      onDragStart={(e) => {
        e.dataTransfer.setData(kPlanDragType, JSON.stringify(entry.shape ? { kind: entry.kind, shape: entry.shape } : { kind: entry.kind }));
        e.dataTransfer.effectAllowed = "copy";
      }}
    >
      <ItemIcon kind={entry.kind} shape={entry.shape} />
      <span className="pe-lib__text">
        <span className="pe-lib__name">{entry.label}</span>
        <span className="pe-lib__hint">{libraryHint(entry.kind, entry.shape)}</span>
      </span>
    </button>
  );
}

export function PlanEditorDialog() {
  const open = useUiStore((s) => s.planOpen);
  const show = showStore((s) => s.show);
  // Kept while the dialog is closed: it reopens as it was left.
  const [state, setState] = useState<EditorState>(initialEditorState);
  const latest = useRef(state);
  latest.current = state;
  const titleId = useId();
  const close = () => useUiStore.getState().setPlanOpen(false);

  const run = (step: Step | null) => {
    if (!step) return;
    latest.current = step.state;
    setState(step.state);
    applyChanges(step.changes);
    if (step.close) close();
  };
  const select = (selection: Selection) => run({ state: { ...latest.current, selection }, changes: [] });

  useEffect(() => {
    if (!open) return undefined;
    const onKey = (e: KeyboardEvent) => {
      if (useUiStore.getState().confirm !== null || inTextField(e.target)) return;
      const step = keyDown(latest.current, store().show, e.key, { alt: e.altKey, shift: e.shiftKey, ctrl: e.ctrlKey || e.metaKey });
      if (!step) return;
      e.preventDefault();
      run(step);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  if (!open) return null;

  const plan = planOf(show);
  const sel = state.selection;
  const item = sel?.kind === "item" ? findItem(plan, sel.id) : undefined;
  const fixture = sel?.kind === "fixture" ? fixturesOf(show).find((f) => f.id === sel.id) : undefined;
  const zones = zonesOf(show);
  const zoneIndex = sel?.kind === "zone" ? zones.findIndex((z) => z.id === sel.id) : -1;
  const zone = zoneIndex >= 0 ? zones[zoneIndex] : undefined;

  const add = (kind: LibraryEntry["kind"], shape?: LibraryEntry["shape"], at?: Point) => select({ kind: "item", id: store().addItem(kind, shape, at) });

  const emptyPlan = () =>
    useUiStore.getState().ask({
      text: "Repartir d'un plan vide (la salle et une piste de danse) ? Les appareils restent où ils sont.",
      ok: "Plan vide",
      action: () => {
        const room = planOf(store().show);
        store().applyPlan({
          w: room.w,
          d: room.d,
          items: [{ id: 1, kind: "floor", name: "Piste de danse", x: room.w / 2, y: room.d / 2, w: 8, d: 6, h: 0, rot: 0 }],
        });
        select(null);
      },
    });

  return (
    <div className="overlay">
      <div className="dialog dialog--plan" role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <div className="dialog__head">
          <div className="dialog__title" id={titleId}>
            Plan de la salle
          </div>
          <div className="dialog__sub muted">{`Salle de ${formatMetres(plan.w)} × ${formatMetres(plan.d)} · les lyres prennent la hauteur de ce qui les porte`}</div>
          <span className="grow" />
          <button type="button" className="btn btn--sm" onClick={() => run({ state: { ...latest.current, wizard: true }, changes: [] })}>
            Assistant…
          </button>
          <button type="button" className="btn btn--sm dialog__close" aria-label="Fermer" onClick={close}>
            ✕
          </button>
        </div>
        <div className="pe-body">
          <section className="pe-left" aria-label="Éléments à poser">
            <div className="pe-head">AJOUTER</div>
            {kindEntries.map((entry) => (
              <LibraryButton key={entry.kind} entry={entry} onAdd={() => add(entry.kind)} />
            ))}
            <div className="pe-head">STRUCTURE</div>
            {trussEntries.map((entry) => (
              <LibraryButton key={entry.shape} entry={entry} onAdd={() => add("truss", entry.shape)} />
            ))}
            <SavedPlansPanel />
            <button type="button" className="btn btn--xs pe-empty" onClick={emptyPlan}>
              Nouveau plan vide
            </button>
          </section>
          <div className="pe-centre">
            <PlanCanvas
              show={show}
              state={state}
              onPress={(target, p, button, mods) => run(pressDown(latest.current, store().show, target, p, button, mods))}
              onMove={(p, mods) => {
                if (latest.current.drag) run(pressMove(latest.current, store().show, p, mods));
              }}
              onRelease={() => {
                if (latest.current.drag) run(pressUp(latest.current, store().show));
              }}
              onDropItem={(what, p) => add(what.kind, what.shape, p)}
            />
            {zone ? (
              <div className="pe-hint">
                <span className="pe-swatch" style={{ background: zoneColour(zone, zoneIndex) }} />
                {` Zone ${zone.name} : clique des appareils ou trace un rectangle pour les choisir · Échap pour finir`}
              </div>
            ) : null}
            {state.wizard ? <PlanWizardDialog close={() => run({ state: { ...latest.current, wizard: false }, changes: [] })} /> : null}
          </div>
          <section className="pe-right" aria-label="Réglages">
            {item ? (
              <ItemInspector item={item} onSelect={select} />
            ) : fixture ? (
              <FixtureMountInspector fixture={fixture} />
            ) : zone ? (
              <ZoneInspector zone={zone} onSelect={select} />
            ) : (
              <RoomInspector onSelect={select} />
            )}
          </section>
        </div>
        <div className="dialog__foot pe-foot">
          <span className="dim">Enregistré automatiquement avec le show · Suppr enlève l'élément choisi, les flèches le déplacent</span>
          <span className="grow" />
          <button type="button" className="btn btn--gold" onClick={close}>
            Fermer
          </button>
        </div>
      </div>
    </div>
  );
}
