// "Assistant": six answers build a whole plan, which the operator then retouches.
import { useState } from "react";
import { pluralCount } from "../common/text";
import { itemsOf, planOf } from "../plan/geometry";
import { buildWizardPlan, wizardDefaults, type WizardAnswers } from "../plan/wizard";
import { fixturesOf } from "../show/fixtures";
import { showStore } from "../show/showStore";
import { useUiStore } from "../stores/uiStore";

type Question = { [K in keyof WizardAnswers]: { key: K; title: string; choices: ReadonlyArray<[WizardAnswers[K], string]> } }[keyof WizardAnswers];

const kQuestions: readonly Question[] = [
  {
    key: "room",
    title: "Taille de la salle",
    choices: [
      ["small", "Petite · 10 × 7 m"],
      ["medium", "Moyenne · 15 × 9 m"],
      ["large", "Grande · 20 × 12 m"],
      ["outdoor", "Plein air · 25 × 16 m"],
    ],
  },
  {
    key: "stage",
    title: "Scène",
    choices: [
      ["none", "Pas de scène"],
      ["small", "Petite · 4 × 3 m"],
      ["large", "Grande · 8 × 4 m"],
    ],
  },
  {
    key: "booth",
    title: "Régie DJ",
    choices: [
      ["stage", "Sur la scène"],
      ["front", "Devant la scène"],
      ["side", "Sur le côté"],
      ["none", "Pas de régie"],
    ],
  },
  {
    key: "truss",
    title: "Structure",
    choices: [
      ["none", "Aucune"],
      ["stage", "Une longueur au-dessus de la scène"],
      ["t", "Un T"],
      ["grid", "Une grille au-dessus de la piste"],
      ["circle", "Un rond au-dessus de la piste"],
    ],
  },
  {
    key: "totems",
    title: "Totems",
    choices: [
      [0, "Aucun"],
      [2, "2, de chaque côté de la scène"],
      [4, "4, autour de la piste"],
    ],
  },
  {
    key: "lights",
    title: "Où mettre les appareils du show",
    choices: [
      ["truss", "Sur la structure"],
      ["totems", "Sur les totems"],
      ["floor", "Au sol, devant la scène"],
      ["keep", "Ne pas les bouger"],
    ],
  },
];

export function PlanWizardDialog({ close }: { close: () => void }) {
  const [answers, setAnswers] = useState<WizardAnswers>(wizardDefaults);
  const count = fixturesOf(showStore((s) => s.show)).length;
  const build = () => {
    const show = showStore.getState().show;
    const run = () => {
      const result = buildWizardPlan(answers, fixturesOf(showStore.getState().show));
      showStore.getState().applyPlan(result.plan, result.placed, result.center);
      close();
      useUiStore.getState().showToast("Plan construit : déplace ou retouche ce que tu veux.");
    };
    if (itemsOf(planOf(show)).length > 0) useUiStore.getState().ask({ text: "Remplacer le plan actuel par celui de l'assistant ?", ok: "Remplacer", action: run });
    else run();
  };
  return (
    <div className="pe-wizard" role="dialog" aria-label="Assistant du plan">
      <div className="pe-wizard__head">
        <div>
          <div className="dialog__title">Assistant</div>
          <div className="muted">Quelques questions pour poser le plan, que tu retouches ensuite. Facultatif.</div>
        </div>
        <span className="grow" />
        <button type="button" className="btn btn--sm" aria-label="Fermer l'assistant" onClick={close}>
          ✕
        </button>
      </div>
      <ol className="pe-wizard__questions">
        {kQuestions.map((q) => (
          <li key={q.key} className="pe-wizard__q">
            <div className="pe-wizard__title">{q.title}</div>
            <div className="pe-chips" role="group" aria-label={q.title}>
              {q.choices.map(([value, label]) => {
                const on = answers[q.key] === value;
                return (
                  <button
                    key={String(value)}
                    type="button"
                    className={`btn btn--sm${on ? " btn--goldline" : ""}`}
                    aria-pressed={on}
                    onClick={() => setAnswers((a) => ({ ...a, [q.key]: value }))}
                  >
                    {label}
                  </button>
                );
              })}
            </div>
          </li>
        ))}
      </ol>
      <div className="pe-wizard__foot">
        <span className="muted">{`${pluralCount(count, "appareil")} dans le show.`}</span>
        <span className="grow" />
        <button type="button" className="btn btn--sm" onClick={close}>
          Annuler
        </button>
        <button type="button" className="btn btn--sm btn--gold" onClick={build}>
          Construire le plan
        </button>
      </div>
    </div>
  );
}
