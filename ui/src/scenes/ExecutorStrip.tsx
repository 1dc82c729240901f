// The executor cells at the bottom of the screen, then the masters and the big GO.
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent, type PointerEvent } from "react";
import { createPortal } from "react-dom";
import { useShallow } from "zustand/react/shallow";
import { cmdKeyText } from "../common/cmdKey";
import { Marquee } from "../common/Marquee";
import type { ExecutorStatus } from "../core/types";
import { showStore } from "../show/showStore";
import { execCountOf, kMaxExecutors } from "../show/operations";
import type { ExecutorRecord } from "../show/types";
import { useUiStore, type ExecutorRow } from "../stores/uiStore";
import { ExecutorMenu } from "./ExecutorMenu";
import { LevelFader } from "./LevelFader";
import { BigGoPanel, MastersPanel } from "./PlaybackPanels";
import { cuesOf, executorsOf, priorityLevels, sceneDragType, scenesOf } from "./scenes";
import "./scenes.css";

const kLongPressMs = 350;
const kLongPressPx = 8;
const kSwapPx = 6;
const kEdgePx = 40;
const kEdgeStep = 14;

const ui = () => useUiStore.getState();
const store = () => showStore.getState();

const isPick = (event: { metaKey: boolean; ctrlKey: boolean }) => event.metaKey || event.ctrlKey;

const rowMaps = new WeakMap<readonly ExecutorStatus[], Map<number, ExecutorStatus>>();

// One map per status report, so each cell's meters find their row without a search.
export function statusRow(rows: readonly ExecutorStatus[] | undefined, id: number): ExecutorStatus | undefined {
  if (!rows) return undefined;
  let map = rowMaps.get(rows);
  if (!map) {
    map = new Map(rows.map((r) => [r.id, r]));
    rowMaps.set(rows, map);
  }
  return map.get(id);
}

// The fade bar and the fader's meter change with every poll: they are drawn straight into the page,
// so a poll re-renders only the cells whose cue or activity changed.
interface Meters {
  fill: HTMLDivElement | null;
  bar: HTMLDivElement | null;
  out: number;
  progress: number;
}
const meters = new Map<number, Meters>();

function drawMeter(id: number, entry: Meters, rows: readonly ExecutorStatus[] | undefined): void {
  const row = statusRow(rows, id);
  const out = row?.active === true && Number.isFinite(row.out) ? Math.min(1, Math.max(0, row.out)) : 0;
  const progress = row?.active === true && row.progress < 1 ? Math.max(0, row.progress) : -1;
  if (entry.fill && out !== entry.out) entry.fill.style.height = `${out * 100}%`;
  if (entry.bar && progress !== entry.progress) {
    entry.bar.style.visibility = progress < 0 ? "hidden" : "visible";
    entry.bar.style.width = `${Math.max(0, progress) * 100}%`;
  }
  entry.out = out;
  entry.progress = progress;
}

function drawAllMeters(rows: readonly ExecutorStatus[] | undefined): void {
  for (const [id, entry] of meters) drawMeter(id, entry, rows);
}

function useMeterRefs(id: number) {
  const entry = useRef<Meters>({ fill: null, bar: null, out: NaN, progress: NaN });
  useLayoutEffect(() => {
    const mine = entry.current;
    meters.set(id, mine);
    drawMeter(id, mine, useUiStore.getState().status?.executors);
    return () => {
      if (meters.get(id) === mine) meters.delete(id);
    };
  }, [id]);
  return useMemo(
    () => ({
      fill: (el: HTMLDivElement | null) => {
        entry.current.fill = el;
        entry.current.out = NaN;
        if (el) drawMeter(id, entry.current, useUiStore.getState().status?.executors);
      },
      bar: (el: HTMLDivElement | null) => {
        entry.current.bar = el;
        entry.current.progress = NaN;
        if (el) drawMeter(id, entry.current, useUiStore.getState().status?.executors);
      },
    }),
    [id],
  );
}

// The shown cue index: the status row's next, within the list (a missing row or next counts as 0).
export function shownCue(row: { next: number | null } | undefined, n: number): number {
  return Math.max(0, Math.min(row?.next ?? 0, n - 1));
}

interface Swap {
  from: number;
  x: number;
  y: number;
  moved: boolean;
  target: number | null;
  label: { x: number; y: number; text: string } | null;
}

