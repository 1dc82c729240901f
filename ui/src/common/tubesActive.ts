// Whether the LED tubes are in use: a configuration with tubes whose node is not switched off.
import type { UiState } from "../stores/uiStore";

export function tubesActive(state: Pick<UiState, "tubes" | "status">): boolean {
  const config = state.tubes;
  if (!config || config.tubes.length === 0) return false;
  const row = state.status?.nodes.find((node) => node.id === config.nodeId);
  return row !== undefined && row.state !== "off";
}
