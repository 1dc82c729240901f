// "Sorties DMX": the Art-Net nodes, the USB interface, the send rate and the nodes found on the network.
import { useEffect, useRef, useState } from "react";
import { NumberField } from "../common/NumberField";
import { DialogFrame } from "../common/DialogFrame";
import { useEscapeToClose } from "../common/useEscapeToClose";
import { coreBridge } from "../core/coreBridge";
import { errorText } from "../core/invoke";
import type { ArtNetConfig, DiscoveredNode, NetworkInterface, NodeConfig, OutputState, UsbConfig, UsbPortInfo } from "../core/types";
import { shell } from "../shell/types";
import { useUiStore } from "../stores/uiStore";
import { looksLikeIp, ipv4Value, newNode, platformOf, portAddressText, reaches, suggestedAddress } from "./net";
import { makeSaver } from "./saver";
import "./outputs.css";

export const kOutputsPollMs = 3000;
export const kOutputsSaveMs = 300;
export const kSearchWaitMs = 1500;

export const stateLabels: Record<OutputState, string> = {
  off: "Désactivé",
  unconfigured: "À configurer",
  sending: "Envoi en cours",
  error: "Erreur",
};

const kTests: readonly [string, string][] = [
  ["rainbow", "Arc-en-ciel"],
  ["white", "Blanc 50 %"],
  ["rgb", "Rouge / vert / bleu"],
  ["chase", "Chenillard"],
];

const kUsbKinds: readonly [UsbConfig["kind"], string][] = [
  ["auto", "Automatique"],
  ["openDmx", "Open DMX"],
  ["pro", "Enttec Pro"],
];

const kDetected: Record<string, string> = { auto: "détection", openDmx: "Open DMX", pro: "Enttec Pro" };
const kRates = [25, 30, 40, 44];
const kUsbDefault: UsbConfig = { enabled: true, port: "", kind: "auto", universe: 1 };

export function Dot({ state }: { state: OutputState }) {
  return <span className={`odot odot--${state}`} aria-hidden="true" />;
}

function Switch({ on, set }: { on: boolean; set(on: boolean): void }) {
  return (
    <button type="button" role="switch" aria-checked={on} className={on ? "switch switch--on" : "switch"} onClick={() => set(!on)}>
      {on ? "Actif" : "Désactivé"}
    </button>
  );
}

function noticeSystemText(): string {
  const which = platformOf(shell()?.os, typeof navigator === "undefined" ? "" : navigator.userAgent);
  if (which === "mac") return "Mac : Réglages Système › Réseau › la carte Ethernet (adaptateur) › Détails › TCP/IP › Configurer IPv4 : Manuellement.";
  if (which === "linux") return "Linux : Paramètres › Réseau › la carte filaire › IPv4 › Manuel.";
  return "Windows : Paramètres › Réseau et Internet › Ethernet › Attribution d'adresse IP › Modifier › Manuel.";
}

export function NoRouteNotice({ ip, found, interfaces }: { ip: string; found: readonly DiscoveredNode[]; interfaces: readonly NetworkInterface[] }) {
  const { address, mask } = suggestedAddress(ip, found, interfaces);
  const cards = interfaces.length > 0 ? interfaces.map((c) => `${c.name} ${c.ip}`).join(", ") : "aucune";
  return (
    <div className="onotice" role="alert">
      <b>{`L'ordinateur n'a pas d'adresse dans le réseau de ${ip}.`}</b>
      {" Les trames partent par une autre carte et n'arrivent pas au boîtier."}
      <br />
      {"Sur la carte branchée au boîtier, mets une adresse fixe : "}
      <b className="mono">{`${address} · masque ${mask}`}</b>
      {", sans routeur."}
      <br />
      <span className="muted">{`${noticeSystemText()} Cartes actives : ${cards}.`}</span>
    </div>
  );
}

