// "Tubes LED": the pixel interface, the wiring generator, the wiring tests and the wiring table.
import { useEffect, useRef, useState } from "react";
import { DialogFrame } from "../common/DialogFrame";
import { NumberField } from "../common/NumberField";
import { useEscapeToClose } from "../common/useEscapeToClose";
import { coreBridge } from "../core/coreBridge";
import { errorText } from "../core/invoke";
import type { ArtNetConfig, ColorOrder, Generator, Tube, TubesConfig, TubesSummary, TubeTest } from "../core/types";
import { defaultPreviewTubes } from "../core/previewTubes";
import { TubeCanvas } from "../matrix/TubeCanvas";
import { useUiStore } from "../stores/uiStore";
import { makeArm, makeSaver } from "./saver";
import "./outputs.css";

export const kTubesSaveMs = 250;
export const kBrightnessSaveMs = 120;
export const kArmMs = 4000;

const kOrders: readonly ColorOrder[] = ["RGB", "RBG", "GRB", "GBR", "BRG", "BGR"];
const kGammas = [1, 1.4, 1.8, 2.2, 2.6];
const kColourTests: readonly [string, [number, number, number]][] = [
  ["Blanc 20 %", [51, 51, 51]],
  ["Rouge", [255, 0, 0]],
  ["Vert", [0, 255, 0]],
  ["Bleu", [0, 0, 255]],
];

/** A test as the core reports it, keys in one order, so that equal tests give equal texts. */
export function testKey(test: TubeTest | null | undefined): string {
  if (!test) return "null";
  if (test.type === "identify") return JSON.stringify({ type: test.type, tube: test.tube });
  if (test.type === "color") return JSON.stringify({ type: test.type, rgb: test.rgb });
  return JSON.stringify({ type: test.type });
}

/** The node's Art-Net range when it does not hold the table's universes, else null. */
export function rangeShortfall(summary: TubesSummary | null, outputs: ArtNetConfig | null, nodeId: string) {
  const range = summary?.universes;
  const node = outputs?.nodes.find((n) => n.id === nodeId);
  if (!range || !node) return null;
  const last = node.artnetStart + node.universeCount - 1;
  if (range[0] >= node.artnetStart && range[1] <= last) return null;
  return { node, first: node.artnetStart, last, min: range[0], max: range[1] };
}

export function newTube(tubes: readonly Tube[]): Tube {
  const m = tubes.filter((t) => t.zone === "matrix").length;
  const last = tubes.at(-1);
  return {
    name: `Tube ${m + 1}`,
    zone: "matrix",
    pos: m + 1,
    led: last?.led ?? 120,
    dir: last?.dir ?? "up",
    universe: last ? last.universe + 1 : 0,
    address: 1,
  };
}

// A reply missing fields still gives a whole form (the core fills the same defaults).
function wholeConfig(reply: unknown): TubesConfig {
  const base = defaultPreviewTubes();
  const r = (reply !== null && typeof reply === "object" ? reply : {}) as Partial<TubesConfig>;
  return {
    ...base,
    ...r,
    generator: { ...base.generator, ...(r.generator ?? {}) },
    tubes: Array.isArray(r.tubes) ? r.tubes : [],
  };
}

function gammaText(g: number): string {
  return String(g).replace(".", ",");
}

