// The 3D stage as Three.js objects: set-up, rebuilds from the show, the per-frame update and disposal.
// Everything that changes per frame is made at rebuild time; the frame only shows, hides, moves and tints.
import {
  AdditiveBlending,
  BoxGeometry,
  BufferGeometry,
  CapsuleGeometry,
  CircleGeometry,
  Color,
  ConeGeometry,
  CylinderGeometry,
  DirectionalLight,
  DoubleSide,
  EdgesGeometry,
  Float32BufferAttribute,
  FogExp2,
  Group,
  HemisphereLight,
  InstancedBufferAttribute,
  InstancedMesh,
  LineBasicMaterial,
  LineSegments,
  Material,
  Matrix4,
  Mesh,
  MeshBasicMaterial,
  MeshStandardMaterial,
  Object3D,
  PerspectiveCamera,
  PlaneGeometry,
  Quaternion,
  RingGeometry,
  Scene,
  ShaderMaterial,
  SphereGeometry,
  SpotLight,
  Sprite,
  SpriteMaterial,
  TorusGeometry,
  Vector3,
  WebGLRenderer,
  type ColorRepresentation,
} from "three";
import { OrbitControls } from "three/examples/jsm/controls/OrbitControls.js";
import { mergeGeometries } from "three/examples/jsm/utils/BufferGeometryUtils.js";
import type { Tube } from "../core/types";
import { aimDirection, aimModel, type AimModel } from "../aim/aim";
import { calibrationOf } from "../aim/compileAim";
import { barLength, computeFixtureLook, lookValue, type Values } from "../look/fixtureLook";
import { itemDepth, itemHeight, itemsOf, itemWidth, planOf, shapeOf, trussSegments } from "../plan/geometry";
import { faceAngles, faceOf, hangOf, headHeight } from "../plan/mounting";
import { zonesOf } from "../plan/points";
import { findProfile, partsOf } from "../profiles/registry";
import type { FixtureProfile } from "../profiles/types";
import { fixtureColour, zoneColour } from "../show/colour";
import { expandFixtures, fixtureHasAttr, fixturesOf, followedPartOf, modeOf } from "../show/fixtures";
import type { ExpandedFixture, PlanItem, VenuePlan } from "../show/types";
import { clamp, degToRad, isFiniteNumber, list, num } from "../show/safe";
import { beamConeMaterial } from "./beamConeMaterial";
import { goboEntry, type BeamTextures } from "./beamTextures";
import {
  beamAngles,
  beamAxis,
  beamLength,
  coneConstants,
  coneCount,
  coneEndRadius,
  coneOpacity,
  decalBasis,
  decalOpacity,
  fillRays,
  fogPuff,
  hazeDensity,
  kRayReach,
  lensRadius,
  makeDecalBasis,
  makeRays,
  nextFogLevel,
  sideVectors,
  spotLightAngle,
  spotLightIntensity,
  type BeamAngles,
  type Puff,
} from "./beams";
import { crowdPlaces } from "./crowd";
import { applyPreview, ledPlaces } from "./leds";
import { startView, type StartView } from "./startView";
import { boothBase, castRay, rayTargets, type RayHit, type RayTarget } from "./targets";

const kBackground = 0x05050a;
const kDarkLens = 0x222228;
const kMaxSpotLights = 24;
const kPreviewGapMs = 80;

export interface FrameInputs {
  values: Values;
  /** grand master 0..1, 0 in blackout */
  master: number;
  haze: number;
  /** seconds since the view was shown */
  t: number;
  /** page clock in ms, for the preview's pacing */
  now: number;
}

interface Fixture3d {
  fixture: ExpandedFixture;
  profile: FixtureProfile;
  source: ExpandedFixture;
  sourceProfile: FixtureProfile | undefined;
  model: AimModel | undefined;
  head: Vector3;
  hanging: boolean;
  faceDeg: number;
  r0: number;
  laser: boolean;
  headGroup: Group | undefined;
  lens: Mesh<BufferGeometry, MeshBasicMaterial> | undefined;
  glow: Sprite;
  cones: Mesh<BufferGeometry, ShaderMaterial>[];
  decals: Mesh<BufferGeometry, MeshBasicMaterial>[];
  light: SpotLight | undefined;
  panel: Mesh<BufferGeometry, MeshStandardMaterial> | undefined;
  panelColour: number;
  fog: Sprite[];
  colourValues: Values | undefined;
  colour: Color;
}

