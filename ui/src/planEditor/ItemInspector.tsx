// The inspector of a selected plan item: name, shape, sizes, height, rotation, copies.
import { defaultItemSize, itemDepth, itemHeight, itemWidth, planOf, shapeOf } from "../plan/geometry";
import { itemKindLabels, trussShapeLabels } from "../plan/labels";
import { fixturesOn } from "../plan/mounting";
import { pointsOf } from "../plan/points";
import { fixturesOf } from "../show/fixtures";
import { clamp01, num } from "../show/safe";
import { showStore } from "../show/showStore";
import type { PlanItem, TrussShape } from "../show/types";
import { useUiStore } from "../stores/uiStore";
import { ItemIcon } from "./ItemIcon";
import { MetreField } from "./MetreField";
import { wrapDegrees, type Selection } from "./pointer";

const store = () => showStore.getState();

const kShapes: readonly TrussShape[] = ["line", "grid", "circle", "t"];

function heightLabel(item: PlanItem): string {
  switch (item.kind) {
    case "stage":
      return "Hauteur du plateau";
    case "truss":
      return "Hauteur de la structure";
    case "totem":
      return "Hauteur du totem";
    default:
      return "Hauteur de la régie";
  }
}

function SizeFields({ item }: { item: PlanItem }) {
  const update = (patch: Partial<PlanItem>) => store().updateItem(item.id, patch);
  const w = itemWidth(item);
  const d = itemDepth(item);
  if (item.kind === "totem") return null;
  if (item.kind === "truss") {
    const shape = shapeOf(item);
    if (shape === "line") return <MetreField label="Longueur" value={w} min={0.5} onChange={(v) => update({ w: v })} />;
    if (shape === "circle") return <MetreField label="Diamètre" value={w} min={1} onChange={(v) => update({ w: v, d: v })} />;
    if (shape === "t")
      return (
        <>
          <MetreField label="Barre" value={w} min={1} onChange={(v) => update({ w: v })} />
          <MetreField label="Pied" value={d} min={0.5} onChange={(v) => update({ d: v })} />
        </>
      );
  }
  return (
    <>
      <MetreField label="Largeur" value={w} min={0.5} onChange={(v) => update({ w: v })} />
      <MetreField label="Profondeur" value={d} min={0.5} onChange={(v) => update({ d: v })} />
    </>
  );
}

export function ItemInspector({ item, onSelect }: { item: PlanItem; onSelect: (selection: Selection) => void }) {
  const show = showStore((s) => s.show);
  const plan = planOf(show);
  const update = (patch: Partial<PlanItem>) => store().updateItem(item.id, patch);
  const rot = num(item.rot, 0);
  const shape = shapeOf(item);
  const carried = fixturesOn(plan, fixturesOf(show), item.id);
  const heading = item.kind === "truss" ? `STRUCTURE · ${trussShapeLabels[shape].toUpperCase()}` : itemKindLabels[item.kind].toUpperCase();
  return (
    <div className="pe-insp">
      <div className="pe-head">{heading}</div>
      <label className="pe-field">
        <span className="label">Nom de l'élément</span>
        <input className="input" value={typeof item.name === "string" ? item.name : ""} onChange={(e) => update({ name: e.target.value })} />
      </label>
      {item.kind === "truss" ? (
        <div className="pe-shapes">
          {kShapes.map((s) => (
            <button
              key={s}
              type="button"
              className={`btn btn--sm${s === shape ? " btn--goldline" : ""}`}
              aria-pressed={s === shape}
              onClick={() => {
                const size = defaultItemSize("truss", s);
                update({ shape: s, w: size.w, d: size.d });
              }}
            >
              <ItemIcon kind="truss" shape={s} />
              {trussShapeLabels[s]}
            </button>
          ))}
        </div>
      ) : null}
      <SizeFields item={item} />
      {item.kind !== "floor" ? (
        <MetreField
          label={heightLabel(item)}
          value={itemHeight(item)}
          step={item.kind === "stage" || item.kind === "booth" ? 0.1 : 0.5}
          max={20}
          onChange={(v) => update({ h: v })}
        />
      ) : null}
      <div className="pe-field">
        <span className="label">Rotation</span>
        <div className="pe-row">
          <button type="button" className="btn btn--sm" aria-label="Tourner à gauche" onClick={() => update({ rot: wrapDegrees(rot - 15) })}>
            ⟲
          </button>
          <span className="pe-rot">{`${Math.round(rot)}°`}</span>
          <button type="button" className="btn btn--sm" aria-label="Tourner à droite" onClick={() => update({ rot: wrapDegrees(rot + 15) })}>
            ⟳
          </button>
          <button type="button" className="btn btn--sm" onClick={() => update({ rot: wrapDegrees(rot + 90) })}>
            ¼ de tour
          </button>
        </div>
      </div>
      <button type="button" className="btn btn--sm" onClick={() => update(defaultItemSize(item.kind, shape))}>
        Tailles par défaut
      </button>
      {item.kind === "floor" ? (
        <button
          type="button"
          className="btn btn--sm"
          onClick={() => {
            const centre = pointsOf(show)[0]!;
            store().movePoint(centre.id, clamp01(num(item.x, 0) / plan.w), clamp01(num(item.y, 0) / plan.d), true);
            useUiStore.getState().showToast("Le point central est au milieu de la piste.");
          }}
        >
          Point central au milieu de la piste
        </button>
      ) : (
        <p className="pe-help">
          {carried.length > 0
            ? `Dessus : ${carried.map((f) => f.name).join(", ")}.`
            : item.kind === "truss" || item.kind === "totem"
              ? "Aucun appareil dessus : glisse une lyre dessus pour l'accrocher."
              : "Aucun appareil dessus."}
        </p>
      )}
      <div className="pe-row">
        <button type="button" className="btn btn--sm" onClick={() => onSelect({ kind: "item", id: store().duplicateItem(item.id, false) })}>
          Dupliquer
        </button>
        <button
          type="button"
          className="btn btn--sm"
          title="Copie symétrique de l'autre côté de la salle"
          onClick={() => onSelect({ kind: "item", id: store().duplicateItem(item.id, true) })}
        >
          Miroir
        </button>
        <button
          type="button"
          className="btn btn--sm btn--danger"
          onClick={() => {
            store().removeItem(item.id);
            onSelect(null);
          }}
        >
          Supprimer
        </button>
      </div>
    </div>
  );
}
