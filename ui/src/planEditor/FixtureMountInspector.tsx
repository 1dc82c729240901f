// The inspector of a selected fixture: its support, hang, head height, face and zone.
import { calibrationOf } from "../aim/compileAim";
import { itemsOf, planOf } from "../plan/geometry";
import { cleanMount, faceOf, fixturePoint, hangOf, headHeight, mountOf, moveOntoSupport, supportOf, withMount } from "../plan/mounting";
import { zoneOf, zonesOf } from "../plan/points";
import { findProfile } from "../profiles/registry";
import { clamp01 } from "../show/safe";
import { showStore } from "../show/showStore";
import type { Face, FixtureRecord } from "../show/types";
import { MetreField } from "./MetreField";

const store = () => showStore.getState();

const kFaces: ReadonlyArray<{ face: Face; label: string; arrow: string; cell: string }> = [
  { face: "back", label: "Derrière", arrow: "↑", cell: "pe-face--back" },
  { face: "left", label: "Gauche", arrow: "←", cell: "pe-face--left" },
  { face: "right", label: "Droite", arrow: "→", cell: "pe-face--right" },
  { face: "front", label: "Devant", arrow: "↓", cell: "pe-face--front" },
];

export function FixtureMountInspector({ fixture }: { fixture: FixtureRecord }) {
  const show = showStore((s) => s.show);
  const plan = planOf(show);
  const mount = mountOf(fixture);
  const profile = findProfile(fixture.profile);
  const support = supportOf(plan, fixture);
  const autoSupport = supportOf(plan, withMount({ ...fixture }, cleanMount({ ...mount, on: undefined })));
  const hang = hangOf(plan, fixture);
  const face = faceOf(fixture);
  const zones = zonesOf(show);
  const zone = zoneOf(show, fixture.id);
  const supports = itemsOf(plan).filter((item) => item.kind !== "floor");
  const on = mount.on;
  const supportValue = on === undefined ? "auto" : on === 0 ? "floor" : String(on);
  return (
    <div className="pe-insp">
      <div className="pe-head">APPAREIL</div>
      <div className="pe-name">{fixture.name}</div>
      <div className="muted">{profile ? `${profile.maker} ${profile.model}` : String(fixture.profile)}</div>
      <label className="pe-field">
        <span className="label">Support</span>
        <select
          className="input"
          value={supportValue}
          onChange={(e) => {
            const v = e.target.value;
            if (v === "auto") store().setMount(fixture.id, { on: undefined });
            else if (v === "floor") store().setMount(fixture.id, { on: 0 });
            else {
              const item = supports.find((s) => String(s.id) === v);
              if (!item) return;
              const q = moveOntoSupport(item, fixturePoint(plan, fixture));
              store().updateFixture(fixture.id, {
                x: clamp01(q.x / plan.w),
                y: clamp01(q.y / plan.d),
                mount: cleanMount({ ...mount, on: item.id, hang: undefined }),
              });
            }
          }}
        >
          <option value="auto">{`Automatique : ${autoSupport ? autoSupport.name : "au sol"}`}</option>
          <option value="floor">Au sol</option>
          {supports.map((item) => (
            <option key={item.id} value={String(item.id)}>
              {item.name}
            </option>
          ))}
        </select>
      </label>
      <div className="pe-field">
        <span className="label">Fixation</span>
        <div className="pe-row">
          <button type="button" className={`btn btn--sm${hang === "up" ? " btn--goldline" : ""}`} aria-pressed={hang === "up"} onClick={() => store().setMount(fixture.id, { hang: "up" })}>
            ▲ Posée
          </button>
          <button type="button" className={`btn btn--sm${hang === "down" ? " btn--goldline" : ""}`} aria-pressed={hang === "down"} onClick={() => store().setMount(fixture.id, { hang: "down" })}>
            ▼ Suspendue
          </button>
        </div>
        <p className="pe-help">Posée : tête en haut (au sol, sur un totem, sur une structure). Suspendue : tête en bas, sous une structure.</p>
      </div>
      <MetreField label="Hauteur de la tête" value={headHeight(plan, fixture)} step={0.1} max={20} onChange={(v) => store().setMount(fixture.id, { z: v })} />
      {mount.z !== undefined ? (
        <button type="button" className="btn btn--sm" onClick={() => store().setMount(fixture.id, { z: undefined })}>
          {`Hauteur du support (${support ? support.name : "sol"})`}
        </button>
      ) : (
        <p className="pe-help">{`Prise sur ${support ? support.name : "le sol"}.`}</p>
      )}
      <div className="pe-field">
        <span className="label">Face</span>
        <div className="pe-faces">
          {kFaces.map((f) => (
            <button
              key={f.face}
              type="button"
              className={`btn btn--sm ${f.cell}${face === f.face ? " btn--goldline" : ""}`}
              aria-label={`Face : ${f.label}`}
              aria-pressed={face === f.face}
              onClick={() => store().setMount(fixture.id, { face: f.face })}
            >
              {f.arrow}
            </button>
          ))}
          <span className="pe-face__mid" />
        </div>
        <p className="pe-help">Devant = vers la salle (le bas du plan). La face sert au dessin des lyres pas encore calibrées.</p>
      </div>
      {zones.length > 0 ? (
        <label className="pe-field">
          <span className="label">Zone</span>
          <select
            className="input"
            value={zone ? String(zone.id) : ""}
            onChange={(e) => store().setZoneOf([fixture.id], e.target.value === "" ? null : Number(e.target.value))}
          >
            <option value="">Aucune</option>
            {zones.map((z) => (
              <option key={z.id} value={String(z.id)}>
                {z.name}
              </option>
            ))}
          </select>
        </label>
      ) : null}
      {calibrationOf(show, fixture.id)?.calX !== undefined ? (
        <p className="pe-warn">Elle est déjà calibrée : si tu changes sa fixation ou sa hauteur, refais sa visée du centre.</p>
      ) : null}
    </div>
  );
}
