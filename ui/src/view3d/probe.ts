// A window the page tests and benchmarks look through: present only when a test page asks for it
// before the pages load, so the console itself never publishes anything.
export interface View3dProbe {
  /** the clock the view reads its time from, in ms (frozen by tests) */
  now?: () => number;
  memory?: () => { geometries: number; textures: number; programs: number };
  calls?: () => number;
  frames?: number;
  /** the frame loop's last JS time without the drawing, ms */
  jsMs?: number;
  textureUsers?: () => number;
  leds?: () => number[];
  lights?: () => [number, number, number][];
  /** a point of the room (metres) through the start view's camera, in CSS pixels of the canvas */
  project?: (x: number, y: number, z: number) => [number, number] | null;
}

export function view3dProbe(): View3dProbe | undefined {
  const probe = (globalThis as { __tembrin3dTest?: unknown }).__tembrin3dTest;
  return typeof probe === "object" && probe !== null ? (probe as View3dProbe) : undefined;
}