export function OutputsDialog() {
  const open = useUiStore((s) => s.artnetOpen);
  const status = useUiStore((s) => s.status);
  const [config, setConfig] = useState<ArtNetConfig | null>(null);
  const [sel, setSel] = useState("");
  const [interfaces, setInterfaces] = useState<NetworkInterface[]>([]);
  const [found, setFound] = useState<DiscoveredNode[]>([]);
  const [ports, setPorts] = useState<UsbPortInfo[]>([]);
  const [searching, setSearching] = useState(false);
  const [warnings, setWarnings] = useState<string[]>([]);
  const [error, setError] = useState<string | null>(null);
  const selRef = useRef(sel);
  selRef.current = sel;
  const saver = useRef(
    makeSaver<ArtNetConfig>((c) => {
      coreBridge.setArtnetConfig(c).then(
        (reply) => {
          setWarnings(Array.isArray(reply) ? reply : []);
          setError(null);
        },
        (e: unknown) => setError(errorText(e)),
      );
    }),
  ).current;

  const close = () => useUiStore.getState().setArtnetOpen(false);
  useEscapeToClose(open, close);

  useEffect(() => {
    if (!open) return undefined;
    let live = true;
    coreBridge.getArtnetConfig().then(
      (reply) => {
        if (!live || !reply || !Array.isArray(reply.nodes)) return;
        setConfig(reply);
        const s = selRef.current;
        if (s !== "usb" && !reply.nodes.some((n) => n.id === s)) setSel(reply.nodes[0]?.id ?? "");
      },
      () => {},
    );
    const poll = () => {
      coreBridge.networkInterfaces().then((r) => live && Array.isArray(r) && setInterfaces(r), () => {});
      coreBridge.artnetDiscover().then((r) => live && Array.isArray(r) && setFound(r), () => {});
      coreBridge.usbPorts().then((r) => live && Array.isArray(r) && setPorts(r), () => {});
    };
    poll();
    const handle = setInterval(poll, kOutputsPollMs);
    return () => {
      live = false;
      clearInterval(handle);
    };
  }, [open]);

  if (!open || !config) return null;

  const edit = (next: ArtNetConfig) => {
    setConfig(next);
    saver.edit(next, kOutputsSaveMs);
  };
  const node = config.nodes.find((n) => n.id === sel);
  const editNode = (patch: Partial<NodeConfig>) =>
    node && edit({ ...config, nodes: config.nodes.map((n) => (n.id === node.id ? { ...n, ...patch } : n)) });
  const usb = config.usb ?? kUsbDefault;
  const editUsb = (patch: Partial<UsbConfig>) => edit({ ...config, usb: { ...usb, ...patch } });
  const rowOf = (id: string) => status?.nodes.find((r) => r.id === id);

  const search = () => {
    setSearching(true);
    const keep = (r: DiscoveredNode[]) => Array.isArray(r) && setFound(r);
    coreBridge.artnetDiscover().then(keep, () => {});
    setTimeout(() => {
      coreBridge
        .artnetNodes()
        .then(keep, () => {})
        .finally(() => setSearching(false));
    }, kSearchWaitMs);
  };

  const usbState: OutputState = status?.usb.state ?? "off";
  const usbLine = !usb.enabled
    ? "désactivé"
    : usbState === "sending"
      ? `${kDetected[status?.usb.kind ?? "auto"] ?? "détection"} · univers ${usb.universe}`
      : usbState === "error"
        ? "erreur"
        : "pas branché";

  return (
    <DialogFrame
      title="Sorties DMX"
      sub="Art-Net : un boîtier pour les lumières, un pour les tubes LED. USB : un boîtier branché sur l'ordinateur."
      close={close}
      wide
    >
      <div className="dialog__body outputs">
        <div className="outputs__list">
          <div className="label">BOÎTIERS</div>
          {config.nodes.map((n) => {
            const first = n.universeStart;
            const last = n.universeStart + n.universeCount - 1;
            const where = n.mode === "broadcast" ? "diffusion" : n.ip || "pas d'adresse";
            return (
              <button
                key={n.id}
                type="button"
                className={n.id === sel ? "onode onode--on" : "onode"}
                aria-pressed={n.id === sel}
                onClick={() => setSel(n.id)}
              >
                <Dot state={rowOf(n.id)?.state ?? "off"} />
                <span className="onode__text">
                  <span className="onode__name">{n.name || "Sans nom"}</span>
                  <span className="onode__line muted">{`${where} · univers ${first}${n.universeCount > 1 ? `–${last}` : ""}`}</span>
                </span>
              </button>
            );
          })}
          <button
            type="button"
            className="btn btn--sm btn--dashed"
            onClick={() => {
              const added = newNode(config.nodes, Date.now());
              edit({ ...config, nodes: [...config.nodes, added] });
              setSel(added.id);
            }}
          >
            + Ajouter un boîtier
          </button>
          <div className="label">USB</div>
          <button type="button" className={sel === "usb" ? "onode onode--on" : "onode"} aria-pressed={sel === "usb"} onClick={() => setSel("usb")}>
            <Dot state={usbState === "unconfigured" ? "off" : usbState} />
            <span className="onode__text">
              <span className="onode__name">Boîtier DMX USB</span>
              <span className="onode__line muted">{usbLine}</span>
            </span>
          </button>
        </div>

        <div className="outputs__form">
          {sel === "usb" ? (
            <UsbForm usb={usb} ports={ports} editUsb={editUsb} />
          ) : node ? (
            <NodeForm
              node={node}
              config={config}
              editNode={editNode}
              interfaces={interfaces}
              found={found}
              remove={() => {
                coreBridge.setTest(node.id, null).catch(() => {});
                const nodes = config.nodes.filter((n) => n.id !== node.id);
                edit({ ...config, nodes });
                setSel(nodes[0]?.id ?? "");
              }}
            />
          ) : null}

          <div className="label">BOÎTIERS TROUVÉS SUR LE RÉSEAU</div>
          <div className="orow">
            <button type="button" className="btn btn--sm" disabled={searching} onClick={search}>
              {searching ? "Recherche…" : "Rechercher"}
            </button>
          </div>
          {status && !status.artnetBound ? (
            <p className="note warn">
              Un autre logiciel Art-Net est ouvert (port 6454 occupé) : ferme-le pour voir les réponses des boîtiers.
            </p>
          ) : null}
          {found.length === 0 ? (
            <p className="note">
              Aucun boîtier n'a répondu. Vérifie le câble réseau et que l'ordinateur est sur le même réseau (souvent 2.x.x.x ou
              10.x.x.x).
            </p>
          ) : (
            <div className="ofound">
              {found.map((f) => (
                <div key={f.ip} className="ofound__row">
                  <span className="mono">{f.ip}</span>
                  <span>{f.shortName || f.longName || "Boîtier Art-Net"}</span>
                  <span className="muted">{f.outputs.length > 0 ? `sorties Art-Net ${f.outputs.join(", ")}` : "aucune sortie annoncée"}</span>
                  {!reaches(f.ip, interfaces) ? (
                    <span
                      className="warn"
                      title="L'ordinateur n'a pas d'adresse dans son réseau : choisis-le pour voir l'adresse à donner à l'ordinateur"
                    >
                      Hors du réseau de l'ordinateur
                    </span>
                  ) : null}
                  <span className="grow" />
                  {node ? (
                    <button
                      type="button"
                      className="btn btn--xs"
                      onClick={() =>
                        editNode({
                          mode: "unicast",
                          ip: f.ip,
                          ...(f.outputs.length > 0 ? { artnetStart: Math.min(...f.outputs) } : {}),
                        })
                      }
                    >
                      {`Utiliser pour « ${node.name} »`}
                    </button>
                  ) : null}
                </div>
              ))}
            </div>
          )}
        </div>
      </div>
      <div className="dialog__foot">
        <label className="orow">
          <span>Fréquence d'envoi</span>
          <select className="input" value={config.fps} aria-label="Fréquence d'envoi" onChange={(e) => edit({ ...config, fps: Number(e.target.value) })}>
            {kRates.includes(config.fps) ? null : <option value={config.fps}>{`${config.fps} trames/s`}</option>}
            {kRates.map((r) => (
              <option key={r} value={r}>{`${r} trames/s`}</option>
            ))}
          </select>
        </label>
        <span className="grow ofoot__msg">
          {error ? (
            <span className="bad">{error}</span>
          ) : (
            warnings.map((w) => (
              <span key={w} className="warn">
                {w}
              </span>
            ))
          )}
        </span>
        <span className="muted small">Enregistré automatiquement</span>
        <button type="button" className="btn" onClick={close}>
          Fermer
        </button>
      </div>
    </DialogFrame>
  );
}

