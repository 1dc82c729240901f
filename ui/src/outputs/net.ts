// Address checks of the outputs dialog: IPv4 texts, whether the computer reaches a node, the address to suggest.
import type { DiscoveredNode, NetworkInterface, NodeConfig } from "../core/types";

/** Four groups of 1 to 3 digits: what the address field accepts without marking it. */
export function looksLikeIp(text: string): boolean {
  return /^\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(text);
}

/** The unsigned 32-bit value of a valid IPv4 text, else null. */
export function ipv4Value(text: string): number | null {
  const parts = text.trim().split(".");
  if (parts.length !== 4) return null;
  let value = 0;
  for (const part of parts) {
    if (!/^\d+$/.test(part)) return null;
    const n = Number(part);
    if (n > 255) return null;
    value = value * 256 + n;
  }
  return value;
}

// Masks with the top bit set stay unsigned.
function masked(a: number, mask: number): number {
  return (a & mask) >>> 0;
}

export function reaches(ip: string, interfaces: readonly NetworkInterface[]): boolean {
  if (ip.startsWith("127.")) return true;
  const node = ipv4Value(ip);
  if (node === null) return false;
  return interfaces.some((card) => {
    const own = ipv4Value(card.ip);
    const mask = ipv4Value(card.netmask);
    return own !== null && mask !== null && masked(own, mask) === masked(node, mask);
  });
}

export function suggestedAddress(
  ip: string,
  found: readonly DiscoveredNode[],
  interfaces: readonly NetworkInterface[],
): { address: string; mask: string } {
  const octets = ip.trim().split(".");
  const a = octets[0] ?? "";
  const wide = a === "2" || a === "10";
  const prefix = wide ? `${a}.0.0.` : `${octets.slice(0, 3).join(".")}.`;
  const taken = new Set([...found.map((n) => n.ip), ...interfaces.map((c) => c.ip), ip.trim()]);
  const host = [20, 21, 22, 30, 40, 99, 200].find((h) => !taken.has(prefix + h)) ?? 20;
  return { address: prefix + host, mask: wide ? "255.0.0.0" : "255.255.255.0" };
}

/** "boitier-{ms}", with "-2", "-3"… when that id is taken. */
export function newNodeId(nodes: readonly NodeConfig[], now: number): string {
  const base = `boitier-${now}`;
  const ids = new Set(nodes.map((n) => n.id));
  if (!ids.has(base)) return base;
  let k = 2;
  while (ids.has(`${base}-${k}`)) k += 1;
  return `${base}-${k}`;
}

export function newNode(nodes: readonly NodeConfig[], now: number): NodeConfig {
  const last = Math.max(0, ...nodes.map((n) => n.universeStart + n.universeCount - 1));
  return {
    id: newNodeId(nodes, now),
    name: "Nouveau boîtier",
    enabled: true,
    mode: "unicast",
    ip: "",
    broadcast: "",
    universeStart: Math.min(64, last + 1),
    universeCount: 1,
    artnetStart: 0,
    port: 6454,
  };
}

export function portAddressText(n: number): string {
  return `${n} (Net ${(n >> 8) & 127} · Sub-Net ${(n >> 4) & 15} · Univ. ${n & 15})`;
}

/** Which system's menus the notice names. */
export function platformOf(os: string | undefined, userAgent: string): "mac" | "linux" | "windows" {
  const text = os ?? userAgent;
  if (/mac|darwin/i.test(text)) return "mac";
  if (/linux/i.test(text) && !/android/i.test(text)) return "linux";
  return "windows";
}
