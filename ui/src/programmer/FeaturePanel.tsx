// The controls of one feature tab for the first chosen fixture, applied to every chosen one.
import type { ActionControl, FixtureProfile, FaderControl as FaderSpec, ModesControl as ModesSpec, WheelControl } from "../profiles/types";
import { programmerValue } from "../show/fixtures";
import { showStore } from "../show/showStore";
import type { ExpandedFixture } from "../show/types";
import { AimChips } from "./AimChips";
import { ActionButtons, FaderControl, ModesControl, ToggleControls } from "./controls";
import { PositionPad } from "./PositionPad";
import { isToggleControl, tabControls } from "./tabs";
import { ColourWheelControl, GoboWheelControl, hasColouredSlot } from "./wheels";

interface Props {
  profile: FixtureProfile;
  first: ExpandedFixture;
  fixtures: readonly ExpandedFixture[];
  tab: string;
  halfModes: Readonly<Record<string, boolean>>;
  setHalfMode(attr: string, on: boolean): void;
}

export function FeaturePanel({ profile, first, fixtures, tab, halfModes, setHalfMode }: Props) {
  const values = showStore((s) => s.values);
  const controls = tabControls(profile, tab);
  const valueOf = (attr: string) => programmerValue(values, first, attr);
  const isSet = (attr: string) => `${first.id}.${attr}` in values;
  const wheels = controls.filter((c): c is WheelControl => c.type === "wheel");
  const toggles = controls.filter((c): c is ModesSpec => isToggleControl(c));
  const colourWheel = wheels.find(hasColouredSlot);
  const actions = controls.filter((c): c is ActionControl => c.type === "action");
  const lampNote = tab === "lamp" && actions.some((a) => String(a.label ?? "").toLowerCase().includes("lampe"));

  const list = (
    <div className="fpanel__list">
      {tab === "position" ? <AimChips first={first} /> : null}
      {wheels.map((w, i) =>
        w === colourWheel ? (
          <ColourWheelControl
            key={`${w.attr}-${i}`}
            wheel={w}
            value={valueOf(w.attr)}
            isSet={isSet}
            toggles={toggles}
            valueOf={valueOf}
            halfMode={halfModes[w.attr] === true}
            setHalfMode={(on) => setHalfMode(w.attr, on)}
          />
        ) : (
          <GoboWheelControl key={`${w.attr}-${i}`} wheel={w} value={valueOf(w.attr)} isSet={isSet} />
        ),
      )}
      {colourWheel ? null : <ToggleControls toggles={toggles} valueOf={valueOf} />}
      {controls.map((c, i) => {
        if (c.type === "fader") return <FaderControl key={`${c.attr}-${i}`} control={c as FaderSpec} value={valueOf(c.attr)} />;
        if (c.type === "modes" && !isToggleControl(c)) {
          return <ModesControl key={`${c.attr}-${i}`} control={c} value={valueOf(c.attr)} />;
        }
        return null;
      })}
      <ActionButtons actions={actions} />
      {lampNote ? (
        <div className="note">
          Lampe à décharge : la commande est tenue quelques secondes. Après extinction, compter environ 20 minutes avant de la
          rallumer.
        </div>
      ) : null}
    </div>
  );
  if (tab !== "position") return <div className="fpanel">{list}</div>;
  return (
    <div className="fpanel fpanel--position">
      <PositionPad first={first} fixtures={fixtures} />
      {list}
    </div>
  );
}