// sRGB bytes to the renderer's linear working space, so LEDs show the bytes the core sends.
const kLinearOfByte = Float32Array.from({ length: 256 }, (_, i) => new Color().setRGB(i / 255, 0, 0, "srgb").r);

function standard(color: ColorRepresentation, roughness = 0.85, metalness = 0.05): MeshStandardMaterial {
  return new MeshStandardMaterial({ color, roughness, metalness });
}

const metal = () => standard(0x9a9aa6, 0.4, 0.55);

function outline(geometry: BufferGeometry, color: ColorRepresentation, opacity: number): LineSegments {
  const edges = new EdgesGeometry(geometry);
  return new LineSegments(edges, new LineBasicMaterial({ color, transparent: true, opacity }));
}

function disposeTree(root: Object3D): void {
  const geometries = new Set<BufferGeometry>();
  const materials = new Set<Material>();
  root.traverse((object) => {
    const o = object as Partial<Mesh>;
    if (o.geometry) geometries.add(o.geometry);
    const m = o.material;
    if (Array.isArray(m)) m.forEach((x) => materials.add(x));
    else if (m) materials.add(m);
    if (object instanceof InstancedMesh) object.dispose();
  });
  geometries.forEach((g) => g.dispose());
  materials.forEach((m) => m.dispose());
  root.clear();
}

/** The crowd of the plan as one instanced mesh of merged figures; an empty group without figures. */
export function buildCrowd(plan: VenuePlan): Group {
  const group = new Group();
  const figures = crowdPlaces(plan);
  if (figures.length === 0) return group;
  const body = new CapsuleGeometry(0.19, 0.95, 4, 10);
  body.translate(0, 0.05 + 0.19 + 0.95 / 2, 0);
  const head = new SphereGeometry(0.115, 12, 10);
  head.translate(0, 1.58, 0);
  const figure = mergeGeometries([body, head])!;
  body.dispose();
  head.dispose();
  const mesh = new InstancedMesh(figure, standard(0x0d0d12, 0.9, 0), figures.length);
  const m = new Matrix4();
  const q = new Quaternion();
  const up = new Vector3(0, 1, 0);
  figures.forEach((f, i) => {
    m.compose(new Vector3(f.x, f.y, f.z), q.setFromAxisAngle(up, f.turn), new Vector3(f.scale, f.scale, f.scale));
    mesh.setMatrixAt(i, m);
  });
  group.add(mesh);
  return group;
}

export class StageScene {
  readonly renderer: WebGLRenderer;
  readonly camera: PerspectiveCamera;
  readonly controls: OrbitControls;
  private readonly scene = new Scene();
  private readonly fog = new FogExp2(kBackground, hazeDensity(0.5));
  private readonly room = new Group();
  private readonly rig = new Group();
  private readonly crowd = new Group();
  private readonly hemisphere = new HemisphereLight(0xb8b8d0, 0x202028, 0.5);
  private readonly sun = new DirectionalLight(0xffffff, 0.25);
  private records: Fixture3d[] = [];
  private targets: RayTarget[] = [];
  private spotLights: SpotLight[] = [];
  private leds: InstancedMesh | undefined;
  private ledCount = 0;
  private plan: VenuePlan | undefined;
  private built = false;
  private start: StartView | undefined;
  private fogLevel = 0;
  private lastPreview = -Infinity;
  private previewPending = false;
  private preview: Uint8Array | undefined;
  private disposed = false;
  /** the last frame's JS time without the drawing, ms */
  jsMs = 0;

  // Scratch for the frame loop.
  private readonly rays = makeRays();
  private readonly angles: BeamAngles = { theta: 0, alpha: 0 };
  private readonly aimed: BeamAngles = { theta: 0, alpha: 0 };
  private readonly axis = new Vector3();
  private readonly v = new Vector3();
  private readonly w = new Vector3();
  private readonly cone = { g: 0, b: 0 };
  private readonly hit: RayHit = { distance: 0, nx: 0, ny: 0, nz: 0 };
  private readonly normal = new Vector3();
  private readonly basis = makeDecalBasis();
  private readonly puff: Puff = { x: 0, y: 0, z: 0, scale: 1, opacity: 0 };
  private readonly down = new Vector3(0, -1, 0);
  private readonly m = new Matrix4();
  private readonly dAxis = new Vector3();
  private readonly eAxis = new Vector3();

