// The programmer's feature tabs: their order, attributes, one-line summaries, toggles and encoders.
import { controlFor, controlGroups, inRange, to16, to8, valueText } from "../profiles/registry";
import type { FixtureProfile, ProfileControl, ValueRange, WheelControl } from "../profiles/types";
import { programmerTabs } from "../profiles/types";
import { fixtureColour, wheelPosition, wheelSlots } from "../show/colour";
import { programmerValue } from "../show/fixtures";
import { clamp01, isFiniteNumber, isObject, list } from "../show/safe";
import type { ExpandedFixture } from "../show/types";

export function tabLabel(tab: string): string {
  return programmerTabs.find((t) => t.tab === tab)?.label ?? tab;
}

// The controls of one tab, in profile order; malformed entries are left out.
export function tabControls(profile: FixtureProfile | undefined, tab: string): ProfileControl[] {
  const out: ProfileControl[] = [];
  for (const group of controlGroups(profile)) {
    if (group.tab !== tab) continue;
    for (const control of list(group.controls)) {
      if (isObject(control) && typeof control.attr === "string" && typeof control.type === "string") {
        out.push(control as unknown as ProfileControl);
      }
    }
  }
  return out;
}

// The profile's tabs without "lamp", then effects, lamp, and matrix when there are tubes.
export function tabList(profile: FixtureProfile | undefined, hasFixture: boolean, hasTubes: boolean): string[] {
  const tabs: string[] = [];
  if (hasFixture) {
    for (const group of controlGroups(profile)) {
      const tab = group.tab;
      if (typeof tab !== "string" || tab === "lamp" || tab === "effects" || tab === "matrix" || tabs.includes(tab)) continue;
      tabs.push(tab);
    }
    tabs.push("effects");
    if (controlGroups(profile).some((g) => g.tab === "lamp")) tabs.push("lamp");
  }
  if (hasTubes) tabs.push("matrix");
  return tabs;
}

export function tabAttributes(profile: FixtureProfile | undefined, tab: string): string[] {
  const attrs = tabControls(profile, tab)
    .filter((c) => c.type !== "action")
    .map((c) => c.attr);
  if (tab === "position") attrs.push("aim");
  return [...new Set(attrs)];
}

// A two-choice "modes" control whose first choice is "Sans": drawn as an on/off toggle.
export function isToggleControl(control: ProfileControl | undefined): boolean {
  if (control?.type !== "modes") return false;
  const modes = list(control.modes) as ValueRange[];
  if (modes.length !== 2) return false;
  const single = (r: ValueRange | undefined) => isObject(r) && r.from === r.to;
  return single(modes[0]) && single(modes[1]) && modes[0]!.label === "Sans";
}

export function toggleIsOn(value: number): boolean {
  return to8(value) >= 128;
}

function summaryText(profile: FixtureProfile | undefined, fixture: ExpandedFixture, values: Record<string, number>, attr: string): string {
  if (!controlFor(profile, attr)) return "";
  return valueText(profile, attr, programmerValue(values, fixture, attr));
}

function joined(parts: readonly string[]): string {
  return parts.filter((p) => p !== "").join(" · ");
}

export function tabSummary(
  profile: FixtureProfile | undefined,
  fixture: ExpandedFixture,
  values: Record<string, number>,
  tab: string,
): string {
  const text = (attr: string) => summaryText(profile, fixture, values, attr);
  const on = (attr: string) => controlFor(profile, attr) !== undefined && toggleIsOn(programmerValue(values, fixture, attr));
  switch (tab) {
    case "intensity":
      return joined([text("dimmer"), text("strobe").toLowerCase()]);
    case "color":
      return fixtureColour(fixture, values).label;
    case "gobo":
      return text("gobo");
    case "beam": {
      const p1 = on("prism1");
      const p2 = on("prism2");
      const prism = p1 && p2 ? "Prismes 1 + 2" : p1 ? "Prisme 1" : p2 ? "Prisme 2" : "Sans prisme";
      return joined([prism, on("frost") ? "frost" : "", controlFor(profile, "focus") ? `focus ${text("focus")}` : ""]);
    }
    case "position":
      return `${text("pan")} / ${text("tilt")}`;
    case "lamp":
      return "Allumer, éteindre, reset";
    case "laser":
      return joined([text("laserPattern"), text("laserColor"), text("laserMode")]);
    case "strobe":
      return joined([text("strobeRate"), text("strobeDur"), text("strobeFx")]);
    case "fog":
      return joined([text("fog"), text("fogFan")]);
    case "special": {
      const n = tabControls(profile, "special").filter(
        (c) => c.type !== "action" && `${fixture.id}.${c.attr}` in values,
      ).length;
      return n === 0 ? "" : `${n} réglé${n > 1 ? "s" : ""}`;
    }
    default:
      return "";
  }
}

