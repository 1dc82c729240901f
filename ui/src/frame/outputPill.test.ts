// The output pill's rules, in order, over node and USB states.
import { describe, expect, it } from "vitest";
import type { NodeStatus, OutputState, StatusReport } from "../core/types";
import { outputPill } from "./outputPill";

function report(nodes: OutputState[], usb: OutputState, artnetOk = true): StatusReport {
  return {
    master: 1,
    blackout: false,
    artnetBound: true,
    artnetOk,
    nodes: nodes.map((state, i): NodeStatus => ({ id: `n${i}`, state, message: "", fps: 0, detected: null })),
    usb: { state: usb, message: "", port: null, kind: null, fps: 0 },
    tests: [],
    tubeTest: null,
    executors: [],
    frozen: false,
    file: { path: null, fileName: null, dirty: false, savedAt: null },
  };
}

describe("outputPill", () => {
  it("waits for the first report", () => {
    expect(outputPill(null)).toEqual({ tone: "idle", text: "Art-Net…" });
  });

  it.each<[OutputState[], OutputState, string, string]>([
    // An error on any node wins over everything below it.
    [["error", "sending"], "sending", "bad", "Art-Net · erreur d'envoi · USB"],
    [["off", "error"], "error", "bad", "Art-Net · erreur d'envoi · USB en erreur"],
    [["error"], "off", "bad", "Art-Net · erreur d'envoi"],
    // No active node.
    [[], "off", "warn", "Art-Net · aucun boîtier actif"],
    [["off", "off"], "sending", "ok", "DMX USB"],
    [["off"], "error", "warn", "Art-Net · aucun boîtier actif · USB en erreur"],
    [["off"], "unconfigured", "warn", "Art-Net · aucun boîtier actif"],
    // Some active nodes not sending.
    [["unconfigured", "unconfigured"], "unconfigured", "warn", "Art-Net · 0/2 boîtiers · à configurer"],
    [["sending", "unconfigured", "off"], "sending", "ok", "Art-Net · 1/2 boîtiers · USB"],
    [["sending", "unconfigured"], "error", "warn", "Art-Net · 1/2 boîtiers · à configurer · USB en erreur"],
    // Every active node sending.
    [["sending", "off"], "off", "ok", "Art-Net · 1 boîtier"],
    [["sending", "sending"], "sending", "ok", "Art-Net · 2 boîtiers · USB"],
    [["sending", "sending", "sending"], "error", "warn", "Art-Net · 3 boîtiers · USB en erreur"],
  ])("nodes %j, USB %s → %s %s", (nodes, usb, tone, text) => {
    expect(outputPill(report(nodes, usb))).toEqual({ tone, text });
  });

  it("says the network is missing before looking at any node", () => {
    expect(outputPill(report(["error"], "sending", false))).toEqual({
      tone: "bad",
      text: "Art-Net : réseau indisponible",
    });
  });
});