  constructor(
    host: HTMLElement,
    private readonly textures: BeamTextures,
    private readonly tubePreview: () => Promise<Uint8Array>,
  ) {
    // Throws without a WebGL 2 context; the view catches it.
    this.renderer = new WebGLRenderer({ antialias: true });
    this.renderer.setPixelRatio(Math.min(2, window.devicePixelRatio || 1));
    const canvas = this.renderer.domElement;
    canvas.setAttribute("role", "img");
    canvas.setAttribute("aria-label", "Vue 3D de la salle");
    canvas.className = "view3d__canvas";
    host.appendChild(canvas);
    this.scene.background = new Color(kBackground);
    this.scene.fog = this.fog;
    this.camera = new PerspectiveCamera(60, 1, 0.05, 300);
    this.controls = new OrbitControls(this.camera, canvas);
    this.controls.enableDamping = true;
    this.controls.maxPolarAngle = 0.495 * Math.PI;
    this.controls.minDistance = 1;
    this.controls.maxDistance = 90;
    this.sun.position.set(6, 12, 9);
    this.scene.add(this.hemisphere, this.sun, this.room, this.rig, this.crowd);
    this.resize(host.clientWidth, host.clientHeight);
  }

  resize(width: number, height: number): void {
    const w = Math.max(1, Math.floor(width));
    const h = Math.max(1, Math.floor(height));
    this.renderer.setSize(w, h);
    this.camera.aspect = w / h;
    this.camera.updateProjectionMatrix();
  }

  /** Builds the room and the rig from the show; the camera goes to the start view after the first build only. */
  rebuild(show: unknown, tubes: readonly Tube[] | null, people: boolean): void {
    this.clearRoomAndRig();
    const plan = planOf(show);
    this.plan = plan;
    this.buildRoom(plan, show);
    this.buildRig(plan, show);
    if (tubes && tubes.length > 0) this.buildTubes(plan, tubes);
    this.setPeople(people);
    this.start = startView(plan, show);
    if (!this.built) this.recenter();
    this.built = true;
  }

  setPeople(on: boolean): void {
    disposeTree(this.crowd);
    if (on && this.plan) this.crowd.add(buildCrowd(this.plan));
  }

  recenter(): void {
    if (!this.start) return;
    const { target, position } = this.start;
    this.controls.target.set(target.x, target.y, target.z);
    this.camera.position.set(position.x, position.y, position.z);
    this.camera.lookAt(target.x, target.y, target.z);
    this.controls.update();
  }

  startView(): StartView | undefined {
    return this.start;
  }

  /** Where the scene's real spot lights are, in build order. */
  spotLightPlaces(): [number, number, number][] {
    return this.spotLights.map((light) => [light.position.x, light.position.y, light.position.z]);
  }

  ledColours(): Float32Array | undefined {
    return this.leds?.instanceColor?.array as Float32Array | undefined;
  }

  private clearRoomAndRig(): void {
    disposeTree(this.room);
    disposeTree(this.rig);
    for (const light of this.spotLights) {
      this.scene.remove(light, light.target);
      light.dispose();
    }
    this.spotLights = [];
    this.records = [];
    this.targets = [];
    this.leds = undefined;
    this.ledCount = 0;
    this.preview = undefined;
  }

  private buildRoom(plan: VenuePlan, show: unknown): void {
    const floor = new Mesh(new PlaneGeometry(plan.w, plan.d).rotateX(-Math.PI / 2), standard(0x15151c, 0.5, 0.2));
    floor.position.set(plan.w / 2, 0, plan.d / 2);
    this.room.add(floor);
    const lines: number[] = [];
    for (let x = 0; x <= plan.w + 1e-9; x += 1) lines.push(x, 0.002, 0, x, 0.002, plan.d);
    for (let z = 0; z <= plan.d + 1e-9; z += 1) lines.push(0, 0.002, z, plan.w, 0.002, z);
    const grid = new BufferGeometry();
    grid.setAttribute("position", new Float32BufferAttribute(lines, 3));
    this.room.add(new LineSegments(grid, new LineBasicMaterial({ color: 0x23232d, transparent: true, opacity: 0.7 })));
    for (const item of itemsOf(plan)) this.room.add(this.buildItem(plan, item));
    zonesOf(show).forEach((zone, index) => this.room.add(zoneMarker(plan, num(zone.x, 0), num(zone.y, 0), zoneColour(zone, index))));
    this.targets = rayTargets(plan);
  }

