// Small texts shared by every screen: shortcut labels, counted words, French dates.

/** Mac when the platform or the browser's user-agent text names a Mac, iPhone or iPad. */
export function isMacPlatform(platform: string, userAgent: string): boolean {
  return /Mac|iPhone|iPad/.test(platform) || /Mac|iPhone|iPad/.test(userAgent);
}

function pageIsMac(): boolean {
  if (typeof navigator === "undefined") return false;
  return isMacPlatform(navigator.platform ?? "", navigator.userAgent ?? "");
}

/** "⌘⇧S" on a Mac, "Ctrl+Maj+S" elsewhere. */
export function shortcutLabel(letter: string, shift = false, mac = pageIsMac()): string {
  const modifier = mac ? "⌘" : "Ctrl+";
  const shiftText = shift ? (mac ? "⇧" : "Maj+") : "";
  return modifier + shiftText + letter.toUpperCase();
}

/** "1 appareil", "0 appareil", "3 appareils". */
export function pluralCount(n: number, word: string): string {
  return `${n} ${word}${n > 1 ? "s" : ""}`;
}

const kShortDate = new Intl.DateTimeFormat("fr-FR", {
  weekday: "short",
  day: "numeric",
  month: "short",
  hour: "2-digit",
  minute: "2-digit",
});

const kLongDate = new Intl.DateTimeFormat("fr-FR", {
  weekday: "short",
  day: "numeric",
  month: "short",
  hour: "2-digit",
  minute: "2-digit",
  second: "2-digit",
});

/** Weekday, day, month, hour and minute of a time in Unix milliseconds. */
export function shortDateText(ms: number): string {
  return kShortDate.format(new Date(ms));
}

/** The short form with the seconds. */
export function longDateText(ms: number): string {
  return kLongDate.format(new Date(ms));
}
