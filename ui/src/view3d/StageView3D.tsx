// The "3D" tab: the venue in perspective with its beams, driven by what the core outputs.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { coreBridge } from "../core/coreBridge";
import { tubesActive } from "../common/tubesActive";
import { useOutputPoll } from "../frame/polling";
import { showStore } from "../show/showStore";
import { own } from "../show/safe";
import { useUiStore } from "../stores/uiStore";
import { acquireBeamTextures, beamTextureUsers, releaseBeamTextures } from "./beamTextures";
import { view3dProbe } from "./probe";
import { readView3dSettings, writeView3dSettings, type View3dSettings } from "./settings";
import { StageScene } from "./stageScene";
import "./view3d.css";

export const kNoWebGl =
  "Vue 3D indisponible : cet affichage n'offre pas WebGL 2. La vue du ciel et la matrice LED restent utilisables.";

const pageNow = () => view3dProbe()?.now?.() ?? performance.now();

export function StageView3D() {
  const show = showStore((s) => s.show);
  const programmer = showStore((s) => s.values);
  const output = useOutputPoll(true);
  const master = useUiStore((s) => s.master);
  const blackout = useUiStore((s) => s.blackout);
  const tubes = useUiStore((s) => (tubesActive(s) ? s.tubes!.tubes : null));
  const [settings, setSettings] = useState<View3dSettings>(() => readView3dSettings());
  const [failed, setFailed] = useState(false);
  const [broken, setBroken] = useState<unknown>(null);
  const box = useRef<HTMLDivElement>(null);
  const scene = useRef<StageScene | null>(null);
  const latest = useRef({ values: programmer, master: 1, haze: 0.5 });
  const peopleRef = useRef(settings.people);

  // The frame loop reads these from the latest drawing: no rebuild for new values or settings.
  useLayoutEffect(() => {
    latest.current = { values: output ?? programmer, master: blackout ? 0 : master, haze: settings.haze };
    peopleRef.current = settings.people;
  });

  useEffect(() => {
    const host = box.current;
    if (!host) return undefined;
    const textures = acquireBeamTextures();
    let stage: StageScene;
    try {
      stage = new StageScene(host, textures, () => coreBridge.tubePreview());
    } catch (error) {
      console.warn(error);
      releaseBeamTextures();
      setFailed(true);
      return undefined;
    }
    scene.current = stage;
    const shownAt = pageNow();
    const observer = new ResizeObserver(() => stage.resize(host.clientWidth, host.clientHeight));
    observer.observe(host);
    const probe = view3dProbe();
    if (probe) {
      probe.frames = 0;
      probe.memory = () => ({ ...stage.renderer.info.memory, programs: stage.renderer.info.programs?.length ?? 0 });
      probe.calls = () => stage.renderer.info.render.calls;
      probe.textureUsers = beamTextureUsers;
      probe.leds = () => Array.from(stage.ledColours() ?? []);
      probe.lights = () => stage.spotLightPlaces();
      probe.project = (x, y, z) => stage.projectFromStart(x, y, z);
    }
    let frame = 0;
    const step = () => {
      frame = requestAnimationFrame(step);
      const { values, master: M, haze } = latest.current;
      try {
        stage.frame({ values, master: M, haze, t: (pageNow() - shownAt) / 1000, now: performance.now() });
      } catch (error) {
        // Outside React's reach: stop here and let the error boundary say so.
        cancelAnimationFrame(frame);
        setBroken(error instanceof Error ? error : new Error(String(error)));
        return;
      }
      if (probe) {
        probe.frames = (probe.frames ?? 0) + 1;
        probe.jsMs = stage.jsMs;
      }
    };
    frame = requestAnimationFrame(step);
    return () => {
      cancelAnimationFrame(frame);
      observer.disconnect();
      stage.dispose();
      scene.current = null;
      releaseBeamTextures();
    };
  }, []);

  const plan = own(show, "plan");
  const fixtures = own(show, "fixtures");
  const calibration = own(show, "calibration");
  const points = own(show, "points");
  const zones = own(show, "zones");
  useEffect(() => {
    scene.current?.rebuild(showStore.getState().show, tubes, peopleRef.current);
  }, [failed, plan, fixtures, calibration, points, zones, tubes]);

  const firstPeople = useRef(true);
  useEffect(() => {
    if (firstPeople.current) {
      firstPeople.current = false;
      return;
    }
    scene.current?.setPeople(settings.people);
  }, [settings.people]);

  const change = (patch: Partial<View3dSettings>) => {
    const next = { ...settings, ...patch };
    setSettings(next);
    writeView3dSettings(next);
  };

  if (broken) throw broken;
  if (failed) {
    return (
      <div className="view3d">
        <div className="view3d__box" role="status">
          <div className="note view3d__notice">{kNoWebGl}</div>
        </div>
      </div>
    );
  }
  return (
    <div className="view3d">
      <div className="view3d__box" ref={box} />
      <div className="view3d__bar">
        <span className="view3d__help">Glisser : tourner · molette : zoom · clic droit : déplacer</span>
        <label className="view3d__haze" title="Densité de la fumée : faisceaux plus ou moins visibles">
          Fumée
          <input
            type="range"
            min={0}
            max={100}
            value={Math.round(settings.haze * 100)}
            onChange={(e) => change({ haze: Number(e.currentTarget.value) / 100 })}
          />
        </label>
        <button
          type="button"
          className="btn btn--sm view3d__people"
          aria-pressed={settings.people}
          title="Public sur la piste et DJ derrière la régie, en silhouettes"
          onClick={() => change({ people: !settings.people })}
        >
          Public
        </button>
        <button
          type="button"
          className="btn btn--sm"
          title="Revenir au point de vue de départ, face à la scène"
          onClick={() => scene.current?.recenter()}
        >
          Recentrer
        </button>
      </div>
    </div>
  );
}