  private buildItem(plan: VenuePlan, item: PlanItem): Group {
    const group = new Group();
    group.position.set(num(item.x, 0), 0, num(item.y, 0));
    group.rotation.y = -degToRad(num(item.rot, 0));
    const w = itemWidth(item);
    const d = itemDepth(item);
    const h = itemHeight(item);
    const add = (geometry: BufferGeometry, material: Material, x: number, y: number, z: number) => {
      const mesh = new Mesh(geometry, material);
      mesh.position.set(x, y, z);
      group.add(mesh);
      return mesh;
    };
    switch (item.kind) {
      case "floor": {
        const plane = new PlaneGeometry(w, d).rotateX(-Math.PI / 2);
        add(plane, standard(0x241e14, 0.45, 0.25), 0, 0.004, 0);
        const edge = outline(plane, 0xffce61, 0.35);
        edge.position.y = 0.006;
        group.add(edge);
        break;
      }
      case "stage": {
        const shape = new BoxGeometry(w, h, d);
        add(shape, standard(0x3a3128, 0.6, 0.1), 0, h / 2, 0);
        const edge = outline(shape, 0xffce61, 0.3);
        edge.position.y = h / 2;
        group.add(edge);
        break;
      }
      case "booth": {
        const { base, height } = boothBase(plan, item);
        const shape = new BoxGeometry(w, height, d);
        add(shape, standard(0x30303c), 0, base + height / 2, 0);
        const edge = outline(shape, 0xffffff, 0.15);
        edge.position.y = base + height / 2;
        group.add(edge);
        break;
      }
      case "totem":
        add(new BoxGeometry(0.3, h, 0.3), metal(), 0, h / 2, 0);
        add(new BoxGeometry(w, 0.04, d), metal(), 0, 0.02, 0);
        break;
      case "truss": {
        if (shapeOf(item) === "circle") {
          add(new TorusGeometry(w / 2, 0.13, 8, 72).rotateX(Math.PI / 2), metal(), 0, h, 0);
          break;
        }
        const material = metal();
        const ends = new Map<string, [number, number]>();
        const bars = trussSegments(item);
        for (const [a, b] of bars) {
          const length = Math.hypot(b.x - a.x, b.y - a.y);
          const along = a.y === b.y;
          add(new BoxGeometry(along ? length : 0.3, 0.3, along ? 0.3 : length), material, (a.x + b.x) / 2, h, (a.y + b.y) / 2);
          for (const p of [a, b]) ends.set(`${p.x}:${p.y}`, [p.x, p.y]);
        }
        // A T's foot meets its bar in the air: no leg there.
        if (shapeOf(item) === "t") ends.delete(`${bars[1]![0].x}:${bars[1]![0].y}`);
        for (const [x, y] of ends.values()) add(new BoxGeometry(0.3, h, 0.3), material, x, h / 2, y);
        break;
      }
    }
    return group;
  }