function UsbForm({ usb, ports, editUsb }: { usb: UsbConfig; ports: readonly UsbPortInfo[]; editUsb(patch: Partial<UsbConfig>): void }) {
  const status = useUiStore((s) => s.status?.usb);
  const state: OutputState = status?.state ?? "off";
  return (
    <div className="oform">
      <div className="orow">
        <span className="oform__label">Boîtier DMX USB</span>
        <Switch on={usb.enabled} set={(enabled) => editUsb({ enabled })} />
      </div>
      <label className="orow">
        <span className="oform__label">Port</span>
        <select className="input" value={usb.port} aria-label="Port" onChange={(e) => editUsb({ port: e.target.value })}>
          <option value="">Automatique (le premier boîtier branché)</option>
          {usb.port !== "" && !ports.some((p) => p.name === usb.port) ? <option value={usb.port}>{`${usb.port} (pas branché)`}</option> : null}
          {ports.map((p) => (
            <option key={p.name} value={p.name}>{`${p.label} — ${p.name.replace(/^\/dev\//, "")}`}</option>
          ))}
        </select>
      </label>
      <div className="orow">
        <span className="oform__label">Type</span>
        <div className="seg">
          {kUsbKinds.map(([kind, label]) => (
            <button key={kind} type="button" aria-pressed={usb.kind === kind} className={usb.kind === kind ? "seg__opt seg__opt--on" : "seg__opt"} onClick={() => editUsb({ kind })}>
              {label}
            </button>
          ))}
        </div>
      </div>
      <div className="orow">
        <span className="oform__label">Univers du logiciel</span>
        <NumberField value={usb.universe} min={1} max={64} onChange={(universe) => editUsb({ universe })} />
        <span className="muted small">512 canaux, en plus de l'Art-Net (le même univers peut sortir des deux côtés)</span>
      </div>
      <div className="orow">
        <Dot state={state} />
        <b>{state === "unconfigured" ? "En attente" : stateLabels[state]}</b>
        <span>{status?.message ?? ""}</span>
        {state === "sending" ? <span className="muted">{`${Math.round(status?.fps ?? 0)} trames/s`}</span> : null}
      </div>
      <p className="note">
        Branche le boîtier quand tu veux : il est pris tout seul. En automatique, le logiciel reconnaît le type : Open DMX (comme
        les boîtiers à puce FTDI, c'est l'ordinateur qui fabrique le signal) ou Enttec DMX USB Pro et compatibles.
      </p>
    </div>
  );
}