interface CellProps {
  id: number;
  record: ExecutorRecord | undefined;
  names: Map<number, string>;
  row: ExecutorRow | undefined;
  chosen: boolean;
  swapState: "source" | "target" | null;
  live: boolean;
}

function sameCell(a: CellProps, b: CellProps): boolean {
  return (
    a.id === b.id &&
    a.record === b.record &&
    a.names === b.names &&
    a.row === b.row &&
    a.chosen === b.chosen &&
    a.swapState === b.swapState &&
    a.live === b.live
  );
}

interface PopupState {
  left: number;
  bottom: number;
  hover: number | null;
}

const ExecutorCell = memo(function ExecutorCell({ id, record, names, row, chosen, swapState, live }: CellProps) {
  // Only what the cell shows of its row: progress and out are drawn by FadeBar and CellFader.
  const status = useUiStore(
    useShallow((st) => {
      const r = statusRow(st.status?.executors, id);
      return r ? { current: r.current, next: r.next, active: r.active } : undefined;
    }),
  );
  const key = cmdKeyText();
  const cues = cuesOf(record);
  const n = cues.length;
  const s = shownCue(status, n);
  const meterRefs = useMeterRefs(id);
  const nameOf = (sceneId: number | undefined) => (sceneId === undefined ? "" : (names.get(sceneId) ?? "scène supprimée"));
  const active = status?.active === true;
  const hasCurrent = status?.current !== null && status?.current !== undefined;
  const current = hasCurrent ? cues[status.current as number] : undefined;
  const flash = row?.flash === true;
  const level = row?.level ?? 0;
  const [drop, setDrop] = useState(false);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const [popup, setPopup] = useState<PopupState | null>(null);
  const press = useRef<{ x: number; y: number; timer: number; box: DOMRect; pointer: number } | null>(null);
  const swallowClick = useRef(false);

  const priority = priorityLevels.find((p) => p.value === (record?.priority ?? 0));
  const ownName = record?.name ?? "";
  const showName = ownName !== "" && (record?.named === true || !cues.some((c) => names.get(c) === ownName));

  const openPopup = () => {
    const p = press.current;
    if (!p) return;
    window.clearTimeout(p.timer);
    setPopup({ left: Math.min(p.box.left, window.innerWidth - 250), bottom: window.innerHeight - p.box.top + 4, hover: null });
  };
  const endPress = () => {
    if (press.current) window.clearTimeout(press.current.timer);
    press.current = null;
  };
  useEffect(() => endPress, []);

  const rowUnder = (x: number, y: number): number | null => {
    const el = document.elementFromPoint(x, y)?.closest<HTMLElement>("[data-cue-row]");
    if (!el || Number(el.dataset.exec) !== id) return null;
    return Number(el.dataset.cueRow);
  };

  const cueDown = (event: PointerEvent<HTMLButtonElement>) => {
    if (event.button !== 0 || isPick(event) || n === 0) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    const box = event.currentTarget.getBoundingClientRect();
    press.current = { x: event.clientX, y: event.clientY, box, pointer: event.pointerId, timer: window.setTimeout(openPopup, kLongPressMs) };
  };
  const cueMove = (event: PointerEvent<HTMLButtonElement>) => {
    const p = press.current;
    if (!p) return;
    if (!popup) {
      if (Math.hypot(event.clientX - p.x, event.clientY - p.y) > kLongPressPx) openPopup();
      return;
    }
    const hover = rowUnder(event.clientX, event.clientY);
    if (hover !== popup.hover) setPopup({ ...popup, hover });
  };
  const cueUp = (event: PointerEvent<HTMLButtonElement>, cancelled: boolean) => {
    const wasOpen = popup !== null;
    endPress();
    if (!wasOpen) return;
    swallowClick.current = !cancelled;
    const index = cancelled ? null : rowUnder(event.clientX, event.clientY);
    setPopup(null);
    if (index !== null) ui().execCue(id, index);
  };
  const cueClick = (event: MouseEvent<HTMLButtonElement>) => {
    if (swallowClick.current) {
      swallowClick.current = false;
      return;
    }
    if (isPick(event)) ui().toggleExecSel(id);
    else if (n > 0) ui().execCue(id, (s + 1) % n);
  };

  const classes = ["exec"];
  if (active) classes.push("exec--playing");
  if (chosen) classes.push("exec--chosen");
  if (drop) classes.push("exec--drop");
  if (swapState === "source") classes.push("exec--moving");
  if (swapState === "target") classes.push("exec--swap");
  if (live) classes.push("exec--live");

  return (
    <div
      className={classes.join(" ")}
      data-exec={id}
      title={`Glisse une scène ici · clic droit : scènes de l'exécuteur · ${key} + glisser sur un autre : les échanger`}
      onContextMenu={(event) => {
        event.preventDefault();
        setMenu({ x: event.clientX, y: event.clientY });
      }}
      onDragOver={(event) => {
        if (!event.dataTransfer.types.includes(sceneDragType)) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = "copy";
        if (!drop) setDrop(true);
      }}
      onDragLeave={() => setDrop(false)}
      onDrop={(event) => {
        setDrop(false);
        const text = event.dataTransfer.getData(sceneDragType);
        if (!/^\d+$/.test(text.trim())) return;
        const sceneId = Number(text.trim());
        if (!(sceneId > 0)) return;
        event.preventDefault();
        const index = store().addToExec(id, sceneId);
        if (index < 0) return;
        const name = scenesOf(store().show).find((sc) => sc.id === sceneId)?.name ?? "Scène";
        ui().showToast(`« ${name} » ajoutée à l'exécuteur ${id} (scène ${index + 1}).`);
      }}
    >
      <CellHead
        id={id}
        ownName={showName ? ownName : ""}
        priority={priority && priority.mark ? priority : undefined}
        line={current !== undefined ? nameOf(current) : n > 0 ? "à l'arrêt" : "—"}
        playing={current !== undefined}
      />
      <button
        type="button"
        className="exec__cue"
        disabled={n === 0}
        title="Scène en cue, lancée par le prochain GO · clic : la suivante · appui long : la liste, glisse et relâche sur une scène · clic droit : en choisir une"
        onPointerDown={cueDown}
        onPointerMove={cueMove}
        onPointerUp={(event) => cueUp(event, false)}
        onPointerCancel={(event) => cueUp(event, true)}
        onClick={cueClick}
      >
        <span className="exec__cuepos">{n > 0 ? `▸ ${s + 1}/${n}` : ""}</span>
        <span className="exec__cuename">{n > 0 ? nameOf(cues[s]) : "vide"}</span>
      </button>
      <div className="exec__fade">
        <div className="exec__fadebar" ref={meterRefs.bar} />
      </div>
      <div className="exec__body">
        <LevelFader
          value={level}
          lit={flash}
          meterRef={meterRefs.fill}
          height={live ? 44 : 80}
          label={`Niveau de l'exécuteur ${id}`}
          onChange={(v) => ui().setExecLevel(id, v)}
        />
        <div className="exec__btns">
          <button
            type="button"
            className="btn btn--gold exec__go"
            data-sc={`exec:${id}:go`}
            onClick={() => {
              if (n === 0) ui().showToast(`L'exécuteur ${id} est vide : glisse une scène dessus depuis l'onglet Scènes.`);
              else ui().execGo(id);
            }}
          >
            GO
          </button>
          {(active || hasCurrent) && !flash ? (
            <button
              type="button"
              className="btn btn--stop exec__stop"
              data-sc={`exec:${id}:flash`}
              title="Stop : couper l'exécuteur"
              aria-label={`Couper l'exécuteur ${id}`}
              onClick={() => ui().execRelease(id)}
            >
              ■
            </button>
          ) : (
            <button
              type="button"
              className={flash ? "btn exec__flash exec__flash--on" : "btn exec__flash"}
              data-sc={`exec:${id}:flash`}
              aria-label={`Flash de l'exécuteur ${id}`}
              onPointerDown={(event) => {
                if (event.button === 0 && !isPick(event)) ui().setExecFlash(id, true);
              }}
              onPointerUp={() => {
                if (useUiStore.getState().executors[id - 1]?.flash) ui().setExecFlash(id, false);
              }}
              onPointerLeave={() => {
                if (useUiStore.getState().executors[id - 1]?.flash) ui().setExecFlash(id, false);
              }}
            >
              FL
            </button>
          )}
        </div>
      </div>
      <div className="exec__pct">{flash ? 100 : Math.round(level * 100)} %</div>
      {popup
        ? createPortal(
            <div className="cuepop" style={{ left: popup.left, bottom: popup.bottom }} role="listbox">
              <div className="cuepop__title">EXÉ {id} · relâche sur une scène pour la mettre en cue</div>
              {cues.map((c, i) => (
                <div
                  key={i}
                  className={popup.hover === i ? "cuepop__row cuepop__row--hover" : "cuepop__row"}
                  data-exec={id}
                  data-cue-row={i}
                >
                  <span className="cuepop__num">{i + 1}</span>
                  <span className="cuepop__name">{nameOf(c)}</span>
                  {status?.current === i ? <span className="tag">active</span> : null}
                  {s === i ? <span className="tag tag--cue">en cue</span> : null}
                </div>
              ))}
            </div>,
            document.body,
          )
        : null}
      {menu ? <ExecutorMenu id={id} x={menu.x} y={menu.y} close={() => setMenu(null)} /> : null}
    </div>
  );
}, sameCell);

