// The palette strip: automatic groups, colours, stored positions and effects, and executors built from them.
import { useMemo, useState, type MouseEvent, type ReactNode } from "react";
import { cmdKeyText } from "../common/cmdKey";
import { Marquee } from "../common/Marquee";
import { pluralCount } from "../common/text";
import { expandFixtures } from "../show/fixtures";
import { isTubeId } from "../show/ids";
import { executorsFull, positionSlot, type BuildItem } from "../show/operations";
import { text } from "../show/safe";
import { showStore } from "../show/showStore";
import { useUiStore } from "../stores/uiStore";
import { CreateExecutorMenu } from "./CreateExecutorMenu";
import "./programmer.css";
import {
  autoGroups,
  groupName,
  kPositionSlots,
  paletteColours,
  paletteEffects,
  paletteWords,
  sameIds,
  type PaletteKind,
} from "./palettes";

interface Picks {
  kind: PaletteKind;
  items: number[];
}

interface TileProps {
  index: number;
  name: string;
  sc?: string;
  title: string;
  on?: boolean;
  empty?: boolean;
  pick?: number;
  background?: string;
  onClick(event: MouseEvent): void;
  onContextMenu?(event: MouseEvent): void;
}

function Tile({ index, name, sc, title, on, empty, pick, background, onClick, onContextMenu }: TileProps) {
  const classes = ["tile"];
  if (on) classes.push("tile--on");
  if (empty) classes.push("tile--empty");
  if (pick !== undefined) classes.push("tile--picked");
  if (background) classes.push("tile--swatch");
  return (
    <button
      type="button"
      className={classes.join(" ")}
      data-sc={sc}
      title={title}
      aria-pressed={on}
      style={background ? { background } : undefined}
      onClick={onClick}
      onContextMenu={onContextMenu}
    >
      <span className="tile__num">{index + 1}</span>
      <Marquee className="tile__name">{name}</Marquee>
      {pick !== undefined ? <span className="tile__badge">{pick}</span> : null}
    </button>
  );
}

function Pool({ title, count, children }: { title: string; count: string; children: ReactNode }) {
  return (
    <section className="pool" aria-label={title}>
      <div className="pool__head">
        <span className="pool__title">{title}</span>
        <span className="pool__count">{count}</span>
      </div>
      <div className="pool__tiles">{children}</div>
    </section>
  );
}

const isCmd = (event: MouseEvent) => event.metaKey || event.ctrlKey;

function pickedText(n: number, feminine: boolean): string {
  const word = feminine ? "choisie" : "choisi";
  return `${n} ${word}${n > 1 ? "s" : ""} · clic droit`;
}

