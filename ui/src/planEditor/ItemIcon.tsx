// The library's pictograms, 32 × 22.
import type { ItemKind, TrussShape } from "../show/types";

const kLine = "rgba(220,224,235,0.85)";
const kAccent = "rgba(255,206,97,0.8)";

function Shape({ kind, shape }: { kind: ItemKind; shape: TrussShape }) {
  switch (kind) {
    case "stage":
      return <rect x={3} y={4} width={26} height={14} rx={2} fill="rgba(255,206,97,0.12)" stroke={kAccent} strokeWidth={1.5} />;
    case "booth":
      return (
        <>
          <rect x={7} y={7} width={18} height={8} rx={1} fill="#17171f" stroke={kLine} strokeWidth={1.2} />
          <circle cx={12} cy={11} r={2} fill="none" stroke={kLine} />
          <circle cx={20} cy={11} r={2} fill="none" stroke={kLine} />
        </>
      );
    case "totem":
      return (
        <>
          <rect x={12} y={7} width={8} height={8} fill="none" stroke={kLine} strokeWidth={1.2} />
          <path d="M12 7 L20 15 M20 7 L12 15" stroke={kLine} />
        </>
      );
    case "floor":
      return <rect x={3} y={3} width={26} height={16} rx={3} fill="none" stroke={kAccent} strokeWidth={1.5} strokeDasharray="3 2" />;
    case "truss":
      if (shape === "grid") return <rect x={5} y={4} width={22} height={14} fill="none" stroke={kLine} strokeWidth={2} />;
      if (shape === "circle") return <circle cx={16} cy={11} r={7.5} fill="none" stroke={kLine} strokeWidth={2} />;
      if (shape === "t") return <path d="M5 5 L27 5 M16 5 L16 19" fill="none" stroke={kLine} strokeWidth={2} />;
      return <path d="M3 9 L29 9 M3 11 L29 11 M3 13 L29 13" stroke={kLine} />;
    default:
      return null;
  }
}

export function ItemIcon({ kind, shape = "line" }: { kind: ItemKind; shape?: TrussShape }) {
  return (
    <svg className="pe-icon" width={32} height={22} viewBox="0 0 32 22" aria-hidden="true">
      <Shape kind={kind} shape={shape} />
    </svg>
  );
}