// The number, priority, name and playing scene: memoised apart so that a poll redraws only the meters.
const CellHead = memo(function CellHead({
  id,
  ownName,
  priority,
  line,
  playing,
}: {
  id: number;
  ownName: string;
  priority: { label: string; mark: string } | undefined;
  line: string;
  playing: boolean;
}) {
  const key = cmdKeyText();
  const [renaming, setRenaming] = useState(false);
  return (
    <div
      className="exec__head"
      title={`${key} + clic : choisir pour le grand GO (ou retirer)`}
      onClick={(event) => {
        if (isPick(event)) ui().toggleExecSel(id);
      }}
    >
      <div className="exec__top">
        {renaming ? (
          <RenameField id={id} initial={store().show.executors?.find((e) => e.id === id)?.name ?? ""} done={() => setRenaming(false)} />
        ) : (
          <span
            className="exec__num"
            onContextMenu={(event) => {
              event.preventDefault();
              event.stopPropagation();
              setRenaming(true);
            }}
          >
            EXÉ {id}
          </span>
        )}
        {priority ? (
          <span className="exec__prio" title={`Priorité ${priority.label.toLowerCase()}`}>
            {priority.mark}
          </span>
        ) : null}
        {ownName !== "" && !renaming ? <Marquee className="exec__name">· {ownName}</Marquee> : null}
      </div>
      <Marquee className="exec__scene" title={playing ? `Scène active : ${line}` : undefined}>
        {line}
      </Marquee>
    </div>
  );
});

