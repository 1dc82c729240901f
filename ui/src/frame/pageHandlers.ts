// Page-wide handlers: no context menu or text selection outside fields, dialogs dragged by the head.

const kFields = "input, textarea";
const kNotAHandle = "button, input, select, textarea, a, label";
const kDragThresholdPx = 3;

function elementOf(target: EventTarget | null): Element | null {
  return target instanceof Element ? target : null;
}

function insideField(target: EventTarget | null): boolean {
  return elementOf(target)?.closest(kFields) != null;
}

/** The dialog whose head the event started on, or null when the press is not a drag handle. */
function dialogOfHead(target: EventTarget | null): HTMLElement | null {
  const element = elementOf(target);
  if (!element || element.closest(kNotAHandle)) return null;
  const head = element.closest(".dialog__head");
  const dialog = head?.closest(".dialog");
  return dialog instanceof HTMLElement ? dialog : null;
}

function clamp(value: number, a: number, b: number): number {
  const low = Math.min(a, b);
  const high = Math.max(a, b);
  return Math.min(high, Math.max(low, value));
}

export interface DragStart {
  dx: number;
  dy: number;
  baseLeft: number;
  baseTop: number;
  width: number;
  headHeight: number;
}

/** The dialog's offsets after the pointer moved by (mx, my) from where the drag started. */
export function dragOffsets(start: DragStart, mx: number, my: number, windowWidth: number, windowHeight: number) {
  return {
    dx: clamp(start.dx + mx, -start.baseLeft, windowWidth - start.baseLeft - start.width),
    dy: clamp(start.dy + my, -start.baseTop, windowHeight - start.headHeight - start.baseTop),
  };
}

function startDrag(doc: Document, dialog: HTMLElement, event: PointerEvent): void {
  const view = doc.defaultView ?? window;
  const head = dialog.querySelector(".dialog__head");
  const rect = dialog.getBoundingClientRect();
  const dx0 = Number(dialog.dataset.dx ?? 0);
  const dy0 = Number(dialog.dataset.dy ?? 0);
  const start: DragStart = {
    dx: dx0,
    dy: dy0,
    baseLeft: rect.left - dx0,
    baseTop: rect.top - dy0,
    width: rect.width,
    headHeight: head ? head.getBoundingClientRect().height : 0,
  };
  const x0 = event.clientX;
  const y0 = event.clientY;

  const move = (e: PointerEvent) => {
    const mx = e.clientX - x0;
    const my = e.clientY - y0;
    const everMoved = dialog.dataset.dx !== undefined;
    if (!everMoved && Math.hypot(mx, my) < kDragThresholdPx) return;
    const { dx, dy } = dragOffsets(start, mx, my, view.innerWidth, view.innerHeight);
    dialog.style.transform = `translate(${dx}px, ${dy}px)`;
    dialog.dataset.dx = String(dx);
    dialog.dataset.dy = String(dy);
    dialog.closest(".overlay")?.classList.add("overlay--moved");
  };
  const end = () => {
    doc.removeEventListener("pointermove", move);
    doc.removeEventListener("pointerup", end);
    doc.removeEventListener("pointercancel", end);
  };
  doc.addEventListener("pointermove", move);
  doc.addEventListener("pointerup", end);
  doc.addEventListener("pointercancel", end);
}

function resetDialog(dialog: HTMLElement): void {
  dialog.style.transform = "";
  delete dialog.dataset.dx;
  delete dialog.dataset.dy;
  dialog.closest(".overlay")?.classList.remove("overlay--moved");
}

/** A drag that carries files from outside the page: never dropped, so the page never navigates to them. */
function carriesFiles(types: readonly string[] | DOMStringList | undefined): boolean {
  return types ? Array.from(types as ArrayLike<string>).includes("Files") : false;
}

function refuseFileDrop(event: DragEvent): void {
  if (!carriesFiles(event.dataTransfer?.types)) return;
  event.preventDefault();
  if (event.dataTransfer) event.dataTransfer.dropEffect = "none";
}

let registered = false;

/** Registers the handlers once for the page's life. */
export function registerDocumentHandlers(doc: Document = document): void {
  if (registered) return;
  registered = true;
  doc.addEventListener("contextmenu", (event) => {
    if (!insideField(event.target)) event.preventDefault();
  });
  doc.addEventListener("selectstart", (event) => {
    if (!insideField(event.target)) event.preventDefault();
  });
  doc.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    const dialog = dialogOfHead(event.target);
    if (!dialog) return;
    event.preventDefault();
    startDrag(doc, dialog, event);
  });
  // Other drags (the plan library's) go on to their targets untouched.
  doc.addEventListener("dragover", refuseFileDrop);
  doc.addEventListener("drop", refuseFileDrop);
  doc.addEventListener("dblclick", (event) => {
    const dialog = dialogOfHead(event.target);
    if (dialog) resetDialog(dialog);
  });
}