  private buildRig(plan: VenuePlan, show: unknown): void {
    const fixtures = expandFixtures(show);
    const byId = new Map(fixtures.map((f) => [f.id, f]));
    const unitCone = new ConeGeometry(1, 1, 32, 1, true).translate(0, -0.5, 0);
    const decalDisc = new CircleGeometry(1, 40);
    const shared = new Map<string, MeshStandardMaterial>();
    const body = (color: number, roughness = 0.85, metalness = 0.05) => {
      const key = `${color}:${roughness}:${metalness}`;
      let material = shared.get(key);
      if (!material) shared.set(key, (material = standard(color, roughness, metalness)));
      return material;
    };
    const box = (w: number, h: number, d: number, material: Material, at: Vector3, parent: Object3D = this.rig) => {
      const mesh = new Mesh(new BoxGeometry(w, h, d), material);
      mesh.position.copy(at);
      parent.add(mesh);
      return mesh;
    };

    // Bars of multi-part fixtures.
    for (const owner of fixturesOf(show)) {
      const found = modeOf(owner);
      const parts = found ? partsOf(found.mode) : [];
      if (!found || parts.length < 2) continue;
      const size = list(found.profile.size);
      const depth = isFiniteNumber(size[2]) ? clamp(size[2], 0.12, 0.4) : 0.18;
      const hanging = hangOf(plan, owner) === "down";
      const at = new Vector3(num(owner.x, 0) * plan.w, headHeight(plan, owner) + (hanging ? 0.12 : -0.12), num(owner.y, 0) * plan.d);
      const bar = box(barLength(found.profile, parts.length) + 0.12, 0.09, depth, body(0x1a1a20, 0.6, 0.3), at);
      bar.rotation.y = degToRad(faceAngles[faceOf(owner)]);
    }

    let lights = 0;
    for (const fixture of fixtures) {
      const profile = findProfile(fixture.profile);
      if (!profile) continue;
      const kind = profile.kind;
      const isPart = fixture.parent !== undefined;
      const k = isPart ? 0.6 : 1;
      const hanging = hangOf(plan, fixture) === "down";
      const s = hanging ? 1 : -1;
      const faceDeg = faceAngles[faceOf(fixture)];
      const P = new Vector3(num(fixture.x, 0) * plan.w, headHeight(plan, fixture), num(fixture.y, 0) * plan.d);
      const followed = followedPartOf(show, fixture);
      const source = (followed !== undefined && byId.get(followed)) || fixture;
      const model = aimModel(source, calibrationOf(show, source.id), plan);
      const flashy = kind === "strobe" || kind === "blinder";
      const moving = (kind === "beam" || kind === "wash" || kind === "spot") && fixtureHasAttr(fixture, "pan");
      let panel: Fixture3d["panel"];
      const fog: Sprite[] = [];
      let headGroup: Group | undefined;
      let lens: Fixture3d["lens"];

      if (moving) {
        box(0.36 * k, 0.13 * k, 0.3 * k, body(0x2a2a33), P.clone().add(new Vector3(0, 0.3 * k * s, 0)));
        box(0.34 * k, 0.2 * k, 0.05 * k, body(0x24242c), P.clone().add(new Vector3(0, 0.14 * k * s, 0)));
      }
      if (flashy) {
        const material = new MeshStandardMaterial({ color: 0x2a2a30, roughness: 0.4, emissive: 0x000000 });
        panel = new Mesh(new BoxGeometry((kind === "blinder" ? 0.42 : 0.34) * k, 0.16 * k, 0.05), material);
        panel.position.copy(P);
        panel.rotation.y = degToRad(faceDeg);
        this.rig.add(panel);
      } else if (kind === "fog") {
        const machine = box(0.42, 0.24, 0.3, body(0x24242c, 0.7, 0.2), new Vector3(P.x, Math.max(0.12, P.y - 0.12), P.z));
        machine.rotation.y = degToRad(faceDeg);
        for (let i = 0; i < 5; i += 1) {
          const sprite = new Sprite(new SpriteMaterial({ map: this.textures.glow, color: 0xd6d6e2, transparent: true, depthWrite: false }));
          sprite.visible = false;
          this.rig.add(sprite);
          fog.push(sprite);
        }
      } else {
        if (!isPart && !moving) box(0.06, 0.18, 0.2, body(0x24242c), P.clone().add(new Vector3(0, 0.12 * s, 0)));
        headGroup = new Group();
        headGroup.position.copy(P);
        headGroup.scale.setScalar(k);
        const [shape, raise, lensShape, color, roughness, metalness] = headShape(kind);
        const bodyMesh = new Mesh(shape, body(color, roughness, metalness));
        bodyMesh.position.y = raise;
        lens = new Mesh(lensShape, new MeshBasicMaterial({ color: kDarkLens, side: DoubleSide }));
        lens.position.y = -0.045;
        headGroup.add(bodyMesh, lens);
        this.rig.add(headGroup);
      }

      const glow = new Sprite(
        new SpriteMaterial({ map: this.textures.glow, color: 0xffffff, transparent: true, blending: AdditiveBlending, depthWrite: false }),
      );
      glow.visible = false;
      this.rig.add(glow);

      const cones: Fixture3d["cones"] = [];
      const decals: Fixture3d["decals"] = [];
      for (let i = coneCount(profile); i > 0; i -= 1) {
        const cone = new Mesh(unitCone, beamConeMaterial(this.textures.stripes[0]!));
        cone.visible = false;
        cone.frustumCulled = false;
        cone.position.copy(P);
        const decal = new Mesh(
          decalDisc,
          new MeshBasicMaterial({
            map: this.textures.spots[0]![1]!,
            color: 0xffffff,
            transparent: true,
            opacity: 0.6,
            blending: AdditiveBlending,
            depthWrite: false,
            fog: false,
          }),
        );
        decal.visible = false;
        decal.matrixAutoUpdate = false;
        this.rig.add(cone, decal);
        cones.push(cone);
        decals.push(decal);
      }

      let light: SpotLight | undefined;
      if (lights < kMaxSpotLights && kind !== "laser" && kind !== "fog") {
        light = new SpotLight(0xffffff, 0, 0, degToRad(20), 0.6, 1.4);
        light.position.copy(P);
        this.scene.add(light, light.target);
        this.spotLights.push(light);
        lights += 1;
      }

      this.records.push({
        fixture,
        profile,
        source,
        sourceProfile: findProfile(source.profile),
        model,
        head: P,
        hanging,
        faceDeg,
        r0: lensRadius(kind, isPart),
        laser: kind === "laser",
        headGroup,
        lens,
        glow,
        cones,
        decals,
        light,
        panel,
        panelColour: kind === "blinder" ? 0xffd9a0 : 0xffffff,
        fog,
        colourValues: undefined,
        colour: new Color(0xffffff),
      });
    }
  }

