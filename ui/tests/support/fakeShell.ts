// A recording fake shell for page tests: answers from a scripted state and logs every call with its time.
// It runs inside the page (page.addInitScript(fakeShell, options)), so it uses nothing from outside.

export interface FakeShellCall {
  cmd: string;
  args: unknown;
  t: number;
}

export interface FakeShellOptions {
  show?: unknown;
  tubes?: unknown;
  replies?: Record<string, unknown>;
}

export function fakeShell(options: FakeShellOptions = {}) {
  const calls: FakeShellCall[] = [];
  const titles: string[] = [];
  const w = window as unknown as Record<string, unknown>;
  w.__calls = calls;
  w.__titles = titles;
  const status = {
    master: 1,
    blackout: false,
    artnetBound: true,
    artnetOk: true,
    nodes: [
      { id: "lumieres", state: "sending", message: "Envoi vers 2.0.0.10:6454", fps: 40, detected: null },
      { id: "tubes", state: "off", message: "Désactivé", fps: 0, detected: null },
    ],
    usb: { state: "sending", message: "USB", port: "/dev/ttyUSB0", kind: "pro", fps: 40 },
    tests: [],
    tubeTest: null,
    executors: [],
    frozen: false,
    file: { path: "/x/Concert.tembrin", fileName: "Concert", dirty: true, savedAt: 1 },
  };
  const replies: Record<string, unknown> = {
    get_show: options.show ?? { version: 1, name: "Concert", fixtures: [{ id: 1 }, { id: 2 }] },
    get_status: status,
    get_tubes_config: options.tubes ?? { nodeId: "tubes", tubes: [] },
    ...options.replies,
  };
  w.__TEMBRIN__ = {
    invoke: (cmd: string, args?: unknown) => {
      // A deep copy: the log keeps what was sent, whatever the page does with its objects later.
      calls.push({ cmd, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args)), t: performance.now() });
      return cmd in replies ? Promise.resolve(replies[cmd]) : Promise.resolve(null);
    },
    listen: () => () => {},
    version: "0.2.0",
    os: "linux",
    setTitle: (text: string) => {
      titles.push(text);
      return Promise.resolve();
    },
    isFullscreen: () => Promise.resolve(false),
    setFullscreen: () => Promise.resolve(),
  };
}
