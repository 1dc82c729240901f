// Which page mode a page is in: the shell with its bridge, the browser preview, or a lost bridge.
import { describe, expect, it } from "vitest";
import { pageModeOf, type PageMode } from "./pageMode";

describe("pageModeOf", () => {
  const cases: [string, boolean, PageMode][] = [
    ["tembrin:", true, "shell"],
    ["http:", true, "shell"],
    ["tembrin:", false, "missing-bridge"],
    ["TEMBRIN:", false, "missing-bridge"],
    ["http:", false, "preview"],
    ["https:", false, "preview"],
    ["file:", false, "preview"],
    ["tembrin-dmx:", false, "preview"],
    ["", false, "preview"],
  ];
  it.each(cases)("%s with bridge %s: %s", (protocol, bridge, mode) => {
    expect(pageModeOf(protocol, bridge)).toBe(mode);
  });
});
