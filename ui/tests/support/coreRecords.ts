// A reader of the compiled show records written from the core's rules: what the core would refuse.

type Kind =
  | { t: "u8" | "u16" | "u32" | "i32" | "f32" | "bool" | "string" | "any" }
  | { t: "list"; of: Kind }
  | { t: "array"; of: Kind; length: number }
  | { t: "enum"; names: readonly string[] }
  | { t: "nullable"; of: Kind }
  | { t: "record"; name: string; fields: readonly Field[] };

type Field = [key: string, kind: Kind, required: boolean];

const u8: Kind = { t: "u8" };
const u16: Kind = { t: "u16" };
const u32: Kind = { t: "u32" };
const i32: Kind = { t: "i32" };
const f32: Kind = { t: "f32" };
const bool: Kind = { t: "bool" };
const str: Kind = { t: "string" };
const listOf = (of: Kind): Kind => ({ t: "list", of });
const rgb: Kind = { t: "array", of: u8, length: 3 };

const effectKinds = [
  "circle", "eight", "wave", "sweep", "ballet", "stab", "pulse", "chase",
  "sparkle", "hit", "bounce", "center", "roll", "oddEven", "halves", "colors",
];
const patterns = [
  "solid", "alternate", "halves", "center", "topBottom", "gradient", "checker", "rainbow", "stars", "sparks",
  "candles", "waveLine", "scanner", "curtain", "chevrons", "ripples", "equalizer", "rain", "chaseGroups",
  "flipTubes", "flipSides",
];
const motions = ["still", "swap", "scroll", "wave", "chase", "pulse", "sparkle", "strobe"];
const directions = ["right", "left", "up", "down"];

const channelOut: Kind = {
  t: "record",
  name: "ChannelOut",
  fields: [["attr", str, true], ["fine", bool, false], ["default", u16, false], ["intensity", bool, false], ["fade", bool, false]],
};
export const fixtureOut: Kind = {
  t: "record",
  name: "FixtureOut",
  fields: [["colors", listOf(rgb), false], ["id", u32, true], ["universe", u32, true], ["address", u32, true], ["channels", listOf(channelOut), true]],
};
const cueValue: Kind = { t: "record", name: "CueValue", fields: [["fixture", u32, true], ["attr", str, true], ["value", u16, true]] };
export const effectSpec: Kind = {
  t: "record",
  name: "EffectSpec",
  fields: [["kind", { t: "enum", names: effectKinds }, true], ["fixtures", listOf(u32), true], ["beats", f32, true], ["size", f32, true], ["colors", listOf(u16), false]],
};
export const matrixLook: Kind = {
  t: "record",
  name: "MatrixLook",
  fields: [
    ["pattern", { t: "enum", names: patterns }, true],
    ["colors", listOf(rgb), true],
    ["motion", { t: "enum", names: motions }, true],
    ["beats", f32, true],
    ["size", f32, true],
    ["dir", { t: "enum", names: directions }, true],
    ["level", f32, true],
    ["follow", listOf({ t: "nullable", of: listOf(u32) }), false],
  ],
};
const cueOut: Kind = {
  t: "record",
  name: "CueOut",
  fields: [["values", listOf(cueValue), true], ["effects", listOf(effectSpec), false], ["matrix", { t: "nullable", of: matrixLook }, false], ["fade", f32, false]],
};
export const executorOut: Kind = { t: "record", name: "ExecutorOut", fields: [["id", u8, true], ["cues", listOf(cueOut), true], ["priority", i32, false]] };
const aimFixture: Kind = {
  t: "record",
  name: "AimFixture",
  fields: [
    ["id", u32, true], ["x", f32, true], ["y", f32, true], ["h", f32, true], ["panDeg", f32, true], ["tiltDeg", f32, true],
    ["panOff", f32, true], ["tiltOff", f32, true], ["panSign", f32, true], ["tiltSign", f32, true], ["panRef", f32, true],
    ["calibrated", bool, true], ["window", { t: "array", of: u16, length: 4 }, true], ["home", u16, false],
  ],
};
export const aimPoint: Kind = { t: "record", name: "AimPoint", fields: [["id", u16, true], ["x", f32, true], ["y", f32, true]] };
const aimSetup: Kind = { t: "record", name: "AimSetup", fields: [["fixtures", listOf(aimFixture), true], ["points", listOf(aimPoint), true]] };

const kF32Max = 3.4028234663852886e38;

