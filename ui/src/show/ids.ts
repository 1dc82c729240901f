// Virtual fixture ids: parts of multi-part fixtures, LED-tube fixtures and zone-centre aim points.

export const kPartBase = 1_000_000;
export const kPartsPerOwner = 64;
export const kTubeBase = 100_000;
export const kZoneCentreBase = 1000;

export function partId(owner: number, index: number): number {
  return kPartBase + owner * kPartsPerOwner + index;
}

export function ownerId(id: number): number {
  return id >= kPartBase ? Math.floor((id - kPartBase) / kPartsPerOwner) : id;
}

export function isTubeId(id: number): boolean {
  return id >= kTubeBase && id < kPartBase;
}

export function tubeFixtureId(index: number): number {
  return kTubeBase + index;
}

export function zoneCentreId(zoneId: number): number {
  return kZoneCentreBase + zoneId;
}

export function isValidFixtureId(id: unknown): id is number {
  return Number.isInteger(id) && (id as number) >= 1;
}
