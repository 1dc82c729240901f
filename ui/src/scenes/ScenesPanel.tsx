// The Scènes tab: the scene library as tiles, with editing, updating, copying, deleting and the record button.
import { useMemo, useState } from "react";
import { showStore } from "../show/showStore";
import type { SceneRecord } from "../show/types";
import { useUiStore } from "../stores/uiStore";
import {
  executorsHolding,
  fadeChoices,
  fadeText,
  plural,
  sceneColours,
  sceneContent,
  sceneDragType,
  scenesOf,
} from "./scenes";

const ui = () => useUiStore.getState();
const store = () => showStore.getState();

export function programmerEmpty(): boolean {
  const { values, effects, matrix } = store();
  return Object.keys(values).length === 0 && effects.length === 0 && matrix === null;
}

export function openRecord(): void {
  if (programmerEmpty()) ui().showToast("Le programmeur est vide : règle d'abord des appareils.");
  else ui().open("record");
}

export function FadeSelect({ value, onChange, label }: { value: number; onChange: (v: number) => void; label: string }) {
  return (
    <select className="input" aria-label={label} value={String(value)} onChange={(event) => onChange(Number(event.target.value))}>
      {fadeChoices(value).map((f) => (
        <option key={f} value={String(f)}>
          {fadeText(f)}
        </option>
      ))}
    </select>
  );
}

function SceneTile({ scene, index, selected, editing, select }: { scene: SceneRecord; index: number; selected: boolean; editing: boolean; select: () => void }) {
  const show = showStore((s) => s.show);
  const { colours, dimmer } = useMemo(() => sceneColours(scene, show), [scene, show]);
  const execs = executorsHolding(show, scene.id);
  const classes = ["scene"];
  if (selected) classes.push("scene--sel");
  if (editing) classes.push("scene--editing");
  return (
    <div
      className={classes.join(" ")}
      draggable
      role="button"
      tabIndex={0}
      aria-pressed={selected}
      data-scene={scene.id}
      title="Glisse-la sur un exécuteur · double-clic : la modifier"
      onDragStart={(event) => {
        event.dataTransfer.setData(sceneDragType, String(scene.id));
        event.dataTransfer.effectAllowed = "copy";
        select();
      }}
      onClick={select}
      onDoubleClick={() => {
        store().loadScene(scene.id);
        ui().setPanelTab("programmer");
      }}
    >
      <div className="scene__top">
        <span className="scene__pos num">{index + 1}</span>
        <span className="scene__chips">
          {colours.length > 0 ? (
            colours.map((c) => <span key={c} className="scene__chip" style={{ background: c }} />)
          ) : (
            <span className="scene__chip scene__chip--empty" />
          )}
        </span>
        <span className="scene__fade muted">{fadeText(scene.fade)}</span>
      </div>
      <div className="scene__name">{scene.name}</div>
      {dimmer >= 0 ? (
        <div className="scene__dim" title={`Gradateur ${Math.round(dimmer * 100)} %`}>
          <div style={{ width: `${dimmer * 100}%` }} />
        </div>
      ) : null}
      <div className="scene__content muted small">{sceneContent(scene)}</div>
      <div className="scene__execs">
        {execs.length > 0 ? (
          execs.map((id) => (
            <span key={id} className="tag">
              EXÉ {id}
            </span>
          ))
        ) : (
          <span className="dim small">sur aucun exécuteur</span>
        )}
      </div>
    </div>
  );
}

export function ScenesPanel() {
  const show = showStore((s) => s.show);
  const editing = showStore((s) => s.editing);
  const empty = showStore((s) => Object.keys(s.values).length === 0 && s.effects.length === 0 && s.matrix === null);
  const [showAuto, setShowAuto] = useState(false);
  const [selected, setSelected] = useState<number | null>(null);
  const all = scenesOf(show);
  const autoCount = all.filter((s) => s.auto === true).length;
  const shown = showAuto ? all : all.filter((s) => s.auto !== true);
  const scene = selected !== null ? shown.find((s) => s.id === selected) : undefined;

  return (
    <div className="scenes">
      <div className="scenes__head">
        <span className="scenes__count">
          {shown.length} scène{plural(shown.length)}
        </span>
        {autoCount > 0 ? (
          <button
            type="button"
            className={showAuto ? "chip chip--on" : "chip"}
            aria-pressed={showAuto}
            title="Scènes créées par la programmation automatique"
            onClick={() => setShowAuto(!showAuto)}
          >
            Scènes auto ({autoCount})
          </button>
        ) : null}
        <span className="grow" />
        {scene ? (
          <>
            <button
              type="button"
              className="btn btn--sm"
              onClick={() => {
                store().loadScene(scene.id);
                ui().setPanelTab("programmer");
                ui().showToast(`« ${scene.name} » est dans le programmeur : modifie-la puis « Enregistrer… » pour la remplacer.`);
              }}
            >
              Modifier
            </button>
            <button
              type="button"
              className="btn btn--sm"
              disabled={empty}
              onClick={() =>
                ui().ask({
                  text: `Remplacer le contenu de « ${scene.name} » par celui du programmeur ?`,
                  ok: "Mettre à jour",
                  action: () => {
                    store().updateSceneFromProgrammer(scene.id);
                    ui().showToast(`« ${scene.name} » mise à jour.`);
                  },
                })
              }
            >
              Mettre à jour
            </button>
            <button
              type="button"
              className="btn btn--sm"
              onClick={() => {
                const made = store().duplicateScene(scene.id);
                if (made > 0) setSelected(made);
              }}
            >
              Dupliquer
            </button>
            <button
              type="button"
              className="btn btn--sm btn--danger"
              onClick={() => {
                const execs = executorsHolding(show, scene.id);
                const more = execs.length > 0 ? ` Elle sera aussi retirée de l'exécuteur ${execs.join(", ")}.` : "";
                ui().ask({
                  text: `Supprimer « ${scene.name} » ?${more}`,
                  ok: "Supprimer",
                  danger: true,
                  action: () => {
                    store().deleteScene(scene.id);
                    setSelected(null);
                  },
                });
              }}
            >
              Supprimer
            </button>
          </>
        ) : null}
        <button type="button" className="btn btn--sm btn--gold" onClick={openRecord}>
          Enregistrer…
        </button>
      </div>
      {shown.length === 0 ? (
        <div className="note scenes__empty">
          Aucune scène. Règle des appareils dans le programmeur, puis « Enregistrer… ». Les scènes s'affichent ici et se glissent sur les
          exécuteurs.
        </div>
      ) : (
        <div className="scenes__grid">
          {shown.map((s, i) => (
            <SceneTile key={s.id} scene={s} index={i} selected={s.id === selected} editing={s.id === editing} select={() => setSelected(s.id)} />
          ))}
        </div>
      )}
      {scene ? (
        <div className="scenes__edit">
          <label className="scenes__field">
            <span className="label">Nom</span>
            <input className="input" value={scene.name} onChange={(event) => store().updateScene(scene.id, { name: event.target.value })} />
          </label>
          <label className="scenes__field">
            <span className="label">Fondu</span>
            <FadeSelect label="Fondu" value={scene.fade} onChange={(fade) => store().updateScene(scene.id, { fade })} />
          </label>
          <div className="note small">Glisse la tuile sur un exécuteur · clic droit sur un exécuteur pour retirer une scène</div>
        </div>
      ) : null}
    </div>
  );
}
