// The drawn menu's rules, free of the DOM: which rows can be picked, the keyboard's movement, the
// arrows' neighbours and where the list goes.

// A row is picked only when it is an item (not a heading) and not disabled.
export const isPickable = (item) => Boolean(item) && !item.heading && !item.disabled;

// The keyboard's next active row from `active` (-1 for none) by `step` (+1 down, -1 up) over the
// rows: wraps, skipping what can't be picked; stays put when nothing can be.
export function moveActive(items, active, step) {
  const n = items.length;
  const base = active >= 0 ? active : (step > 0 ? -1 : 0);
  for (let k = 1; k <= n; ++k) {
    const index = (base + step * k + n * k) % n;
    if (isPickable(items[index]))
      return index;
  }
  return active;
}

// The first pickable row beyond `from` in the direction dir (+1 or -1), or -1; no wrap.
export function neighbour(items, from, dir) {
  for (let index = from + dir; index >= 0 && index < items.length; index += dir)
    if (isPickable(items[index]))
      return index;
  return -1;
}

// Where an open list goes, in the body's layout pixels. The rectangles are as the screen draws
// them (getBoundingClientRect); scale is the body's drawn width over its layout width, so the
// list lands under its box under the zoom's transform too. It opens above only when below would
// run past the bottom (limit, the body's layout height) and above stays on screen.
export function placeList({ anchor, body, scale, height, limit }) {
  const s = scale || 1;
  const left = Math.round((anchor.left - body.left) / s);
  const below = Math.round((anchor.bottom - body.top) / s);
  const above = Math.round((anchor.top - body.top) / s) - height;
  const up = below + height > limit && above >= 0;
  return { left, top: up ? above : below, above: up };
}
