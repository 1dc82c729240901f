// Recording the programmer as a scene: name, fade, replace or new, an optional executor, clearing after.
import { useEffect, useState } from "react";
import { DialogFrame } from "../common/DialogFrame";
import { useEscapeToClose } from "../common/useEscapeToClose";
import { showStore } from "../show/showStore";
import { execCountOf } from "../show/operations";
import { useUiStore } from "../stores/uiStore";
import { FadeSelect } from "./ScenesPanel";
import { cuesOf, defaultSceneName, effectLabels, executorOf, plural, sceneById } from "./scenes";

export function RecordSceneDialog() {
  const open = useUiStore((s) => s.recordOpen);
  const show = showStore((s) => s.show);
  const values = showStore((s) => s.values);
  const effects = showStore((s) => s.effects);
  const editingId = showStore((s) => s.editing);
  // Kept from one opening to the next.
  const [exec, setExec] = useState<number | null>(null);
  const [fade, setFade] = useState(2);
  const [clear, setClear] = useState(true);
  const [name, setName] = useState("");
  const [replace, setReplace] = useState(false);
  const close = () => useUiStore.getState().setRecordOpen(false);
  useEscapeToClose(open, close);

  const editing = editingId !== null ? sceneById(show, editingId) : undefined;
  useEffect(() => {
    if (!open) return;
    const st = showStore.getState();
    const scene = st.editing !== null ? sceneById(st.show, st.editing) : undefined;
    setName(scene ? scene.name : defaultSceneName(st.show));
    setReplace(scene !== undefined);
    if (scene) setFade(scene.fade);
  }, [open]);

  if (!open) return null;
  const keys = Object.keys(values);
  const fixtures = new Set(keys.map((k) => k.slice(0, k.indexOf("."))));
  let summary = `${keys.length} réglage${plural(keys.length)} sur ${fixtures.size} appareil${plural(fixtures.size)}`;
  if (effects.length > 0) summary += ` · ${effects.length} effet${plural(effects.length)} (${effectLabels(effects)})`;
  const replacing = replace && editing !== undefined;
  const count = execCountOf(show);

  const record = () => {
    const trimmed = name.trim();
    const finalName = trimmed === "" ? defaultSceneName(show) : trimmed;
    const target = replacing ? null : exec !== null && exec <= count ? exec : null;
    showStore.getState().recordScene({ name: finalName, fade, exec: target, replace: replacing ? editing.id : null, clear });
    close();
    const toast = useUiStore.getState().showToast;
    if (replacing) toast(`« ${finalName} » mise à jour.`);
    else if (target !== null) toast(`« ${finalName} » enregistrée et ajoutée à l'exécuteur ${target}.`);
    else toast(`« ${finalName} » enregistrée dans l'onglet Scènes : glisse-la sur un exécuteur.`);
  };

  return (
    <DialogFrame title="Enregistrer la scène" sub={summary} close={close} wide>
      <div className="dialog__body recdlg">
        <div className="recdlg__row">
          <label className="scenes__field grow">
            <span className="label">Nom</span>
            <input
              className="input"
              value={name}
              autoFocus
              onChange={(event) => setName(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === "Enter") record();
              }}
            />
          </label>
          <label className="scenes__field">
            <span className="label">Fondu</span>
            <FadeSelect label="Fondu" value={fade} onChange={setFade} />
          </label>
        </div>
        {editing ? (
          <div className="recdlg__row">
            <span className="label">Scène</span>
            <div className="seg" role="radiogroup" aria-label="Scène">
              <button type="button" role="radio" aria-checked={!replace} className={!replace ? "seg__opt seg__opt--on" : "seg__opt"} onClick={() => setReplace(false)}>
                Nouvelle scène
              </button>
              <button type="button" role="radio" aria-checked={replace} className={replace ? "seg__opt seg__opt--on" : "seg__opt"} onClick={() => setReplace(true)}>
                Remplacer « {editing.name} »
              </button>
            </div>
          </div>
        ) : null}
        {!replacing ? (
          <>
            <div className="label recdlg__section">AJOUTER AUSSI SUR UN EXÉCUTEUR ? (facultatif)</div>
            <div className="recdlg__execs">
              <button type="button" className={exec === null ? "recdlg__exec recdlg__exec--on" : "recdlg__exec"} aria-pressed={exec === null} onClick={() => setExec(null)}>
                <b>NON</b>
                <span>Bibliothèque seule</span>
                <span className="muted">onglet Scènes</span>
              </button>
              {Array.from({ length: count }, (_, i) => i + 1).map((id) => {
                const record0 = executorOf(show, id);
                const k = cuesOf(record0).length;
                return (
                  <button key={id} type="button" className={exec === id ? "recdlg__exec recdlg__exec--on" : "recdlg__exec"} aria-pressed={exec === id} onClick={() => setExec(id)}>
                    <b>EXÉ {id}</b>
                    <span>{record0?.name ? record0.name : "vide"}</span>
                    {k > 0 ? <span className="muted">{`${k} scène${plural(k)}`}</span> : null}
                  </button>
                );
              })}
            </div>
          </>
        ) : null}
        <div className="recdlg__row">
          <button type="button" role="switch" aria-checked={clear} aria-label="Vider le programmeur après" className={clear ? "switch switch--on" : "switch"} onClick={() => setClear(!clear)} />
          <span>Vider le programmeur après</span>
        </div>
        <div className="note small">
          La scène garde seulement ce qui est dans le programmeur (valeurs et effets). Ce que tu n'as pas réglé, ou que tu as retiré (« Aucune », « Retirer »), n'y est pas : l'appareil garde alors ce que donnent les autres exécuteurs.
        </div>
      </div>
      <div className="scfoot">
        <span className="grow" />
        <button type="button" className="btn" onClick={close}>
          Annuler
        </button>
        <button type="button" className="btn btn--gold" onClick={record}>
          Enregistrer
        </button>
      </div>
    </DialogFrame>
  );
}