interface NodeFormProps {
  node: NodeConfig;
  config: ArtNetConfig;
  editNode(patch: Partial<NodeConfig>): void;
  interfaces: readonly NetworkInterface[];
  found: readonly DiscoveredNode[];
  remove(): void;
}

function NodeForm({ node, config, editNode, interfaces, found, remove }: NodeFormProps) {
  const row = useUiStore((s) => s.status?.nodes.find((r) => r.id === node.id));
  const running = useUiStore((s) => s.status?.tests.find(([id]) => id === node.id)?.[1] ?? null);
  const state: OutputState = row?.state ?? "off";
  const badIp = node.ip !== "" && !looksLikeIp(node.ip);
  const showNotice = node.mode === "unicast" && ipv4Value(node.ip) !== null && !reaches(node.ip, interfaces);
  const cardKnown = interfaces.some((c) => c.broadcast === node.broadcast);
  const test = (pattern: string | null) => void coreBridge.setTest(node.id, pattern).catch(() => {});
  const mapCells = Math.min(node.universeCount, 8);
  return (
    <div className="oform">
      <div className="orow">
        <label className="orow">
          <span className="oform__label">Nom</span>
          <input className="input" value={node.name} aria-label="Nom" onChange={(e) => editNode({ name: e.target.value })} />
        </label>
        <Switch on={node.enabled} set={(enabled) => editNode({ enabled })} />
      </div>
      <div className="orow">
        <span className="oform__label">Envoi</span>
        <div className="seg">
          <button type="button" aria-pressed={node.mode === "unicast"} className={node.mode === "unicast" ? "seg__opt seg__opt--on" : "seg__opt"} onClick={() => editNode({ mode: "unicast" })}>
            Direct (adresse IP)
          </button>
          <button
            type="button"
            aria-pressed={node.mode === "broadcast"}
            className={node.mode === "broadcast" ? "seg__opt seg__opt--on" : "seg__opt"}
            onClick={() => editNode({ mode: "broadcast", ...(node.broadcast ? {} : { broadcast: interfaces[0]?.broadcast ?? "" }) })}
          >
            Diffusion sur le réseau
          </button>
        </div>
      </div>
      {node.mode === "unicast" ? (
        <label className="orow">
          <span className="oform__label">Adresse IP</span>
          <input
            className={badIp ? "input input--bad" : "input"}
            aria-label="Adresse IP"
            aria-invalid={badIp}
            placeholder="ex. 2.0.0.10"
            value={node.ip}
            onChange={(e) => editNode({ ip: e.target.value })}
          />
          <span className="muted small">ou choisis un boîtier trouvé plus bas</span>
        </label>
      ) : (
        <label className="orow">
          <span className="oform__label">Carte réseau</span>
          <select className="input" aria-label="Carte réseau" value={node.broadcast} onChange={(e) => editNode({ broadcast: e.target.value })}>
            {cardKnown ? null : <option value={node.broadcast}>{node.broadcast || "Choisir…"}</option>}
            {interfaces.map((c) => (
              <option key={`${c.name}-${c.ip}`} value={c.broadcast}>{`${c.name} — ${c.ip} → ${c.broadcast}`}</option>
            ))}
          </select>
        </label>
      )}
      {showNotice ? <NoRouteNotice ip={node.ip.trim()} found={found} interfaces={interfaces} /> : null}
      <div className="orow">
        <span className="oform__label">Univers du logiciel</span>
        <span>de</span>
        <NumberField value={node.universeStart} min={1} max={64} onChange={(universeStart) => editNode({ universeStart })} />
        <span>nombre</span>
        <NumberField value={node.universeCount} min={1} max={64} onChange={(universeCount) => editNode({ universeCount })} />
        <span className="muted">{`${node.universeCount * 512} canaux`}</span>
      </div>
      <div className="orow">
        <span className="oform__label">1er univers Art-Net</span>
        <NumberField value={node.artnetStart} min={0} max={32767} onChange={(artnetStart) => editNode({ artnetStart })} />
        <span className="muted">{portAddressText(node.artnetStart)}</span>
      </div>
      <div className="omap">
        {Array.from({ length: mapCells }, (_, i) => (
          <span key={i} className="omap__cell">
            {`Univers ${node.universeStart + i} → Art-Net ${node.artnetStart + i}`}
          </span>
        ))}
        {node.universeCount > 8 ? <span className="omap__more">{`… +${node.universeCount - 8}`}</span> : null}
      </div>
      <div className="orow">
        <Dot state={state} />
        <b>{stateLabels[state]}</b>
        <span>{row?.message ?? ""}</span>
        {state === "sending" ? <span className="muted">{`${Math.round(row?.fps ?? 0)} trames/s`}</span> : null}
        {row?.detected ? (
          <span className="obadge">{`Boîtier détecté : ${row.detected}`}</span>
        ) : node.mode === "unicast" && node.ip !== "" ? (
          <span className="obadge obadge--dim">Pas de réponse à la recherche</span>
        ) : null}
      </div>
      <div className="orow">
        <span className="oform__label">Tester</span>
        {kTests.map(([pattern, label]) => (
          <button
            key={pattern}
            type="button"
            aria-pressed={running === pattern}
            className={running === pattern ? "btn btn--sm btn--gold" : "btn btn--sm"}
            onClick={() => test(running === pattern ? null : pattern)}
          >
            {label}
          </button>
        ))}
        <button type="button" className="btn btn--sm" disabled={running === null} onClick={() => test(null)}>
          Arrêter
        </button>
      </div>
      <p className="note">
        Le test envoie des pixels RGB sur tous les canaux de ce boîtier, idéal pour les tubes. Sur le boîtier des lumières,
        débranche les lyres avant : des valeurs au hasard sur leurs canaux peuvent lancer un reset ou une macro.
      </p>
      {config.nodes.length > 1 ? (
        <button type="button" className="btn btn--sm btn--danger" onClick={remove}>
          Supprimer ce boîtier
        </button>
      ) : null}
    </div>
  );
}