function RenameField({ id, initial, done }: { id: number; initial: string; done: () => void }) {
  const [text, setText] = useState(initial);
  const cancelled = useRef(false);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.select(), []);
  return (
    <input
      ref={field}
      className="input exec__rename"
      value={text}
      placeholder={`EXÉ ${id}`}
      aria-label={`Nom de l'exécuteur ${id}`}
      autoFocus
      onChange={(event) => setText(event.target.value)}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === "Enter") field.current?.blur();
        else if (event.key === "Escape") {
          cancelled.current = true;
          done();
        }
      }}
      onBlur={() => {
        if (!cancelled.current) store().renameExecutor(id, text.trim());
        done();
      }}
    />
  );
}

export function ExecutorStrip() {
  const show = showStore((st) => st.show);
  const rows = useUiStore((st) => st.executors);
  const execSel = useUiStore((st) => st.execSel);
  const live = useUiStore((st) => st.mode === "live");
  const listRef = useRef<HTMLDivElement>(null);
  const [swap, setSwap] = useState<Swap | null>(null);
  const swapRef = useRef<Swap | null>(null);
  const swallow = useRef(false);

  const count = execCountOf(show);
  const names = useMemo(() => new Map(scenesOf(show).map((sc) => [sc.id, sc.name])), [show.scenes]); // eslint-disable-line react-hooks/exhaustive-deps
  const records = useMemo(() => new Map(executorsOf(show).map((e) => [e.id, e])), [show.executors]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(
    () =>
      useUiStore.subscribe((st, prev) => {
        if (st.status !== prev.status) drawAllMeters(st.status?.executors);
      }),
    [],
  );

  const previousCount = useRef(count);
  useEffect(() => {
    if (count > previousCount.current && listRef.current) listRef.current.scrollLeft = listRef.current.scrollWidth;
    previousCount.current = count;
  }, [count]);

  // A vertical wheel over the list scrolls it sideways, unless it starts on a fader.
  useEffect(() => {
    const element = listRef.current;
    if (!element) return undefined;
    const onWheel = (event: WheelEvent) => {
      if ((event.target as Element | null)?.closest(".fader") || event.deltaY === 0) return;
      element.scrollLeft += event.deltaY;
    };
    element.addEventListener("wheel", onWheel, { passive: true });
    return () => element.removeEventListener("wheel", onWheel);
  }, []);

  const update = (next: Swap | null) => {
    swapRef.current = next;
    setSwap(next);
  };
  const cellAt = (x: number, y: number): number | null => {
    const el = document.elementFromPoint(x, y)?.closest<HTMLElement>("[data-exec]");
    const v = el && el.classList.contains("exec") ? Number(el.dataset.exec) : NaN;
    return Number.isInteger(v) ? v : null;
  };

  const onPointerDownCapture = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0 || !isPick(event)) return;
    const cell = (event.target as Element).closest<HTMLElement>(".exec[data-exec]");
    if (!cell) return;
    // The swap comes first: the fader and buttons of the cell do not see this press.
    event.stopPropagation();
    update({ from: Number(cell.dataset.exec), x: event.clientX, y: event.clientY, moved: false, target: null, label: null });
  };
  useEffect(() => {
    if (!swap) return undefined;
    const onMove = (event: globalThis.PointerEvent) => {
      const st = swapRef.current;
      if (!st) return;
      if (!st.moved && Math.hypot(event.clientX - st.x, event.clientY - st.y) < kSwapPx) return;
      const list = listRef.current;
      if (list) {
        const box = list.getBoundingClientRect();
        if (event.clientX < box.left + kEdgePx) list.scrollLeft -= kEdgeStep;
        else if (event.clientX > box.right - kEdgePx) list.scrollLeft += kEdgeStep;
      }
      const target = cellAt(event.clientX, event.clientY);
      const text = target !== null && target !== st.from ? `EXÉ ${st.from} ⇄ ${target}` : `EXÉ ${st.from} → …`;
      update({ ...st, moved: true, target, label: { x: event.clientX + 14, y: event.clientY - 34, text } });
    };
    const onUp = () => {
      const st = swapRef.current;
      update(null);
      if (!st || !st.moved) return;
      swallow.current = true;
      if (st.target !== null && st.target !== st.from) {
        ui().swapExecs(st.from, st.target);
        ui().showToast(`Exécuteurs ${st.from} et ${st.target} échangés.`);
      }
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
    window.addEventListener("pointercancel", onUp);
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      window.removeEventListener("pointercancel", onUp);
    };
  }, [swap !== null]); // eslint-disable-line react-hooks/exhaustive-deps

  const ids = Array.from({ length: count }, (_, i) => i + 1);
  return (
    <>
      <div
        className="execs__list"
        ref={listRef}
        onPointerDownCapture={onPointerDownCapture}
        onClickCapture={(event) => {
          if (!swallow.current) return;
          swallow.current = false;
          event.stopPropagation();
          event.preventDefault();
        }}
      >
        {ids.map((id) => (
          <ExecutorCell
            key={id}
            id={id}
            record={records.get(id)}
            names={names}
            row={rows[id - 1]}
            chosen={execSel.includes(id)}
            swapState={swap?.moved ? (swap.from === id ? "source" : swap.target === id ? "target" : null) : null}
            live={live}
          />
        ))}
        <button
          type="button"
          className="exec exec--add"
          disabled={count >= kMaxExecutors}
          title={count >= kMaxExecutors ? "255 exécuteurs au plus" : "Ajouter un exécuteur"}
          aria-label="Ajouter un exécuteur"
          onClick={() => store().addExecutor()}
        >
          +
        </button>
      </div>
      <MastersPanel />
      <BigGoPanel />
      {swap?.label ? (
        <div className="swaplabel" style={{ left: swap.label.x, top: swap.label.y }}>
          {swap.label.text}
        </div>
      ) : null}
    </>
  );
}
