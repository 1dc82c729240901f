// Colour and gobo wheels: slot swatches, half colours, spins and shakes.
import { to8 } from "../profiles/registry";
import type { ModesControl as ModesSpec, ValueRange, WheelControl } from "../profiles/types";
import { wheelPosition, wheelSlots } from "../show/colour";
import { cssColour, isFiniteNumber, list } from "../show/safe";
import { showStore } from "../show/showStore";
import { RangeChips, Row, setAttr8, ToggleButton, usableRanges } from "./controls";
import { goboPicture } from "./gobo";
import { toggleIsOn } from "./tabs";

interface WheelProps {
  wheel: WheelControl;
  value: number;
  isSet: (attr: string) => boolean;
}

function fixedRange(wheel: WheelControl, value: number): ValueRange[] {
  const slots = wheelSlots(wheel);
  const position = wheelPosition(wheel, to8(value));
  const slot = position.slot ?? slots[0];
  return slot ? [{ label: "Fixe", from: slot.value, to: slot.value }] : [];
}

const label = (v: unknown) => (typeof v === "string" ? v : "");

interface ColourWheelProps extends WheelProps {
  toggles: readonly ModesSpec[];
  valueOf: (attr: string) => number;
  halfMode: boolean;
  setHalfMode(on: boolean): void;
}

export function ColourWheelControl({ wheel, value, isSet, toggles, valueOf, halfMode, setHalfMode }: ColourWheelProps) {
  const slots = wheelSlots(wheel);
  const v8 = to8(value);
  const position = wheelPosition(wheel, v8);
  const half = isFiniteNumber(wheel.half) && wheel.half !== 0 ? wheel.half : undefined;
  const rainbow = toggles.find((t) => t.attr === "rainbow");
  const rainbowOn = rainbow !== undefined && toggleIsOn(valueOf(rainbow.attr));
  const nothingSet = !isSet(wheel.attr) && !toggles.some((t) => isSet(t.attr));
  const choose = (v: number) => {
    if (rainbow && rainbowOn) setAttr8(rainbow.attr, usableRanges(rainbow.modes)[0]?.from ?? 0);
    setAttr8(wheel.attr, v);
  };
  const halfShown = half !== undefined && (halfMode || position.half);
  return (
    <>
      <Row label="Roue">
        <RangeChips
          ranges={[...fixedRange(wheel, value), ...usableRanges(wheel.spins)]}
          value={value}
          attr={wheel.attr}
          extra={
            half !== undefined ? (
              <button
                type="button"
                className={halfShown ? "chip chip--on" : "chip"}
                title="Deux couleurs à la fois, moitié-moitié"
                onClick={() => setHalfMode(!halfMode)}
              >
                Demi-couleurs
              </button>
            ) : null
          }
        />
      </Row>
      <Row label={wheel.label}>
        <div className="swatches">
          <button
            type="button"
            className={nothingSet ? "swatch swatch--none swatch--on" : "swatch swatch--none"}
            title="Aucune couleur : la scène ne touchera pas à la couleur"
            onClick={() => showStore.getState().releaseAttrs([wheel.attr, ...toggles.map((t) => t.attr)])}
          >
            <span className="swatch__pic" />
            Aucune
          </button>
          {slots.map((slot, i) => {
            const colour = cssColour(slot.hex, "#6f6c66");
            const next = slots[(i + 1) % slots.length]!;
            const nextColour = cssColour(next.hex, colour);
            const on = position.index === i && !rainbowOn && isSet(wheel.attr);
            const inHalf = halfMode && half !== undefined;
            return (
              <button
                key={`${slot.value}-${i}`}
                type="button"
                className={on ? "swatch swatch--on" : "swatch"}
                style={on ? { boxShadow: `0 0 10px ${colour}` } : undefined}
                onClick={() => choose(inHalf ? slot.value + half : slot.value)}
              >
                <span
                  className="swatch__pic"
                  style={{ background: inHalf ? `linear-gradient(90deg, ${colour} 0 50%, ${nextColour} 50% 100%)` : colour }}
                />
                {inHalf ? `${label(slot.label)} / ${label(next.label)}` : label(slot.label)}
              </button>
            );
          })}
          {toggles.map((t) => (
            <ToggleButton key={t.attr} control={t} value={valueOf(t.attr)} swatch />
          ))}
        </div>
      </Row>
    </>
  );
}

export function GoboWheelControl({ wheel, value }: WheelProps) {
  const slots = wheelSlots(wheel);
  const position = wheelPosition(wheel, to8(value));
  const shake = position.slot?.shake;
  const ranges: ValueRange[] = [...fixedRange(wheel, value)];
  if (Array.isArray(shake) && isFiniteNumber(shake[0]) && isFiniteNumber(shake[1])) {
    ranges.push(...usableRanges([{ label: "Secoue", from: shake[0], to: shake[1] }]));
  }
  ranges.push(...usableRanges(wheel.spins).map((r) => ({ ...r, label: r.label.replace("Rotation", "Défile") })));
  return (
    <>
      <Row label="Effet">
        <RangeChips ranges={ranges} value={value} attr={wheel.attr} />
      </Row>
      <Row label={wheel.label}>
        <div className="gobos">
          {slots.map((slot, i) => (
            <button
              key={`${slot.value}-${i}`}
              type="button"
              className={position.index === i ? "gobo gobo--on" : "gobo"}
              title={i === 0 ? label(slot.label) : `${label(slot.label)} (image provisoire)`}
              onClick={() => setAttr8(wheel.attr, slot.value)}
            >
              <span className="gobo__pic" style={{ background: goboPicture(slot, i) }} />
              {i === 0 ? "Ouvert" : `G${i}`}
            </button>
          ))}
        </div>
      </Row>
    </>
  );
}

export function hasColouredSlot(wheel: WheelControl): boolean {
  return list(wheel.slots).some((s) => cssColour((s as { hex?: unknown }).hex, "") !== "");
}
