// The "Viser" row: one chip per aim point and zone centre, and a way to the calibration when the
// first head has none.
import { calibrationOf } from "../aim/compileAim";
import { aimPointList } from "../plan/points";
import { isFiniteNumber } from "../show/safe";
import { showStore } from "../show/showStore";
import type { ExpandedFixture } from "../show/types";
import { useUiStore } from "../stores/uiStore";
import { Row } from "./controls";

export function pointLabel(point: { id: number; name?: unknown }): string {
  return typeof point.name === "string" && point.name.trim() !== "" ? point.name : `Point ${point.id}`;
}

export function AimChips({ first }: { first: ExpandedFixture }) {
  const show = showStore((s) => s.show);
  const aim = showStore((s) => s.values[`${first.id}.aim`]);
  const aimed = isFiniteNumber(aim) ? Math.round(aim) : undefined;
  const calibrated = calibrationOf(show, first.id)?.panC !== undefined;
  return (
    <Row label="Viser">
      <div className="chips">
        {aimPointList(show).map((p) => (
          <button
            key={p.id}
            type="button"
            className={aimed === p.id ? "chip chip--on" : "chip"}
            aria-pressed={aimed === p.id}
            title="La lyre vise ce point et le suit quand tu le déplaces"
            onClick={() => showStore.getState().aimAt(p.id)}
          >
            ⌖ {pointLabel(p)}
          </button>
        ))}
        {!calibrated ? (
          <button type="button" className="chip chip--warn" title="Appareils › Calibration" onClick={() => useUiStore.getState().open("calib")}>
            à calibrer
          </button>
        ) : null}
      </div>
    </Row>
  );
}
