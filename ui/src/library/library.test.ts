// Library search, the merged lists, universes, the block's checks and the names new fixtures take.
import { describe, expect, it } from "vitest";
import type { NodeConfig } from "../core/types";
import { builtInProfiles } from "../profiles/builtIn";
import type { FixtureRecord } from "../show/types";
import { blockError, browserLists, firstNameNumber, foldText, profileMatches, queryWords, universeOptions, universeWarnings } from "./library";

const beam = builtInProfiles[0]!;
const node = (over: Partial<NodeConfig>): NodeConfig => ({
  id: "lumieres",
  name: "Lumières",
  enabled: true,
  mode: "unicast",
  ip: "",
  broadcast: "",
  universeStart: 1,
  universeCount: 1,
  artnetStart: 0,
  port: 6454,
  ...over,
});
const fixture = (name: string, address: number, universe = 1): FixtureRecord => ({
  id: address,
  name,
  profile: beam.id,
  mode: beam.defaultMode,
  universe,
  address,
  x: 0,
  y: 0,
});

describe("search", () => {
  it("folds accents and case", () => {
    expect(foldText("Fumée ÉCLAIR")).toBe("fumee eclair");
    expect(queryWords("  Lyre   BEAM ")).toEqual(["lyre", "beam"]);
  });
  it.each([
    ["lyre", [], true],
    ["shehds 350", [], true],
    ["fumee", [], false],
    ["", ["beam"], true],
    ["", ["par"], false],
    ["", ["multi"], false],
  ])("%s with kinds %o matches the beam: %s", (query, kinds, expected) => {
    expect(profileMatches(beam, queryWords(query), kinds)).toBe(expected);
  });
  it("drops library hits already listed by id or by maker and model", () => {
    const hits = [
      { id: "lib:x", maker: "S-H-E-H-D-S", model: "beam 350w 17r", kind: "beam", modes: "16", parts: false },
      { id: beam.id, maker: "other", model: "other", kind: "beam", modes: "16", parts: false },
      { id: "lib:new", maker: "Neuf", model: "Lyre", kind: "spot", modes: "12/16", parts: false },
    ];
    const lists = browserLists([beam], builtInProfiles, hits, [], []);
    expect(lists.inShow.map((p) => p.id)).toEqual([beam.id]);
    expect(lists.builtIn.map((p) => p.id)).not.toContain(beam.id);
    expect(lists.library.map((h) => h.id)).toEqual(["lib:new"]);
  });
});

describe("universes", () => {
  const nodes = [node({}), node({ id: "tubes", name: "Tubes", universeStart: 3, universeCount: 2, artnetStart: 10, enabled: true })];
  it("lists up to the last configured universe, naming the node", () => {
    expect(universeOptions(nodes).map((o) => o.label)).toEqual([
      "Univers 1 — Lumières (Art-Net 0)",
      "Univers 2 — aucun boîtier",
      "Univers 3 — Tubes (Art-Net 10)",
      "Univers 4 — Tubes (Art-Net 11)",
    ]);
    expect(universeOptions([]).length).toBe(2);
  });
  it("warns about an unsent universe or one sent to the tubes", () => {
    expect(universeWarnings(nodes, 1)).toEqual([]);
    expect(universeWarnings(nodes, 2)).toEqual(["Aucun boîtier Art-Net actif n'envoie l'univers 2 : vérifie la Sortie Art-Net."]);
    expect(universeWarnings(nodes, 3)[0]).toContain("boîtier des tubes");
    expect(universeWarnings([node({ enabled: false })], 1)[0]).toContain("Aucun boîtier");
  });
});

describe("block checks and names", () => {
  it("refuses a block past 512, then one over a fixture", () => {
    expect(blockError([], 1, 200, 200 + 20 * 16 - 1)).toBe("Le dernier appareil finirait au canal 519 (maximum 512).");
    const show = [fixture("Beam 1", 1), fixture("Beam 2", 17, 2)];
    expect(blockError(show, 1, 10, 20)).toBe("Chevauche Beam 1.");
    expect(blockError(show, 1, 17, 32)).toBeNull();
  });
  it.each([
    [[], "Beam", 2, 1],
    [["Beam 1", "Beam 2"], "Beam", 2, 3],
    // Names already taken further up push the block past them.
    [["Beam 1", "Beam 4"], "Beam", 2, 5],
    [["Spot 1"], "Beam", 1, 1],
  ])("%o + %s ×%i starts at %i", (names, base, count, expected) => {
    expect(firstNameNumber(names, base, count)).toBe(expected);
  });
});
