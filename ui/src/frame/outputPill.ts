// The top bar's output summary: its tone and text from the last status report, first rule that fits.
import { pluralCount } from "../common/text";
import type { StatusReport } from "../core/types";

export type PillTone = "idle" | "ok" | "warn" | "bad";

export interface PillState {
  tone: PillTone;
  text: string;
}

export function outputPill(status: StatusReport | null): PillState {
  if (!status) return { tone: "idle", text: "Art-Net…" };
  if (!status.artnetOk) return { tone: "bad", text: "Art-Net : réseau indisponible" };
  const active = status.nodes.filter((node) => node.state !== "off");
  const sending = active.filter((node) => node.state === "sending").length;
  const usbOn = status.usb.state === "sending";
  const usbErr = status.usb.state === "error";
  const suffix = usbOn ? " · USB" : usbErr ? " · USB en erreur" : "";
  if (status.nodes.some((node) => node.state === "error")) {
    return { tone: "bad", text: "Art-Net · erreur d'envoi" + suffix };
  }
  if (active.length === 0) {
    return usbOn ? { tone: "ok", text: "DMX USB" } : { tone: "warn", text: "Art-Net · aucun boîtier actif" + suffix };
  }
  if (sending < active.length) {
    return {
      tone: usbOn ? "ok" : "warn",
      text: `Art-Net · ${sending}/${active.length} boîtiers` + (usbOn ? "" : " · à configurer") + suffix,
    };
  }
  return { tone: usbErr ? "warn" : "ok", text: `Art-Net · ${pluralCount(sending, "boîtier")}` + suffix };
}