// JSON text writes integers of 1e21 and more with an exponent, which the core reads as a fraction.
function integer(v: unknown, lo: number, hi: number, name: string): string | null {
  if (typeof v !== "number" || !Number.isInteger(v) || Math.abs(v) >= 1e21) return `invalid type: expected ${name}`;
  return v >= lo && v <= hi ? null : `invalid value: ${v}, expected ${name}`;
}

function read(v: unknown, kind: Kind, path: string): string | null {
  const at = (e: string | null) => (e === null ? null : `${path}: ${e}`);
  switch (kind.t) {
    case "any":
      return null;
    case "u8":
      return at(integer(v, 0, 255, "u8"));
    case "u16":
      return at(integer(v, 0, 65535, "u16"));
    case "u32":
      return at(integer(v, 0, 4294967295, "u32"));
    case "i32":
      return at(integer(v, -2147483648, 2147483647, "i32"));
    case "f32":
      // Stricter than the reader: an overflowing number would become an infinity.
      return typeof v === "number" && Number.isFinite(v) && Math.abs(v) <= kF32Max ? null : at("expected a finite f32");
    case "bool":
      return typeof v === "boolean" ? null : at("expected a boolean");
    case "string":
      return typeof v === "string" ? null : at("expected a string");
    case "enum":
      return typeof v === "string" && kind.names.includes(v) ? null : at(`unknown variant ${JSON.stringify(v)}`);
    case "nullable":
      return v === null ? null : read(v, kind.of, path);
    case "list":
    case "array": {
      if (!Array.isArray(v)) return at("expected a sequence");
      if (kind.t === "array" && v.length !== kind.length) return at(`invalid length ${v.length}`);
      for (let i = 0; i < v.length; i += 1) {
        const e = read(v[i], kind.of, `${path}[${i}]`);
        if (e) return e;
      }
      return null;
    }
    case "record": {
      if (Array.isArray(v)) {
        if (v.length > kind.fields.length) return at("fewer elements in array");
        for (let i = 0; i < kind.fields.length; i += 1) {
          const [key, k, required] = kind.fields[i]!;
          if (i >= v.length) {
            if (required) return at(`struct ${kind.name} with ${kind.fields.length} elements`);
            continue;
          }
          const e = read(v[i], k, `${path}.${key}`);
          if (e) return e;
        }
        return null;
      }
      if (typeof v !== "object" || v === null) return at(`expected struct ${kind.name}`);
      const obj = v as Record<string, unknown>;
      for (const [key, k, required] of kind.fields) {
        if (!Object.prototype.hasOwnProperty.call(obj, key)) {
          if (required) return at(`missing field \`${key}\``);
          continue;
        }
        const e = read(obj[key], k, `${path}.${key}`);
        if (e) return e;
      }
      return null;
    }
  }
}

// What reaches the core is JSON text: NaN becomes null, undefined keys vanish.
function wire(value: unknown): unknown {
  return JSON.parse(JSON.stringify(value));
}

// The first refusal "set_show" would answer for these arguments, or null when the core takes them.
export function setShowRefusal(args: { show: unknown; fixtures: unknown; executors: unknown; aim: unknown }): string | null {
  const a = wire(args) as Record<string, unknown>;
  for (const key of ["show", "fixtures", "executors", "aim"]) {
    if (!Object.prototype.hasOwnProperty.call(a, key)) return `missing required key ${key}`;
  }
  const e = read(a.fixtures, listOf(fixtureOut), "fixtures") ?? read(a.executors, listOf(executorOut), "executors") ?? read(a.aim, aimSetup, "aim");
  if (e) return e;
  for (const f of a.fixtures as { id: number; universe: number; address: number }[]) {
    if (f.address !== 0 && (f.universe < 1 || f.universe > 64 || f.address > 512)) {
      return `Adresse impossible pour l'appareil ${f.id} : univers ${f.universe}, adresse ${f.address}`;
    }
  }
  return null;
}

export function setPointsRefusal(points: unknown): string | null {
  return read(wire(points), listOf(aimPoint), "points");
}

export function setEffectsRefusal(effects: unknown): string | null {
  return read(wire(effects), listOf(effectSpec), "effects");
}

export function setMatrixRefusal(look: unknown): string | null {
  return read(wire(look), { t: "nullable", of: matrixLook }, "look");
}

export function setValuesRefusal(changes: unknown): string | null {
  return read(
    wire(changes),
    listOf({ t: "record", name: "ValueChange", fields: [["fixture", u32, true], ["attr", str, true], ["value", { t: "nullable", of: u16 }, true]] }),
    "changes",
  );
}
