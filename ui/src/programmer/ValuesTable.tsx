// What the programmer holds for the chosen fixtures, one row each, by the first profile's columns.
import { memo, useState } from "react";
import { colourWheel, controlFor, findProfile, to8, valueText } from "../profiles/registry";
import type { FixtureProfile, ValueColumn } from "../profiles/types";
import { fixtureColour, mixedEmitters, mixesColour, secondaryColourGroups, wheelPosition } from "../show/colour";
import { fixtureHasAttr, programmerValue } from "../show/fixtures";
import { clamp01, isObject, list } from "../show/safe";
import { showStore } from "../show/showStore";
import type { ExpandedFixture } from "../show/types";
import { goboPicture } from "./gobo";
import { fixtureLabel } from "./palettes";
import { isToggleControl, toggleIsOn } from "./tabs";

const kRowPx = 26;
const kVisibleRows = 12;
const kOverscan = 4;

function colourAttrsOf(profile: FixtureProfile | undefined): string[] {
  return [...mixedEmitters(profile), ...secondaryColourGroups(profile).flatMap((g) => [...g.values()])];
}

function Cell({ fixture, profile, attr, values }: { fixture: ExpandedFixture; profile: FixtureProfile | undefined; attr: string; values: Record<string, number> }) {
  const mixed = attr === "color" && !colourWheel(profile) && mixesColour(profile);
  if (!mixed && !fixtureHasAttr(fixture, attr)) return <span className="vcell dim">—</span>;
  const held = mixed ? colourAttrsOf(profile).some((a) => `${fixture.id}.${a}` in values) : `${fixture.id}.${attr}` in values;
  const cls = held ? "vcell vcell--set" : "vcell dim";
  const value = programmerValue(values, fixture, attr);
  if (attr === "color") {
    const colour = fixtureColour(fixture, values);
    return (
      <span className={cls}>
        <span className="vcell__swatch" style={{ background: colour.css }} />
        {colour.label}
      </span>
    );
  }
  if (attr === "gobo") {
    const wheel = controlFor(profile, "gobo");
    const position = wheel?.type === "wheel" ? wheelPosition(wheel, to8(value)) : undefined;
    return (
      <span className={cls}>
        <span className="vcell__gobo" style={{ background: goboPicture(position?.slot, position?.index ?? 0) }} />
        {valueText(profile, attr, value)}
      </span>
    );
  }
  if (attr === "dimmer") {
    return (
      <span className={cls}>
        <span className="vcell__bar">
          <span style={{ width: `${clamp01(value / 65535) * 100}%` }} />
        </span>
        {valueText(profile, attr, value)}
      </span>
    );
  }
  const control = controlFor(profile, attr);
  if (isToggleControl(control)) return <span className={cls}>{toggleIsOn(value) ? "Oui" : "—"}</span>;
  return <span className={cls}>{valueText(profile, attr, value)}</span>;
}

interface RowProps {
  fixture: ExpandedFixture;
  columns: readonly ValueColumn[];
  fallback: FixtureProfile | undefined;
  values: Record<string, number>;
}

const Row = memo(function Row({ fixture, columns, fallback, values }: RowProps) {
  const profile = findProfile(fixture.profile) ?? fallback;
  return (
    <div className="vrow" role="row">
      <button
        type="button"
        className="vrow__name"
        title="Ne garder que cet appareil"
        onClick={() => showStore.getState().select([fixture.id])}
      >
        {fixtureLabel(fixture)}
      </button>
      {columns.map((c) => (
        <Cell key={c.attr} fixture={fixture} profile={profile} attr={c.attr} values={values} />
      ))}
    </div>
  );
});

export function ValuesTable({ profile, fixtures }: { profile: FixtureProfile | undefined; fixtures: readonly ExpandedFixture[] }) {
  const values = showStore((s) => s.values);
  const [top, setTop] = useState(0);
  const columns = list(profile?.columns).filter(
    (c): c is ValueColumn => isObject(c) && typeof c.attr === "string",
  );
  if (fixtures.length === 0 || columns.length === 0) return null;
  // Only the rows in view are drawn: a large rig stays quick to update while a value moves.
  const start = Math.max(0, Math.floor(top / kRowPx) - kOverscan);
  const end = Math.min(fixtures.length, start + kVisibleRows + 2 * kOverscan);
  const template = `92px repeat(${columns.length}, minmax(0, 1fr))`;
  return (
    <div className="vtable" role="table" aria-label="Valeurs du programmeur" style={{ ["--vcols" as string]: template }}>
      <div className="vrow vrow--head" role="row">
        <span>APPAREIL</span>
        {columns.map((c) => (
          <span key={c.attr}>{String(c.label ?? c.attr)}</span>
        ))}
      </div>
      <div
        className="vtable__body"
        style={{ maxHeight: kRowPx * kVisibleRows }}
        onScroll={(event) => setTop(event.currentTarget.scrollTop)}
      >
        <div style={{ height: fixtures.length * kRowPx, position: "relative" }}>
          <div style={{ transform: `translateY(${start * kRowPx}px)` }}>
            {fixtures.slice(start, end).map((f) => (
              <Row key={f.id} fixture={f} columns={columns} fallback={profile} values={values} />
            ))}
          </div>
        </div>
      </div>
    </div>
  );
}
