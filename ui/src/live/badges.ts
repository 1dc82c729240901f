// The key badges of the assignment mode: one on every visible marked button whose target has a key.

interface Placed {
  el: HTMLSpanElement;
  text: string;
  left: number;
  top: number;
  chosen: boolean;
}

const kInset = 3;

/**
 * Places a badge at the top-right corner (3 px inside) of every marked button with non-zero size whose
 * target is in `keys` (target → key text); badges of `chosen` are highlighted. Reuses the layer's badges
 * and touches only what moved. Returns the number of badges shown.
 */
export function placeBadges(root: ParentNode, layer: HTMLElement, keys: ReadonlyMap<string, string>, chosen: string | null): number {
  // Every box is read before any badge is written, so the pass lays the page out once.
  const found: { target: string; text: string; left: number; top: number }[] = [];
  if (keys.size > 0) {
    for (const el of root.querySelectorAll<HTMLElement>("[data-sc]")) {
      const target = el.dataset.sc;
      const text = target === undefined ? undefined : keys.get(target);
      if (text === undefined || target === undefined) continue;
      const box = el.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) continue;
      found.push({ target, text, left: Math.round(box.right - kInset), top: Math.round(box.top + kInset) });
    }
  }
  const pool = badgePool(layer);
  found.forEach(({ target, text, left, top }, i) => {
    const badge = pool[i] ?? addBadge(layer, pool);
    const isChosen = target === chosen;
    if (badge.text !== text) badge.el.textContent = badge.text = text;
    if (badge.left !== left) badge.el.style.left = `${(badge.left = left)}px`;
    if (badge.top !== top) badge.el.style.top = `${(badge.top = top)}px`;
    if (badge.chosen !== isChosen) badge.el.classList.toggle("scbadge--chosen", (badge.chosen = isChosen));
    if (badge.el.hidden) badge.el.hidden = false;
  });
  for (let i = found.length; i < pool.length; i += 1) if (!pool[i]!.el.hidden) pool[i]!.el.hidden = true;
  return found.length;
}

const pools = new WeakMap<HTMLElement, Placed[]>();

function badgePool(layer: HTMLElement): Placed[] {
  let pool = pools.get(layer);
  if (!pool) pools.set(layer, (pool = []));
  return pool;
}

function addBadge(layer: HTMLElement, pool: Placed[]): Placed {
  const el = layer.ownerDocument.createElement("span");
  el.className = "scbadge";
  layer.appendChild(el);
  const placed = { el, text: "", left: NaN, top: NaN, chosen: false };
  pool.push(placed);
  return placed;
}
