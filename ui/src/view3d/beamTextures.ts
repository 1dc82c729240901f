// The textures every 3D view shares: projected spots (open beam and 13 gobos, three blurs each), the
// gobos' angular stripes for the cones, and the glow. Made by the first user, disposed by the last.
import { CanvasTexture, DataTexture, LinearFilter, RepeatWrapping, RGBAFormat, SRGBColorSpace, type Texture } from "three";
import { stripeTexels } from "./stripes";

export const kGoboCount = 13;
const kSize = 256;

export interface BeamTextures {
  /** spots[entry][blur]: entry 0 the open beam, 1..13 the gobos; blur 0 sharp, 1 medium, 2 strong */
  spots: CanvasTexture[][];
  stripes: DataTexture[];
  glow: CanvasTexture;
}

let shared: BeamTextures | undefined;
let users = 0;

function canvas(size: number): [HTMLCanvasElement, CanvasRenderingContext2D] {
  const c = document.createElement("canvas");
  c.width = size;
  c.height = size;
  return [c, c.getContext("2d")!];
}

function disc(g: CanvasRenderingContext2D, x: number, y: number, r: number): void {
  g.beginPath();
  g.arc(x, y, r, 0, 2 * Math.PI);
  g.fill();
}

function dots(g: CanvasRenderingContext2D, n: number, r: number): void {
  for (let i = 0; i < n; i += 1) for (let j = 0; j < n; j += 1) disc(g, ((i + 0.5) * kSize) / n, ((j + 0.5) * kSize) / n, r * kSize);
}

function sectors(g: CanvasRenderingContext2D, n: number, share: number): void {
  const c = kSize / 2;
  const step = (2 * Math.PI) / n;
  for (let i = 0; i < n; i += 1) {
    g.beginPath();
    g.moveTo(c, c);
    g.arc(c, c, kSize, i * step, i * step + share * step);
    g.closePath();
    g.fill();
  }
}

function bars(g: CanvasRenderingContext2D, width: number, every: number, vertical: boolean, from = 0, to = kSize): void {
  for (let p = from; p < to; p += every) {
    if (vertical) g.fillRect(p, from, width, to - from);
    else g.fillRect(from, p, to - from, width);
  }
}

export function drawGobo(g: CanvasRenderingContext2D, k: number): void {
  const c = kSize / 2;
  g.fillStyle = "#000";
  g.fillRect(0, 0, kSize, kSize);
  g.save();
  g.beginPath();
  g.arc(c, c, 0.92 * c, 0, 2 * Math.PI);
  g.clip();
  g.fillStyle = "#fff";
  switch (k) {
    case 1:
      dots(g, 2, 0.11);
      break;
    case 2:
      sectors(g, 12, 0.4);
      break;
    case 3:
      dots(g, 3, 0.07);
      break;
    case 4:
      bars(g, 14, 36, true);
      break;
    case 5:
      disc(g, c, c, 0.62 * c);
      g.fillStyle = "#000";
      disc(g, c, c, 0.42 * c);
      break;
    case 6:
      sectors(g, 4, 0.5);
      break;
    case 7:
      for (const r of [128, 106, 84, 62, 40, 18]) {
        g.fillStyle = Math.round(r / 22) % 2 === 1 ? "#fff" : "#000";
        disc(g, c, c, r);
      }
      break;
    case 8:
      g.translate(c, c);
      g.rotate(Math.PI / 4);
      g.translate(-c, -c);
      bars(g, 12, 34, true, -kSize, 2 * kSize);
      break;
    case 9:
      dots(g, 4, 0.05);
      break;
    case 10:
      sectors(g, 8, 0.4);
      break;
    case 11:
      disc(g, c, c, 0.5 * c);
      break;
    case 12:
      bars(g, 16, 38, false);
      break;
    default:
      disc(g, 0.3 * kSize, 0.3 * kSize, 0.13 * kSize);
      disc(g, 0.7 * kSize, 0.7 * kSize, 0.13 * kSize);
  }
  g.restore();
}

function openBeam(g: CanvasRenderingContext2D): void {
  const c = kSize / 2;
  const gradient = g.createRadialGradient(c, c, 0, c, c, c);
  gradient.addColorStop(0, "#fff");
  gradient.addColorStop(0.75, "#fff");
  gradient.addColorStop(0.92, "#888");
  gradient.addColorStop(1, "#000");
  g.fillStyle = gradient;
  g.fillRect(0, 0, kSize, kSize);
}

function canvasTexture(c: HTMLCanvasElement): CanvasTexture {
  const texture = new CanvasTexture(c);
  texture.colorSpace = SRGBColorSpace;
  return texture;
}

// Drawn down to `small` pixels, then back up with smoothing.
function blurred(source: HTMLCanvasElement, small: number): HTMLCanvasElement {
  const [tiny, t] = canvas(small);
  t.imageSmoothingEnabled = true;
  t.imageSmoothingQuality = "high";
  t.drawImage(source, 0, 0, small, small);
  const [out, g] = canvas(kSize);
  g.imageSmoothingEnabled = true;
  g.imageSmoothingQuality = "high";
  g.drawImage(tiny, 0, 0, kSize, kSize);
  return out;
}

function stripeTexture(texels: Uint8Array): DataTexture {
  const data = new Uint8Array(texels.length * 4);
  texels.forEach((v, i) => data.set([v, v, v, 255], i * 4));
  const texture = new DataTexture(data, texels.length, 1, RGBAFormat);
  texture.wrapS = RepeatWrapping;
  texture.magFilter = LinearFilter;
  texture.needsUpdate = true;
  return texture;
}

function make(): BeamTextures {
  const spots: CanvasTexture[][] = [];
  const stripes: DataTexture[] = [stripeTexture(new Uint8Array([255]))];
  for (let k = 0; k <= kGoboCount; k += 1) {
    const [sharp, g] = canvas(kSize);
    if (k === 0) openBeam(g);
    else drawGobo(g, k);
    const [medium, strong] = k === 0 ? [48, 20] : [64, 24];
    spots.push([sharp, blurred(sharp, medium), blurred(sharp, strong)].map(canvasTexture));
    if (k > 0) stripes.push(stripeTexture(stripeTexels(g.getImageData(0, 0, kSize, kSize).data, kSize)));
  }
  const [glowCanvas, g] = canvas(128);
  const gradient = g.createRadialGradient(64, 64, 0, 64, 64, 64);
  gradient.addColorStop(0, "rgba(255,255,255,1)");
  gradient.addColorStop(0.2, "rgba(255,255,255,0.55)");
  gradient.addColorStop(1, "rgba(255,255,255,0)");
  g.fillStyle = gradient;
  g.fillRect(0, 0, 128, 128);
  return { spots, stripes, glow: canvasTexture(glowCanvas) };
}

export function acquireBeamTextures(): BeamTextures {
  shared ??= make();
  users += 1;
  return shared;
}

export function releaseBeamTextures(): void {
  if (users === 0) return;
  users -= 1;
  if (users > 0 || !shared) return;
  const all: Texture[] = [...shared.spots.flat(), ...shared.stripes, shared.glow];
  for (const texture of all) texture.dispose();
  shared = undefined;
}

export function beamTextureUsers(): number {
  return users;
}

/** The spot and stripe of a gobo index (gobos past 13 use the 13th). */
export function goboEntry(gobo: number): number {
  return Math.max(0, Math.min(kGoboCount, Math.floor(gobo)));
}
