// Heads whose window is being captured: the engine must not limit them meanwhile, yet the saved
// window stays in the document, so a crash or reload mid-capture keeps the limit.
let underCapture: ReadonlySet<number> = new Set();

export function headsUnderCapture(): ReadonlySet<number> {
  return underCapture;
}

export function setHeadsUnderCapture(ids: Iterable<number>): void {
  underCapture = new Set(ids);
}
