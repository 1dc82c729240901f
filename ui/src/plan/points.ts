// Aim points and zones of the show: defaults, lookups, the list the core aims at, new zone names.
import type { PlanPoint, Zone } from "../show/types";
import { ownerId, zoneCentreId } from "../show/ids";
import { cssColour, isObject, list, own } from "../show/safe";

export const defaultPoints: readonly PlanPoint[] = Object.freeze([
  Object.freeze({ id: 1, name: "Centre", x: 0.5, y: 0.72 }),
]) as readonly PlanPoint[];

export function pointsOf(show: unknown): PlanPoint[] {
  const points = list(own(show, "points")).filter(isObject) as unknown as PlanPoint[];
  return points.length > 0 ? points : (defaultPoints as PlanPoint[]);
}

export function zonesOf(show: unknown): Zone[] {
  return list(own(show, "zones")).filter(isObject) as unknown as Zone[];
}

export function zoneOf(show: unknown, fixtureId: number): Zone | undefined {
  const owner = ownerId(fixtureId);
  return zonesOf(show).find((zone) => list(zone.fixtures).includes(owner));
}

export function aimPointList(show: unknown): PlanPoint[] {
  return [
    ...pointsOf(show),
    ...zonesOf(show).map((zone) => ({ id: zoneCentreId(zone.id), name: zone.name, x: zone.x, y: zone.y })),
  ];
}

export function homePointOf(show: unknown, fixtureId: number): PlanPoint {
  const zone = zoneOf(show, fixtureId);
  if (zone) return { id: zoneCentreId(zone.id), name: zone.name, x: zone.x, y: zone.y };
  return pointsOf(show)[0]!;
}

export const zonePalette: readonly string[] = [
  "#FF5A00",
  "#00B4FF",
  "#19D14A",
  "#FF00C8",
  "#FFCE61",
  "#8A00FF",
  "#FF2A2A",
  "#00E5C0",
];

export const zoneNameSuggestions: readonly string[] = ["Piste", "Bar", "Scène", "Terrasse", "Entrée", "Salle"];

export function newZoneName(zones: readonly Zone[]): string {
  const taken = new Set(zones.map((zone) => String(zone.name).toLowerCase()));
  const suggestion = zoneNameSuggestions.find((name) => !taken.has(name.toLowerCase()));
  if (suggestion) return suggestion;
  let n = 1;
  while (taken.has(`zone ${n}`)) n += 1;
  return `Zone ${n}`;
}

export function newZoneColour(zones: readonly Zone[]): string {
  const used = new Set(zones.map((zone) => zone.color));
  return zonePalette.find((colour) => !used.has(colour)) ?? zonePalette[zones.length % zonePalette.length]!;
}

// A zone's colour as drawn: only "#RRGGBB" from a document reaches the style sheet.
export function zoneColour(zone: Zone, index = 0): string {
  return cssColour(zone.color, zonePalette[((index % zonePalette.length) + zonePalette.length) % zonePalette.length]!);
}
