// The zones and the room in the inspector column: the zone list, a selected zone, the room size.
import { pluralCount } from "../common/text";
import { itemsOf, planOf } from "../plan/geometry";
import { formatMetres } from "../plan/labels";
import { zoneColour, zoneNameSuggestions, zoneOf, zonePalette, zonesOf } from "../plan/points";
import { fixturesOf } from "../show/fixtures";
import { ownerId } from "../show/ids";
import { list, num } from "../show/safe";
import { showStore } from "../show/showStore";
import type { Zone } from "../show/types";
import { useUiStore } from "../stores/uiStore";
import { MetreField } from "./MetreField";
import type { Selection } from "./pointer";

const store = () => showStore.getState();
type OnSelect = (selection: Selection) => void;

export function ZoneList({ onSelect }: { onSelect: OnSelect }) {
  const zones = zonesOf(showStore((s) => s.show));
  return (
    <div className="pe-zones">
      <div className="pe-head">ZONES</div>
      {zones.length === 0 ? <p className="pe-help">Piste, Bar, Scène… : les lyres d'une zone visent son centre (repos, calibration, page auto).</p> : null}
      {zones.map((z, i) => (
        <button key={z.id} type="button" className="pe-zone" onClick={() => onSelect({ kind: "zone", id: z.id })}>
          <span className="pe-swatch" style={{ background: zoneColour(z, i) }} />
          <span className="pe-zone__name">{z.name}</span>
          <span className="muted">{pluralCount(list(z.fixtures).length, "appareil")}</span>
        </button>
      ))}
      <button type="button" className="btn btn--sm btn--dashed" onClick={() => onSelect({ kind: "zone", id: store().addZone() })}>
        + Zone
      </button>
    </div>
  );
}

export function ZoneInspector({ zone, onSelect }: { zone: Zone; onSelect: OnSelect }) {
  const show = showStore((s) => s.show);
  const plan = planOf(show);
  const zones = zonesOf(show);
  const index = zones.findIndex((z) => z.id === zone.id);
  const colour = zoneColour(zone, index);
  const fixtures = fixturesOf(show);
  const members = list(zone.fixtures);
  const mine = fixtures.filter((f) => members.includes(f.id));
  const taken = new Set(zones.filter((z) => z.id !== zone.id).map((z) => String(z.name).toLowerCase()));
  const chips = zoneNameSuggestions.filter((n) => n.toLowerCase() !== String(zone.name).toLowerCase() && !taken.has(n.toLowerCase()));
  const floor = itemsOf(plan).find((item) => item.kind === "floor");
  const update = (patch: Partial<Zone>) => store().updateZone(zone.id, patch);
  return (
    <div className="pe-insp">
      <div className="pe-head">ZONE</div>
      <label className="pe-field">
        <span className="label">Nom de la zone</span>
        <input className="input" value={typeof zone.name === "string" ? zone.name : ""} onChange={(e) => update({ name: e.target.value })} />
      </label>
      <div className="pe-chips">
        {chips.map((n) => (
          <button key={n} type="button" className="btn btn--xs" onClick={() => update({ name: n })}>
            {n}
          </button>
        ))}
      </div>
      <div className="pe-colours" role="radiogroup" aria-label="Couleur de la zone">
        {zonePalette.map((c) => (
          <button
            key={c}
            type="button"
            role="radio"
            aria-checked={colour === c}
            aria-label={`Couleur ${c}`}
            className={`pe-colour${colour === c ? " pe-colour--on" : ""}`}
            style={{ background: c }}
            onClick={() => update({ color: c })}
          />
        ))}
      </div>
      <div className="pe-field">
        <span className="label">Centre</span>
        <p className="pe-help">{`${formatMetres(num(zone.x, 0) * plan.w)} · ${formatMetres(num(zone.y, 0) * plan.d)} — glisse le repère ${zone.name} sur le plan`}</p>
        <div className="pe-row">
          <button
            type="button"
            className="btn btn--sm"
            disabled={mine.length === 0}
            onClick={() => {
              const x = mine.reduce((s, f) => s + num(f.x, 0), 0) / mine.length;
              const y = mine.reduce((s, f) => s + num(f.y, 0), 0) / mine.length;
              store().moveZone(zone.id, x, y, true);
            }}
          >
            Au milieu de ses appareils
          </button>
          {floor ? (
            <button type="button" className="btn btn--sm" onClick={() => store().moveZone(zone.id, num(floor.x, 0) / plan.w, num(floor.y, 0) / plan.d, true)}>
              Au milieu de la piste
            </button>
          ) : null}
        </div>
      </div>
      <div className="pe-head">{`PROJECTEURS (${mine.length})`}</div>
      <p className="pe-help">
        Clique les appareils sur le plan pour les ajouter ou les retirer, ou trace un rectangle dans le vide (Maj ou Ctrl : en plus de ceux déjà choisis).
      </p>
      <div className="pe-checks" role="group" aria-label={`Projecteurs de la zone ${zone.name}`}>
        {fixtures.map((f) => {
          const other = zoneOf(show, f.id);
          const inThis = other?.id === zone.id;
          const otherIndex = other ? zones.findIndex((z) => z.id === other.id) : -1;
          return (
            <label key={f.id} className="pe-check">
              <input type="checkbox" checked={inThis} onChange={() => store().setZoneOf([ownerId(f.id)], inThis ? null : zone.id)} />
              <span>{f.name}</span>
              {other && !inThis ? <span style={{ color: zoneColour(other, otherIndex) }}>{other.name}</span> : null}
            </label>
          );
        })}
      </div>
      <p className="pe-help">
        Un appareil n'est que dans une zone : le cocher ici le retire de l'autre. Les lyres de la zone visent son centre au repos ; calibre-les dessus (Calibration).
      </p>
      <div className="pe-row">
        <button type="button" className="btn btn--sm" onClick={() => onSelect(null)}>
          Terminé
        </button>
        <button
          type="button"
          className="btn btn--sm btn--danger"
          onClick={() =>
            useUiStore.getState().ask({
              text: `Supprimer la zone « ${zone.name} » ? Ses appareils restent, sans zone (leurs lyres reviennent sur le point central).`,
              ok: "Supprimer",
              danger: true,
              action: () => {
                store().removeZone(zone.id);
                onSelect(null);
              },
            })
          }
        >
          Supprimer
        </button>
      </div>
    </div>
  );
}

export function RoomInspector({ onSelect }: { onSelect: OnSelect }) {
  const show = showStore((s) => s.show);
  const plan = planOf(show);
  return (
    <div className="pe-insp">
      <ZoneList onSelect={onSelect} />
      <div className="pe-head">SALLE</div>
      <MetreField label="Largeur" value={plan.w} step={1} min={3} max={200} onChange={(v) => store().setRoom(v, plan.d)} />
      <MetreField label="Profondeur" value={plan.d} step={1} min={3} max={200} onChange={(v) => store().setRoom(plan.w, v)} />
      <p className="pe-help">
        Glisse un élément depuis la gauche (ou clique dessus), puis déplace-le sur le plan : il s'aimante tous les 50 cm (Alt pour le placer librement). Chaque élément arrive avec des tailles et une hauteur par défaut : ne change un chiffre que si tu veux.
      </p>
      <p className="pe-help">
        Pour changer la taille, choisis l'élément puis tire un bord (largeur ou longueur) ou un coin (les deux ; Maj garde les proportions), comme pour une image.
      </p>
      <p className="pe-help">
        Les lyres glissées sur une structure ou un totem s'y accrochent et prennent sa hauteur ; ailleurs elles sont au sol. Clique une lyre pour régler sa fixation et sa face.
      </p>
      <p className="pe-count">{`${pluralCount(itemsOf(plan).length, "élément")} · ${pluralCount(fixturesOf(show).length, "appareil")}`}</p>
    </div>
  );
}