  private buildTubes(plan: VenuePlan, tubes: readonly Tube[]): void {
    const { leds, tubes: places } = ledPlaces(tubes, plan);
    const count = leds.length / 3;
    const m = new Matrix4();
    const q = new Quaternion();
    const up = new Vector3(0, 1, 0);
    const one = new Vector3(1, 1, 1);
    if (count > 0) {
      const mesh = new InstancedMesh(new BoxGeometry(0.035, 0.009, 0.035), new MeshBasicMaterial({ color: 0xffffff }), count);
      const colours = new Float32Array(count * 3);
      applyPreview(new Uint8Array(count * 3), count, colours, kLinearOfByte);
      mesh.instanceColor = new InstancedBufferAttribute(colours, 3);
      for (let i = 0; i < count; i += 1) {
        m.makeTranslation(leds[i * 3]!, leds[i * 3 + 1]!, leds[i * 3 + 2]!);
        mesh.setMatrixAt(i, m);
      }
      this.rig.add(mesh);
      this.leds = mesh;
      this.ledCount = count;
    }
    const sleeves = new InstancedMesh(
      new CylinderGeometry(0.03, 0.03, 1, 12, 1, true),
      new MeshStandardMaterial({ color: 0xb8bcc8, roughness: 0.35, transparent: true, opacity: 0.22, side: DoubleSide, depthWrite: false }),
      places.length,
    );
    sleeves.renderOrder = 10;
    const caps = new InstancedMesh(new CylinderGeometry(0.034, 0.034, 0.04, 12), standard(0x2a2a32, 0.5, 0.3), places.length * 2);
    const dir = new Vector3();
    const at = new Vector3();
    places.forEach((p, i) => {
      dir.set(p.ax, p.ay, p.az);
      q.setFromUnitVectors(up, dir);
      m.compose(at.set(p.x, p.y, p.z), q, new Vector3(1, p.length, 1));
      sleeves.setMatrixAt(i, m);
      for (const [j, end] of [-0.5, 0.5].entries()) {
        m.compose(at.set(p.x + dir.x * p.length * end, p.y + dir.y * p.length * end, p.z + dir.z * p.length * end), q, one);
        caps.setMatrixAt(i * 2 + j, m);
      }
    });
    this.rig.add(sleeves, caps);
  }

