// The plan wizard's builder: a room, its stage, booth, floor, truss and totems from a few answers.
import type { FixtureMount, PlanItem, VenuePlan } from "../show/types";
import { clamp, clamp01, putOwn } from "../show/safe";
import { pointAlong, type Point } from "./geometry";

export interface WizardAnswers {
  room: "small" | "medium" | "large" | "outdoor";
  stage: "none" | "small" | "large";
  booth: "stage" | "front" | "side" | "none";
  truss: "none" | "stage" | "t" | "grid" | "circle";
  totems: 0 | 2 | 4;
  lights: "truss" | "totems" | "floor" | "keep";
}

export const wizardDefaults: WizardAnswers = {
  room: "medium",
  stage: "large",
  booth: "stage",
  truss: "stage",
  totems: 2,
  lights: "truss",
};

export interface Placement {
  x: number;
  y: number;
  mount?: FixtureMount;
}

export interface WizardResult {
  plan: VenuePlan;
  placed: Record<number, Placement>;
  center: Point;
}

const kRooms = { small: [10, 7], medium: [15, 9], large: [20, 12], outdoor: [25, 16] } as const;

export function buildWizardPlan(answers: WizardAnswers, fixtures: readonly { id: number }[]): WizardResult {
  const [W, D] = kRooms[answers.room] ?? kRooms.medium;
  const X = (v: number) => clamp(v, 0.5, W - 0.5);
  const items: PlanItem[] = [];
  const add = (item: Omit<PlanItem, "id" | "rot"> & { rot?: number }): PlanItem => {
    const full = { id: items.length + 1, rot: 0, ...item } as PlanItem;
    items.push(full);
    return full;
  };

  let stage: PlanItem | undefined;
  if (answers.stage === "small" || answers.stage === "large") {
    const [w, d, h] = answers.stage === "small" ? [4, 3, 0.6] : [Math.min(8, W - 4), 4, 0.8];
    stage = add({ kind: "stage", name: "Scène", x: W / 2, y: 0.5 + d / 2, w, d, h });
  }
  const F = stage ? stage.y + stage.d / 2 : 0.5;
  let S = F + 0.6;

  if (answers.booth === "stage" && stage) {
    add({ kind: "booth", name: "Régie DJ", x: W / 2, y: F - 0.8, w: 2, d: 0.8, h: stage.h + 1.1 });
  } else if (answers.booth === "front" || answers.booth === "stage") {
    add({ kind: "booth", name: "Régie DJ", x: W / 2, y: F + 0.9, w: 2, d: 0.8, h: 1.1 });
    S = F + 1.6;
  }

  const FW = Math.min(W - 4, 10);
  const FD = Math.max(3, Math.min(D - S - 0.8, 7));
  const floor = add({ kind: "floor", name: "Piste de danse", x: W / 2, y: S + FD / 2, w: FW, d: FD, h: 0 });

  if (answers.booth === "side") {
    add({ kind: "booth", name: "Régie DJ", x: X(floor.x + FW / 2 + 1.5), y: floor.y, w: 2, d: 0.8, h: 1.1, rot: 90 });
  }

  let truss: PlanItem | undefined;
  const L = stage ? stage.w : 6;
  const trussBase = { kind: "truss" as const, name: "Structure 1", h: 3.5 };
  if (answers.truss === "stage") {
    truss = add({ ...trussBase, shape: "line", x: W / 2, y: F - 0.3, w: L, d: 0.3 });
  } else if (answers.truss === "t") {
    truss = add({ ...trussBase, shape: "t", x: W / 2, y: F - 0.3 + 1.5, w: L, d: 3 });
  } else if (answers.truss === "grid") {
    truss = add({ ...trussBase, shape: "grid", x: floor.x, y: floor.y, w: FW, d: FD });
  } else if (answers.truss === "circle") {
    const diameter = Math.max(3, Math.round(0.6 * Math.min(FW, FD)));
    truss = add({ ...trussBase, shape: "circle", x: floor.x, y: floor.y, w: diameter, d: diameter });
  }

  const totems: PlanItem[] = [];
  const totem = (x: number, y: number) =>
    totems.push(add({ kind: "totem", name: `Totem ${totems.length + 1}`, x, y, w: 0.5, d: 0.5, h: 2.5 }));
  if (answers.totems === 2) {
    const y = stage ? F - 0.5 : floor.y - FD / 2 - 0.5;
    const s = (stage ? stage.w : FW) / 2 + 0.8;
    totem(X(W / 2 - s), y);
    totem(X(W / 2 + s), y);
  } else if (answers.totems === 4) {
    for (const [sx, sy] of [
      [-1, -1],
      [1, -1],
      [-1, 1],
      [1, 1],
    ] as const) {
      totem(X(floor.x + sx * (FW / 2 + 0.5)), Math.min(D - 0.5, floor.y + sy * (FD / 2 + 0.5)));
    }
  }

  const placed: Record<number, Placement> = {};
  if (answers.lights !== "keep") {
    let mode: "truss" | "totems" | "floor" = answers.lights;
    if (mode === "truss" && !truss) mode = totems.length > 0 ? "totems" : "floor";
    if (mode === "totems" && totems.length === 0) mode = truss ? "truss" : "floor";
    const n = fixtures.length;
    fixtures.forEach((fixture, i) => {
      let p: Point;
      if (mode === "truss" && truss) {
        p = pointAlong(truss, (i + 0.5) / n);
      } else if (mode === "totems") {
        const k = totems.length;
        const round = Math.floor(i / k);
        const shift = round === 0 ? 0 : (round % 2 === 1 ? 0.3 : -0.3) * Math.ceil(round / 2);
        const post = totems[i % k]!;
        p = { x: post.x + shift, y: post.y };
      } else {
        p = { x: floor.x - FW / 2 + ((i + 0.5) * FW) / n, y: floor.y - FD / 2 - 0.4 };
      }
      putOwn(placed, String(fixture.id), { x: clamp01(p.x / W), y: clamp01(p.y / D), mount: { face: "front" } });
    });
  }

  return { plan: { w: W, d: D, items }, placed, center: { x: clamp01(floor.x / W), y: clamp01(floor.y / D) } };
}
