// The venue plan under the sky view: the plan layer (100 units per metre) scaled to sky units.
import { memo } from "react";
import { PlanLayer } from "../plan/PlanLayer";
import type { VenuePlan } from "../show/types";

export const SkyPlan = memo(function SkyPlan({ plan }: { plan: VenuePlan }) {
  const s = 1000 / plan.w / 100;
  return (
    <g className="sky__plan" transform={`scale(${s})`} pointerEvents="none">
      <PlanLayer plan={plan} mode="sky" />
    </g>
  );
});