  /** One animation frame: looks, beams, spots, lights, fog, LEDs, then the drawing. */
  frame(input: FrameInputs): void {
    const started = performance.now();
    const z = Math.max(input.haze, this.fogLevel);
    this.fog.density = hazeDensity(z);
    let strongestFog = 0;
    const M = input.master;
    for (const r of this.records) {
      const L = computeFixtureLook(r.profile, r.fixture, input.values, input.t);
      const Z = L.level * M;
      if (r.fog.length > 0) {
        strongestFog = Math.max(strongestFog, L.fog);
        const phi = degToRad(r.faceDeg);
        for (let i = 0; i < r.fog.length; i += 1) {
          const sprite = r.fog[i]!;
          sprite.visible = L.fog > 0.02;
          if (!sprite.visible) continue;
          fogPuff(i, input.t, L.fog, r.head.x, r.head.z, phi, this.puff);
          sprite.position.set(this.puff.x, this.puff.y, this.puff.z);
          sprite.scale.setScalar(this.puff.scale);
          sprite.material.opacity = this.puff.opacity;
        }
      }
      if (r.panel) r.panel.material.emissive.setHex(r.panelColour).multiplyScalar(L.panel * M);

      let aimed: BeamAngles | undefined;
      if (r.model) {
        const pan = lookValue(r.sourceProfile, r.source, input.values, "pan");
        const tilt = lookValue(r.sourceProfile, r.source, input.values, "tilt");
        const d = aimDirection(r.model, pan, tilt);
        this.aimed.theta = d.theta;
        this.aimed.alpha = d.alpha;
        aimed = this.aimed;
      }
      beamAngles(r.profile.kind, r.faceDeg, r.hanging, aimed, L.dir, this.angles);
      const a = beamAxis(this.angles, this.axis) as Vector3;
      if (r.headGroup) r.headGroup.quaternion.setFromUnitVectors(this.down, a);

      if (Z <= 0.01) {
        for (const cone of r.cones) cone.visible = false;
        for (const decal of r.decals) decal.visible = false;
        r.glow.visible = false;
        r.lens?.material.color.setHex(kDarkLens);
        if (r.light) r.light.intensity = 0;
        continue;
      }

      const c = r.colour;
      if (L.hue !== null) c.setHSL(L.hue, 1, 0.5);
      else if (r.colourValues !== input.values) {
        c.set(fixtureColour(r.fixture, input.values).hex);
        r.colourValues = input.values;
      }
      if (L.hue !== null) r.colourValues = undefined;
      sideVectors(a, this.v, this.w);
      const n = fillRays(a, this.v, this.w, L.fan, this.rays);
      const { g, b } = coneConstants(L.deg, this.cone);
      const entry = goboEntry(L.gobo);
      const spot = r.profile.beam3d ? this.textures.spots[entry]![clamp(L.blur, 0, 2)]! : this.textures.spots[0]![1]!;
      const stripe = this.textures.stripes[entry]!;
      let firstLength = 0;
      for (let i = 0; i < r.cones.length; i += 1) {
        const cone = r.cones[i]!;
        const decal = r.decals[i]!;
        if (i >= n) {
          cone.visible = false;
          decal.visible = false;
          continue;
        }
        const ray = this.rays[i]!;
        const d = ray.dir;
        const hit = castRay(this.targets, r.head.x, r.head.y, r.head.z, d.x, d.y, d.z, kRayReach, this.hit);
        const length = beamLength(hit ? this.hit.distance : undefined);
        if (i === 0) firstLength = length;
        const radius = coneEndRadius(r.r0, length, g);
        cone.visible = true;
        cone.scale.set(radius, length, radius);
        cone.quaternion.setFromUnitVectors(this.down, d as Vector3);
        const u = cone.material.uniforms;
        const colours = L.colors;
        if (colours && colours.length > 0) u.colour!.value.set(colours[i % colours.length]!);
        else u.colour!.value.copy(c);
        u.opacity!.value = coneOpacity(ray.weight, Z, b, z, r.laser);
        u.haze!.value = z;
        u.soft!.value = L.soft;
        u.rot!.value = L.goboRot / (2 * Math.PI);
        u.stripe!.value = stripe;
        if (!hit) {
          decal.visible = false;
          continue;
        }
        this.normal.set(this.hit.nx, this.hit.ny, this.hit.nz);
        decalBasis(d, this.normal, this.v, L.goboRot, radius, this.basis);
        this.dAxis.set(this.basis.d.x, this.basis.d.y, this.basis.d.z).multiplyScalar(this.basis.sd);
        this.eAxis.set(this.basis.e.x, this.basis.e.y, this.basis.e.z).multiplyScalar(this.basis.se);
        this.m.makeBasis(this.dAxis, this.eAxis, this.normal);
        this.m.setPosition(
          r.head.x + d.x * length + this.normal.x * 0.012,
          r.head.y + d.y * length + this.normal.y * 0.012,
          r.head.z + d.z * length + this.normal.z * 0.012,
        );
        decal.matrix.copy(this.m);
        decal.matrixWorldNeedsUpdate = true;
        decal.visible = true;
        const dm = decal.material;
        if (dm.map !== spot) {
          dm.map = spot;
          dm.needsUpdate = true;
        }
        dm.color.copy(u.colour!.value as Color);
        dm.opacity = decalOpacity(ray.weight, Z, b);
      }

      if (r.lens) r.lens.material.color.copy(c).multiplyScalar(0.45 + 0.55 * Z);
      r.glow.visible = true;
      r.glow.position.set(r.head.x + 0.08 * a.x, r.head.y + 0.08 * a.y, r.head.z + 0.08 * a.z);
      r.glow.scale.setScalar(0.35 + 0.75 * Z * (0.5 + 0.5 * z));
      r.glow.material.color.copy(c);
      r.glow.material.opacity = 0.9 * Z;
      if (r.light) {
        const reach = Math.min(firstLength, 20);
        r.light.color.copy(c);
        r.light.angle = spotLightAngle(L.deg);
        r.light.penumbra = L.soft ? 0.9 : 0.5;
        r.light.intensity = spotLightIntensity(Z, L.deg);
        r.light.target.position.set(r.head.x + a.x * reach, r.head.y + a.y * reach, r.head.z + a.z * reach);
        r.light.target.updateMatrixWorld();
      }
    }
    this.fogLevel = nextFogLevel(this.fogLevel, strongestFog);
    this.updateLeds(input.now);
    this.controls.update();
    this.jsMs = performance.now() - started;
    this.renderer.render(this.scene, this.camera);
  }

