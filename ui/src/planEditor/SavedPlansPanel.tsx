// "MES PLANS": the venue plans kept by the core, saved from this show and recalled into it.
import { useEffect, useRef, useState } from "react";
import { coreBridge } from "../core/coreBridge";
import { formatMetres } from "../plan/labels";
import { errorText } from "../show/core";
import { showStore } from "../show/showStore";
import { useUiStore } from "../stores/uiStore";
import { buildSavedPlan, readPlanList, savedPlanDate, storedList, withoutPlan, withPlan, type PlanList } from "./savedPlans";

const toast = (text: string) => useUiStore.getState().showToast(text);
const ask = (text: string, ok: string, action: () => void, danger = false) => useUiStore.getState().ask({ text, ok, danger, action });

export function SavedPlansPanel() {
  const [saved, setSaved] = useState<PlanList>({ plans: [], others: [] });
  const [name, setName] = useState("");
  const latest = useRef(saved);
  latest.current = saved;

  // Mounted at each opening of the dialog: the list is asked for afresh every time.
  useEffect(() => {
    let live = true;
    coreBridge
      .getPlans()
      .then((reply) => {
        if (live) setSaved(readPlanList(reply));
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);

  const store = (next: PlanList) => {
    setSaved(next);
    latest.current = next;
    coreBridge.setPlans(storedList(next)).catch((error: unknown) => toast(`Plans non enregistrés : ${errorText(error)}`));
  };

  const save = () => {
    const trimmed = name.trim();
    if (trimmed === "") return;
    const write = () => {
      store(withPlan(latest.current, buildSavedPlan(showStore.getState().show, trimmed, new Date())));
      setName("");
      toast(`Plan « ${trimmed} » enregistré.`);
    };
    if (latest.current.plans.some((p) => p.name === trimmed)) ask(`Remplacer le plan « ${trimmed} » déjà enregistré ?`, "Remplacer", write);
    else write();
  };

  return (
    <div className="pe-saved">
      <div className="pe-head">MES PLANS</div>
      {saved.plans.length === 0 ? (
        <p className="pe-help">Aucun plan enregistré. Fais ton plan puis donne-lui un nom ci-dessous pour le rappeler à la prochaine presta.</p>
      ) : (
        <ul className="pe-saved__list">
          {saved.plans.map((p, index) => (
            <li key={`${index}-${p.name}`} className="pe-saved__item">
              <div className="pe-saved__text">
                <span className="pe-saved__name">{p.name}</span>
                <span className="muted">{`${formatMetres(p.plan.w)} × ${formatMetres(p.plan.d)} · ${savedPlanDate(p.saved)}`}</span>
              </div>
              <button
                type="button"
                className="btn btn--xs"
                onClick={() =>
                  ask(`Rappeler « ${p.name} » ? Le plan actuel est remplacé ; les appareils de même nom reprennent leur place.`, "Rappeler", () => {
                    showStore.getState().recallPlan(p);
                    toast(`Plan « ${p.name} » rappelé.`);
                  })
                }
              >
                Rappeler
              </button>
              <button
                type="button"
                className="btn btn--xs"
                aria-label={`Supprimer le plan ${p.name}`}
                onClick={() => ask(`Supprimer le plan « ${p.name} » ?`, "Supprimer", () => store(withoutPlan(latest.current, p.name)), true)}
              >
                ✕
              </button>
            </li>
          ))}
        </ul>
      )}
      <input
        className="input"
        placeholder="Nom (ex. Salle des fêtes)"
        aria-label="Nom du plan"
        value={name}
        onChange={(e) => setName(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") save();
        }}
      />
      <button type="button" className="btn btn--sm btn--gold" disabled={name.trim() === ""} onClick={save}>
        Enregistrer
      </button>
    </div>
  );
}