export function TubesDialog() {
  const open = useUiStore((s) => s.tubesOpen);
  const outputsOpen = useUiStore((s) => s.artnetOpen);
  const running = useUiStore((s) => s.status?.tubeTest ?? null);
  const nodeRows = useUiStore((s) => s.status?.nodes);
  const [config, setConfig] = useState<TubesConfig | null>(null);
  const [summary, setSummary] = useState<TubesSummary | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [outputs, setOutputs] = useState<ArtNetConfig | null>(null);
  const [testTube, setTestTube] = useState(0);
  const [armed, setArmed] = useState(false);
  const arm = useRef(makeArm(kArmMs, setArmed)).current;
  const saver = useRef(
    makeSaver<TubesConfig>((c) => {
      coreBridge.setTubesConfig(c).then(
        (reply) => {
          setSummary(reply);
          setError(null);
          useUiStore.getState().setTubes(c);
        },
        (e: unknown) => setError(errorText(e)),
      );
    }),
  ).current;

  const close = () => useUiStore.getState().setTubesOpen(false);
  useEscapeToClose(open && !outputsOpen, close);

  useEffect(() => {
    if (!open) return;
    coreBridge.getTubesConfig().then(
      (reply) => {
        const whole = wholeConfig(reply);
        setConfig(whole);
        coreBridge.checkTubes(whole).then((sum) => setSummary(sum && Array.isArray(sum.warnings) ? sum : null), () => {});
      },
      () => {},
    );
  }, [open]);
  useEffect(() => {
    if (open && !outputsOpen) coreBridge.getArtnetConfig().then((r) => setOutputs(r && Array.isArray(r.nodes) ? r : null), () => {});
  }, [open, outputsOpen]);

  if (!open || !config) return null;

  const edit = (next: TubesConfig, delay = kTubesSaveMs) => {
    setConfig(next);
    saver.edit(next, delay);
  };
  const editGen = (patch: Partial<Generator>) => edit({ ...config, generator: { ...config.generator, ...patch } });
  const editTube = (i: number, patch: Partial<Tube>) => edit({ ...config, tubes: config.tubes.map((t, k) => (k === i ? { ...t, ...patch } : t)) });
  const toast = (text: string) => useUiStore.getState().showToast(text);
  const setTest = (test: TubeTest | null) => void coreBridge.setTubeTest(test).catch(() => {});
  const toggleTest = (test: TubeTest) => setTest(testKey(running) === testKey(test) ? null : test);
  const identify = (i: number) => {
    setTestTube(i);
    setTest({ type: "identify", tube: i });
  };
  const count = config.tubes.length;
  const chosen = Math.max(0, Math.min(testTube, count - 1));
  const identified = running?.type === "identify" ? running.tube : null;

  const adjust = async (min: number, max: number) => {
    try {
      const fresh = await coreBridge.getArtnetConfig();
      const node = fresh.nodes.find((n) => n.id === config.nodeId);
      if (!node) return;
      const next = {
        ...fresh,
        nodes: fresh.nodes.map((n) => (n.id === node.id ? { ...n, artnetStart: min, universeCount: max - min + 1 } : n)),
      };
      await coreBridge.setArtnetConfig(next);
      setOutputs(next);
      toast(`« ${node.name} » envoie maintenant les univers Art-Net ${min} à ${max}.`);
    } catch (e) {
      setError(errorText(e));
    }
  };

  const generate = async () => {
    if (!arm.press(config.tubes.length > 0)) return;
    try {
      const tubes = await coreBridge.generateTubes(config.generator, config.pxPerUniverse);
      if (!Array.isArray(tubes)) return;
      const next = { ...config, tubes };
      edit(next, 0);
      const sum = await coreBridge.checkTubes(next);
      setSummary(sum);
      setTestTube(0);
      toast("Table de câblage générée.");
      const short = rangeShortfall(sum, outputs, next.nodeId);
      if (short) await adjust(short.min, short.max);
    } catch (e) {
      setError(errorText(e));
    }
  };

  const nodes = outputs?.nodes ?? [];
  const node = nodes.find((n) => n.id === config.nodeId);
  const nodeRow = nodeRows?.find((r) => r.id === config.nodeId);
  const short = rangeShortfall(summary, outputs, config.nodeId);
  const g = config.generator;

  return (
    <DialogFrame title="Tubes LED" sub="Réglages de l'interface pixels, câblage de chaque tube et tests." close={close} wide>
      <div className="dialog__body tubes">
        <section className="tcard" aria-label="INTERFACE">
          <div className="label">INTERFACE</div>
          <label className="orow">
            <span className="oform__label">Boîtier Art-Net</span>
            <select className="input" aria-label="Boîtier Art-Net" value={config.nodeId} onChange={(e) => edit({ ...config, nodeId: e.target.value })}>
              {node ? null : <option value={config.nodeId}>?</option>}
              {nodes.map((n) => (
                <option key={n.id} value={n.id}>
                  {n.name}
                </option>
              ))}
            </select>
            <span className="muted small">
              {node ? (node.mode === "broadcast" ? `diffusion ${node.broadcast}` : node.ip || "IP à renseigner") : ""}
            </span>
            <button type="button" className="btn btn--sm" onClick={() => useUiStore.getState().setArtnetOpen(true)}>
              Modifier
            </button>
          </label>
          {nodeRow && nodeRow.state !== "sending" ? <p className="note warn">{nodeRow.message}</p> : null}
          <label className="orow">
            <span className="oform__label">Luminosité</span>
            <input
              type="range"
              min={0}
              max={100}
              aria-label="Luminosité"
              value={Math.round(config.brightness * 100)}
              onChange={(e) => edit({ ...config, brightness: Number(e.target.value) / 100 }, kBrightnessSaveMs)}
            />
            <span className="num">{`${Math.round(config.brightness * 100)} %`}</span>
          </label>
          <label className="orow">
            <span className="oform__label">Ordre couleurs</span>
            <select className="input" aria-label="Ordre couleurs" value={config.colorOrder} onChange={(e) => edit({ ...config, colorOrder: e.target.value as ColorOrder })}>
              {kOrders.map((o) => (
                <option key={o}>{o}</option>
              ))}
            </select>
          </label>
          <label className="orow">
            <span className="oform__label">Gamma</span>
            <select className="input" aria-label="Gamma" value={config.gamma} onChange={(e) => edit({ ...config, gamma: Number(e.target.value) })}>
              {kGammas.includes(config.gamma) ? null : <option value={config.gamma}>{gammaText(config.gamma)}</option>}
              {kGammas.map((v) => (
                <option key={v} value={v}>
                  {gammaText(v)}
                </option>
              ))}
            </select>
          </label>
          <div className="orow">
            <span className="oform__label">LED / univers</span>
            <NumberField value={config.pxPerUniverse} min={1} max={170} onChange={(pxPerUniverse) => edit({ ...config, pxPerUniverse })} />
            <span className="muted small">170 en général (510 canaux)</span>
          </div>
        </section>

        <section className="tcard" aria-label="CÂBLAGE AUTOMATIQUE">
          <div className="label">CÂBLAGE AUTOMATIQUE</div>
          <div className="orow">
            <span className="oform__label">Tubes</span>
            <NumberField value={g.count} min={0} max={200} width={60} onChange={(count) => editGen({ count })} />
            <span>LED</span>
            <NumberField value={g.led} min={1} max={2000} width={60} onChange={(led) => editGen({ led })} />
            <span>par tube</span>
          </div>
          <Choice label="Ordre" value={g.order} set={(order) => editGen({ order })} options={[["leftToRight", "1er tube à gauche"], ["rightToLeft", "1er tube à droite"]]} />
          <Choice
            label="Sens"
            value={g.dir}
            set={(dir) => editGen({ dir })}
            options={[["up", "LED 1 en bas"], ["down", "LED 1 en haut"], ["serpentine", "Serpentin (bas, haut, bas…)"]]}
          />
          <div className="orow">
            <span className="oform__label">Tubes à part</span>
            <NumberField value={g.extraCount} min={0} max={50} width={60} onChange={(extraCount) => editGen({ extraCount })} />
            <span>LED</span>
            <NumberField value={g.extraLed} min={1} max={2000} width={60} onChange={(extraLed) => editGen({ extraLed })} />
            <select className="input" aria-label="Sens des tubes à part" value={g.extraDir} onChange={(e) => editGen({ extraDir: e.target.value as Generator["extraDir"] })}>
              <option value="up">LED 1 à gauche</option>
              <option value="down">LED 1 à droite</option>
            </select>
          </div>
          <Choice label="Adressage" value={g.addressing} set={(addressing) => editGen({ addressing })} options={[["continuous", "À la suite"], ["onePerUniverse", "Un tube par univers"]]} />
          <div className="orow">
            <span className="oform__label">1er univers</span>
            <NumberField value={g.universe} min={0} max={32767} width={70} onChange={(universe) => editGen({ universe })} />
            <span>Adresse</span>
            <NumberField value={g.address} min={1} max={512} width={60} onChange={(address) => editGen({ address })} />
          </div>
          <p className="note">
            « Tubes à part » : tubes hors de la rangée (ex. posés à l'horizontale devant), câblés après elle. Gauche et droite : vu
            depuis la piste, face aux tubes.
          </p>
          <button type="button" className={armed ? "btn btn--gold" : "btn"} onClick={() => void generate()}>
            {armed ? "Confirmer : remplacer la table" : "Générer la table"}
          </button>
        </section>

        <section className="tcard tcard--wide" aria-label="TESTS DE CÂBLAGE">
          <div className="label">TESTS DE CÂBLAGE</div>
          <div className="orow">
            <label className="orow">
              <span>Tube</span>
              <select className="input" aria-label="Tube" value={chosen} onChange={(e) => setTestTube(Number(e.target.value))}>
                {config.tubes.map((t, i) => (
                  <option key={i} value={i}>{`${t.name} (univ. ${t.universe})`}</option>
                ))}
              </select>
            </label>
            <button
              type="button"
              className={identified === chosen && count > 0 ? "btn btn--sm btn--gold" : "btn btn--sm"}
              aria-pressed={identified === chosen && count > 0}
              disabled={count === 0}
              onClick={() => identify(chosen)}
            >
              Identifier
            </button>
            <button type="button" className="btn btn--sm" disabled={count === 0} onClick={() => identify(count > 0 ? (chosen + 1) % count : 0)}>
              Suivante
            </button>
          </div>
          <p className="note">
            {"Identifier : 1re LED en "}
            <span style={{ color: "#ff4040" }}>rouge</span>
            {", dernière en "}
            <span style={{ color: "#4070ff" }}>bleu</span>
            {". Pour « LED 1 en bas », le rouge doit être en bas."}
          </p>
          <div className="orow">
            {(
              [
                ["Chenillard", { type: "chase" }],
                ["Dégradé rouge → bleu", { type: "gradient" }],
                ...kColourTests.map(([label, rgb]) => [label, { type: "color", rgb }] as const),
              ] as [string, TubeTest][]
            ).map(([label, test]) => {
              const on = testKey(running) === testKey(test);
              return (
                <button key={label} type="button" aria-pressed={on} className={on ? "btn btn--sm btn--gold" : "btn btn--sm"} onClick={() => toggleTest(test)}>
                  {label}
                </button>
              );
            })}
            <button type="button" className="btn btn--sm" disabled={running === null} onClick={() => setTest(null)}>
              Arrêter les tests
            </button>
          </div>
          <p className="note">« Rouge » doit donner du rouge partout, sinon change l'ordre des couleurs.</p>
          <TubeCanvas config={config} highlight={identified} className="tubecanvas tcanvas" />
        </section>

        <section className="tcard tcard--wide" aria-label="TABLE DE CÂBLAGE">
          <div className="label">TABLE DE CÂBLAGE</div>
          <div>
            {`${summary?.tubes ?? count} tubes · ${summary?.leds ?? 0} LED`}
            {summary?.universes ? ` · univers ${summary.universes[0]} à ${summary.universes[1]}` : ""}
          </div>
          {error ? <p className="note bad">{error}</p> : null}
          {summary?.warnings.map((w) => (
            <p key={w} className="note warn">
              {w}
            </p>
          ))}
          {short ? (
            <div className="orow">
              <span className="warn">{`Le boîtier « ${short.node.name} » n'envoie que les univers Art-Net ${short.first} à ${short.last}.`}</span>
              <button type="button" className="btn btn--sm btn--gold" onClick={() => void adjust(short.min, short.max)}>
                {`Lui faire envoyer les univers ${short.min} à ${short.max}`}
              </button>
            </div>
          ) : null}
          <table className="ttable">
            <thead>
              <tr>
                {["NOM", "ZONE", "PLACE", "LED", "SENS", "UNIV.", "ADR.", ""].map((h, i) => (
                  <th key={i}>{h}</th>
                ))}
              </tr>
            </thead>
            <tbody>
              {config.tubes.map((t, i) => (
                <tr key={i} className={identified === i ? "ttable__on" : undefined}>
                  <td>
                    <input className="input" aria-label="Nom" value={t.name} onChange={(e) => editTube(i, { name: e.target.value })} />
                  </td>
                  <td>
                    <select className="input" aria-label="Zone" value={t.zone} onChange={(e) => editTube(i, { zone: e.target.value as Tube["zone"] })}>
                      <option value="matrix">Rangée</option>
                      <option value="apart">À part</option>
                    </select>
                  </td>
                  <td>
                    <NumberField value={t.pos} min={1} max={500} width={56} onChange={(pos) => editTube(i, { pos })} />
                  </td>
                  <td>
                    <NumberField value={t.led} min={1} max={2000} width={60} onChange={(led) => editTube(i, { led })} />
                  </td>
                  <td>
                    <select className="input" aria-label="Sens" value={t.dir} onChange={(e) => editTube(i, { dir: e.target.value as Tube["dir"] })}>
                      <option value="up">{t.zone === "matrix" ? "1re en bas" : "1re à gauche"}</option>
                      <option value="down">{t.zone === "matrix" ? "1re en haut" : "1re à droite"}</option>
                    </select>
                  </td>
                  <td>
                    <NumberField value={t.universe} min={0} max={32767} width={64} onChange={(universe) => editTube(i, { universe })} />
                  </td>
                  <td>
                    <NumberField value={t.address} min={1} max={512} width={56} onChange={(address) => editTube(i, { address })} />
                  </td>
                  <td>
                    <button type="button" className="btn btn--xs" title="Allumer ce tube (1re LED rouge, dernière bleue)" onClick={() => identify(i)}>
                      Identifier
                    </button>
                    <button
                      type="button"
                      className="btn btn--xs"
                      aria-label={`Supprimer ${t.name}`}
                      onClick={() => {
                        const tubes = config.tubes.filter((_, k) => k !== i);
                        edit({ ...config, tubes });
                        if (running?.type === "identify") setTest(null);
                        setTestTube(Math.max(0, Math.min(testTube, tubes.length - 1)));
                      }}
                    >
                      ✕
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <button type="button" className="btn btn--sm btn--dashed" onClick={() => edit({ ...config, tubes: [...config.tubes, newTube(config.tubes)] })}>
            + Ajouter un tube
          </button>
        </section>
      </div>
      <div className="dialog__foot">
        <span className="grow" />
        <span className="muted small">Enregistré automatiquement</span>
        <button type="button" className="btn" onClick={close}>
          Fermer
        </button>
      </div>
    </DialogFrame>
  );
}

function Choice<T extends string>({ label, value, set, options }: { label: string; value: T; set(v: T): void; options: [T, string][] }) {
  return (
    <div className="orow">
      <span className="oform__label">{label}</span>
      <div className="seg" role="group" aria-label={label}>
        {options.map(([v, text]) => (
          <button key={v} type="button" aria-pressed={value === v} className={value === v ? "seg__opt seg__opt--on" : "seg__opt"} onClick={() => set(v)}>
            {text}
          </button>
        ))}
      </div>
    </div>
  );
}

