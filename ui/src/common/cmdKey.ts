// The name of the command key in texts: "Cmd" on a Mac, "Ctrl" elsewhere.
import { isMacPlatform } from "./text";

export function cmdKeyText(): string {
  if (typeof navigator === "undefined") return "Ctrl";
  return isMacPlatform(navigator.platform ?? "", navigator.userAgent ?? "") ? "Cmd" : "Ctrl";
}