  /** A room point through a camera at the start view, in CSS pixels of the canvas; null behind it. */
  projectFromStart(x: number, y: number, z: number): [number, number] | null {
    if (!this.start) return null;
    const camera = this.camera.clone();
    const { target, position } = this.start;
    camera.position.set(position.x, position.y, position.z);
    camera.lookAt(target.x, target.y, target.z);
    camera.updateMatrixWorld();
    const p = new Vector3(x, y, z).project(camera);
    if (p.z > 1) return null;
    const canvas = this.renderer.domElement;
    return [((p.x + 1) / 2) * canvas.clientWidth, ((1 - p.y) / 2) * canvas.clientHeight];
  }

  private updateLeds(now: number): void {
    if (!this.leds) return;
    if (this.preview) {
      const colours = this.leds.instanceColor!;
      if (applyPreview(this.preview, this.ledCount, colours.array as Float32Array, kLinearOfByte)) colours.needsUpdate = true;
      this.preview = undefined;
    }
    if (this.previewPending || now - this.lastPreview < kPreviewGapMs) return;
    this.previewPending = true;
    this.lastPreview = now;
    const mesh = this.leds;
    this.tubePreview()
      .then(
        (bytes) => {
          // An answer for a mesh since rebuilt is dropped.
          if (!this.disposed && this.leds === mesh) this.preview = bytes;
        },
        () => {},
      )
      .finally(() => {
        this.previewPending = false;
      });
  }

  dispose(): void {
    this.disposed = true;
    this.controls.dispose();
    this.clearRoomAndRig();
    disposeTree(this.crowd);
    this.hemisphere.dispose();
    this.sun.dispose();
    this.scene.clear();
    this.renderer.dispose();
    this.renderer.forceContextLoss();
    this.renderer.domElement.remove();
  }
}

function headShape(kind: unknown): [BufferGeometry, number, BufferGeometry, number, number, number] {
  const disc = (r: number) => new CircleGeometry(r, 24).rotateX(Math.PI / 2);
  switch (kind) {
    case "laser":
      return [new BoxGeometry(0.2, 0.14, 0.2), 0.06, disc(0.03), 0x15151a, 0.5, 0.4];
    case "effect":
      return [new SphereGeometry(0.13, 16, 8, 0, 2 * Math.PI, 0, Math.PI / 2).rotateX(Math.PI), 0, new SphereGeometry(0.06, 12, 8), 0x1d1d24, 0.5, 0.3];
    case "beam":
      return [new BoxGeometry(0.2, 0.3, 0.2), 0.06, new SphereGeometry(0.075, 12, 8), 0x22222a, 0.85, 0.05];
    case "wash":
      return [new CylinderGeometry(0.17, 0.15, 0.2, 20), 0.06, disc(0.15), 0x22222a, 0.85, 0.05];
    default:
      return [new CylinderGeometry(0.12, 0.12, 0.22, 20), 0.08, disc(0.11), 0x1c1c22, 0.85, 0.05];
  }
}

function zoneMarker(plan: VenuePlan, x: number, y: number, color: string): Group {
  const group = new Group();
  group.position.set(x * plan.w, 0.012, y * plan.d);
  const material = new MeshBasicMaterial({ color, transparent: true, opacity: 0.85, side: DoubleSide });
  const flat = (geometry: BufferGeometry) => group.add(new Mesh(geometry.rotateX(-Math.PI / 2), material));
  flat(new RingGeometry(0.3, 0.4, 48));
  flat(new CircleGeometry(0.07, 24));
  flat(new PlaneGeometry(1.1, 0.04));
  flat(new PlaneGeometry(0.04, 1.1));
  return group;
}
