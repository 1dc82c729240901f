// Shortcut labels per platform, counted words and the French date texts.
import { describe, expect, it } from "vitest";
import { isMacPlatform, longDateText, pluralCount, shortcutLabel, shortDateText } from "./text";

describe("shortcutLabel", () => {
  it.each([
    ["s", false, true, "⌘S"],
    ["s", true, true, "⌘⇧S"],
    ["t", false, false, "Ctrl+T"],
    ["z", true, false, "Ctrl+Maj+Z"],
  ])("%s shift=%s mac=%s → %s", (letter, shift, mac, label) => {
    expect(shortcutLabel(letter, shift, mac)).toBe(label);
  });

  it("reads Ctrl on Linux and ⌘ on Apple systems", () => {
    expect(isMacPlatform("Linux x86_64", "Mozilla/5.0 (X11; Linux x86_64)")).toBe(false);
    expect(isMacPlatform("MacIntel", "")).toBe(true);
    expect(isMacPlatform("", "Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)")).toBe(true);
    expect(isMacPlatform("", "Mozilla/5.0 (iPhone)")).toBe(true);
    // Node has no Mac navigator here: the page's default is the Linux text.
    expect(shortcutLabel("o")).toBe("Ctrl+O");
  });
});

describe("pluralCount", () => {
  it.each([
    [0, "0 appareil"],
    [1, "1 appareil"],
    [2, "2 appareils"],
    [1.5, "1.5 appareils"],
  ])("%s", (n, text) => {
    expect(pluralCount(n, "appareil")).toBe(text);
  });
});

describe("date texts", () => {
  it("writes French weekday, day, month and time, with seconds in the long form", () => {
    const ms = new Date(2025, 2, 7, 9, 5, 4).getTime();
    expect(shortDateText(ms)).toBe("ven. 7 mars, 09:05");
    expect(longDateText(ms)).toBe("ven. 7 mars, 09:05:04");
  });
});