export interface EncoderSpec {
  label: string;
  value: number;
  text: string;
  steps?: number;
  attr: string;
  // The 16-bit value a position 0..1 sets.
  toValue(position: number): number;
}

function rangePosition(range: ValueRange, v8: number): number {
  return range.to === range.from ? 0 : clamp01((v8 - range.from) / (range.to - range.from));
}

function rangeEncoder(label: string, attr: string, range: ValueRange, v8: number): EncoderSpec {
  const p = rangePosition(range, v8);
  return {
    label,
    attr,
    value: p,
    text: `${Math.round(p * 100)} %`,
    toValue: (x) => to16(Math.round(range.from + (range.to - range.from) * clamp01(x))),
  };
}

// The real range (ends differ) holding the value, first in list order.
function activeRealRange(ranges: unknown, v8: number): ValueRange | undefined {
  const hit = (list(ranges) as ValueRange[]).find((r) => inRange(r, v8));
  return hit && isFiniteNumber(hit.from) && isFiniteNumber(hit.to) && hit.from !== hit.to ? hit : undefined;
}

function wheelEncoders(profile: FixtureProfile | undefined, wheel: WheelControl, value: number): EncoderSpec[] {
  const slots = wheelSlots(wheel);
  const n = slots.length;
  const v8 = to8(value);
  const position = wheelPosition(wheel, v8);
  const out: EncoderSpec[] = [
    {
      label: String(wheel.label ?? "").toUpperCase(),
      attr: wheel.attr,
      steps: n,
      value: n > 1 && position.index >= 0 ? position.index / (n - 1) : 0,
      text: position.slot && typeof position.slot.label === "string" ? position.slot.label : valueText(profile, wheel.attr, value),
      toValue: (x) => {
        const slot = slots[Math.round(clamp01(x) * Math.max(0, n - 1))];
        return slot ? to16(slot.value) : value;
      },
    },
  ];
  const spin = activeRealRange(wheel.spins, v8);
  if (spin) out.push(rangeEncoder("VITESSE", wheel.attr, spin, v8));
  return out;
}

export function encodersFor(profile: FixtureProfile | undefined, fixture: ExpandedFixture, values: Record<string, number>, tab: string): EncoderSpec[] {
  const out: EncoderSpec[] = [];
  for (const control of tabControls(profile, tab)) {
    const value = programmerValue(values, fixture, control.attr);
    if (control.type === "fader") {
      out.push({
        label: String(control.label ?? "").toUpperCase(),
        attr: control.attr,
        value: clamp01(value / 65535),
        text: valueText(profile, control.attr, value),
        toValue: (x) => clamp01(x) * 65535,
      });
    } else if (control.type === "wheel") {
      out.push(...wheelEncoders(profile, control, value));
    } else if (control.type === "modes" && !isToggleControl(control)) {
      const v8 = to8(value);
      const range = activeRealRange(control.modes, v8);
      if (range) out.push(rangeEncoder(`${control.label} · ${range.label}`.toUpperCase(), control.attr, range, v8));
    }
  }
  const dimmer = controlFor(profile, "dimmer");
  if (tab !== "intensity" && dimmer?.type === "fader" && out.length < 4) {
    const value = programmerValue(values, fixture, "dimmer");
    out.push({
      label: "GRADATEUR",
      attr: "dimmer",
      value: clamp01(value / 65535),
      text: valueText(profile, "dimmer", value),
      toValue: (x) => clamp01(x) * 65535,
    });
  }
  return out.slice(0, 4);
}

