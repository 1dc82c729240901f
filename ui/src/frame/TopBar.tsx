// The top bar: logo, mode switch, menus, show name with its fixture count, and the output pill.
import type { ReactNode } from "react";
import { pluralCount } from "../common/text";
import { showStore } from "../show/showStore";
import { useUiStore, type Mode } from "../stores/uiStore";
import { outputPill } from "./outputPill";

export function OutputPill() {
  const status = useUiStore((s) => s.status);
  const open = useUiStore((s) => s.open);
  const pill = outputPill(status);
  return (
    <button
      type="button"
      className={`pill pill--${pill.tone} topbar__pill`}
      title="Réglages des sorties DMX (Art-Net et USB)"
      onClick={() => open("artnet")}
    >
      <span className="pill__dot" />
      <span className="pill__text">{pill.text}</span>
    </button>
  );
}

function ModeSwitch() {
  const mode = useUiStore((s) => s.mode);
  const setMode = useUiStore((s) => s.setMode);
  const tab = (value: Mode, label: string) => (
    <button
      type="button"
      role="tab"
      aria-selected={mode === value}
      className={mode === value ? "seg__opt seg__opt--on" : "seg__opt"}
      onClick={() => setMode(value)}
    >
      {label}
    </button>
  );
  return (
    <div className="seg modeswitch" role="tablist" aria-label="Mode">
      {tab("prog", "PROGRAMMATION")}
      {tab("live", "LIVE")}
    </div>
  );
}

function ShowName() {
  const name = showStore((s) => s.show.name);
  const fixtures = showStore((s) => (Array.isArray(s.show.fixtures) ? s.show.fixtures.length : 0));
  const file = useUiStore((s) => s.status?.file ?? null);
  const fileName = file?.fileName ?? null;
  const dirty = file?.dirty === true;
  return (
    <div className="topbar__show">
      <span
        className="topbar__name"
        title={fileName ? `Fichier : ${fileName}.tembrin` : "Pas encore enregistré dans un fichier (Show › Enregistrer sous…)"}
      >
        {name}
      </span>
      {dirty ? (
        <span
          className="topbar__dirty"
          aria-label="modifications non enregistrées"
          title={
            fileName
              ? `Modifié depuis le dernier enregistrement dans ${fileName}.tembrin`
              : "Pas encore enregistré dans un fichier"
          }
        >
          ●
        </span>
      ) : null}
      <span className="topbar__count">{` · ${pluralCount(fixtures, "appareil")}`}</span>
    </div>
  );
}

export interface TopBarProps {
  /** The menu bar, placed after the mode switch. */
  menus?: ReactNode;
}

export function TopBar({ menus }: TopBarProps) {
  return (
    <header className="topbar">
      <div className="logo" role="img" aria-label="Tembrin DMX">
        <span className="logo__word" aria-hidden="true">
          T<i className="logo__sun" />
          MBRIN
        </span>
        <span className="logo__dmx" aria-hidden="true">
          DMX
        </span>
      </div>
      <ModeSwitch />
      {menus}
      <span className="grow" />
      <ShowName />
      <OutputPill />
    </header>
  );
}