export function PalettesBar() {
  const show = showStore((s) => s.show);
  const selected = showStore((s) => s.selected);
  const effects = showStore((s) => s.effects);
  const showToast = useUiStore((s) => s.showToast);
  const [picks, setPicks] = useState<Picks | null>(null);
  const [menu, setMenu] = useState<{ kind: PaletteKind; x: number; y: number } | null>(null);
  const [lastGroup, setLastGroup] = useState<string | null>(null);

  const expanded = expandFixtures(show);
  const groups = useMemo(() => autoGroups(expanded), [expanded]);
  const hasFixtures = expanded.length > 0;
  const cmd = cmdKeyText();
  const store = showStore.getState;

  const pickIndex = (kind: PaletteKind, index: number) => {
    if (picks?.kind !== kind) return undefined;
    const at = picks.items.indexOf(index);
    return at >= 0 ? at + 1 : undefined;
  };
  const togglePick = (kind: PaletteKind, index: number) => {
    const items = picks?.kind === kind ? picks.items : [];
    const next = items.includes(index) ? items.filter((i) => i !== index) : [...items, index];
    setPicks(next.length > 0 ? { kind, items: next } : null);
  };
  const pickCount = (kind: PaletteKind) => (picks?.kind === kind ? picks.items.length : 0);
  const openMenu = (kind: PaletteKind) => (event: MouseEvent) => {
    event.preventDefault();
    setMenu({ kind, x: event.clientX, y: event.clientY });
  };

  const positions = Array.from({ length: kPositionSlots }, (_, i) => positionSlot(show, i));
  const filled = positions.filter((p) => p !== undefined).length;
  const needSelection = () => {
    if (selected.length > 0) return false;
    showToast("Sélectionne d'abord des appareils (ou un groupe).");
    return true;
  };

  const itemsOf = (kind: PaletteKind, indexes: readonly number[]): BuildItem[] => {
    const out: BuildItem[] = [];
    for (const i of indexes) {
      if (kind === "color") {
        const c = paletteColours[i];
        if (c) out.push({ name: c.name, colour: c.hex });
      } else if (kind === "position") {
        const slot = positions[i];
        if (slot) out.push({ name: text(slot.name, `Pos. ${i + 1}`), slot: i });
      } else {
        const e = paletteEffects[i];
        if (e) out.push({ name: e.name, effect: e.kind });
      }
    }
    return out;
  };
  const allIndexes = (kind: PaletteKind): number[] => {
    if (kind === "color") return paletteColours.map((_, i) => i);
    if (kind === "position") return positions.flatMap((p, i) => (p ? [i] : []));
    return paletteEffects.map((_, i) => i);
  };

  const build = (kind: PaletteKind, which: "picked" | "all") => {
    setMenu(null);
    const indexes = which === "picked" ? (picks?.kind === kind ? picks.items : []) : allIndexes(kind);
    if (!store().selected.some((id) => !isTubeId(id))) {
      showToast("Choisis d'abord les appareils (par exemple le groupe Impairs), puis recommence.");
      return;
    }
    const result = store().buildExecutor({
      kind,
      items: itemsOf(kind, indexes),
      title: paletteWords[kind].title,
      group: groupName(groups, store().selected, lastGroup),
    });
    if (!result) {
      showToast(
        executorsFull(store().show)
          ? "Plus d'exécuteur libre : les 255 ont déjà des scènes."
          : "Rien à créer : les appareils choisis n'ont pas ces réglages (roue de couleurs, pan/tilt…).",
      );
      return;
    }
    setPicks(null);
    showToast(
      `Exécuteur ${result.exec} : ${pluralCount(result.count, "scène")}. Clique sa scène en cue pour passer à la suivante, GO pour la lancer.`,
    );
  };

  const groupTiles = Array.from({ length: 10 }, (_, i) => {
    const group = groups[i];
    if (!group) {
      return (
        <Tile
          key={i}
          index={i}
          name="vide"
          empty
          title="vide"
          onClick={() => showToast(hasFixtures ? "Les groupes personnalisés arrivent bientôt." : "Ajoute d'abord des appareils.")}
        />
      );
    }
    return (
      <Tile
        key={i}
        index={i}
        name={group.name}
        sc={`pool:group:${group.name}`}
        title={pluralCount(group.ids.length, "appareil")}
        on={sameIds(group.ids, selected)}
        onClick={(event) => {
          store().select(group.ids, event.shiftKey ? "add" : "set");
          setLastGroup(group.name);
        }}
      />
    );
  });

  const colourTiles = paletteColours.map((c, i) => (
    <Tile
      key={c.name}
      index={i}
      name={c.name}
      sc={`pool:color:${c.name}`}
      background={c.hex}
      pick={pickIndex("color", i)}
      title={`Clic : appliquer · ${cmd} + clic : choisir pour un exécuteur · clic droit : créer l'exécuteur`}
      onClick={(event) => {
        if (isCmd(event)) return togglePick("color", i);
        if (needSelection()) return;
        if (store().applyColor(c.hex) === 0) showToast("Les appareils sélectionnés n'ont pas de roue de couleurs.");
      }}
      onContextMenu={openMenu("color")}
    />
  ));

  const positionTiles = positions.map((slot, i) => {
    if (!slot) {
      return (
        <Tile
          key={i}
          index={i}
          name="vide"
          empty
          sc={`pool:position:${i}`}
          title="Clic : enregistrer la position des appareils sélectionnés"
          onClick={() => {
            if (store().selected.length === 0) {
              showToast("Sélectionne des appareils et vise-les, puis clique une case vide pour enregistrer la position.");
            } else if (store().recordPosition(i)) {
              showToast(`Position ${i + 1} enregistrée. Clic pour la rappeler, Alt + clic pour l'effacer.`);
            } else {
              showToast("Les appareils sélectionnés n'ont pas de pan/tilt.");
            }
          }}
          onContextMenu={openMenu("position")}
        />
      );
    }
    const name = text(slot.name, `Pos. ${i + 1}`);
    return (
      <Tile
        key={i}
        index={i}
        name={name}
        sc={`pool:position:${i}`}
        pick={pickIndex("position", i)}
        title={`Clic : rappeler · Alt + clic : effacer · ${cmd} + clic : choisir pour un exécuteur`}
        onClick={(event) => {
          if (isCmd(event)) return togglePick("position", i);
          if (event.altKey) {
            store().deletePosition(i);
            if (pickIndex("position", i) !== undefined) togglePick("position", i);
            showToast(`${name} effacée.`);
            return;
          }
          store().applyPosition(i);
        }}
        onContextMenu={openMenu("position")}
      />
    );
  });

  const effectTiles = paletteEffects.map((e, i) => (
    <Tile
      key={e.kind}
      index={i}
      name={e.name}
      sc={`pool:effect:${e.kind}`}
      on={effects.some((x) => x.kind === e.kind)}
      pick={pickIndex("effect", i)}
      title={`Clic : lancer ou arrêter l'effet sur la sélection · ${cmd} + clic : choisir pour un exécuteur`}
      onClick={(event) => {
        if (isCmd(event)) return togglePick("effect", i);
        if (needSelection()) return;
        if (store().toggleEffect(e.kind) === "none") showToast("Sélectionne d'abord des appareils (ou un groupe).");
      }}
      onContextMenu={openMenu("effect")}
    />
  ));

  const colourPicks = pickCount("color");
  const positionPicks = pickCount("position");
  const effectPicks = pickCount("effect");
  return (
    <div className="palettes">
      <Pool title="GROUPES" count={groups.length > 0 ? "automatiques" : "0"}>
        {groupTiles}
      </Pool>
      <Pool title="COULEURS" count={colourPicks > 0 ? pickedText(colourPicks, true) : "reliées aux roues"}>
        {colourTiles}
      </Pool>
      <Pool title="POSITIONS" count={positionPicks > 0 ? pickedText(positionPicks, true) : `${filled} / 10`}>
        {positionTiles}
      </Pool>
      <Pool
        title="EFFETS"
        count={effectPicks > 0 ? pickedText(effectPicks, false) : effects.length > 0 ? `${effects.length} en cours` : "sur la sélection"}
      >
        {effectTiles}
      </Pool>
      {menu ? (
        <CreateExecutorMenu
          kind={menu.kind}
          x={menu.x}
          y={menu.y}
          picked={pickCount(menu.kind)}
          all={allIndexes(menu.kind).length}
          onBuild={(which) => build(menu.kind, which)}
          onClearPicks={() => {
            setPicks(null);
            setMenu(null);
          }}
          onClose={() => setMenu(null)}
        />
      ) : null}
    </div>
  );
}
