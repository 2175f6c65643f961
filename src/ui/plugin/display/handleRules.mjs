// What a press on the display takes and where a drag puts its parameter, free of the DOM.
// Positions are design pixels of the plot.
import { DW, HIT, MIN_LOOP_S, clamp } from "./plot.mjs";

// Within HIT pixels of a point's middle, in x and in y.
export const near = (x, y, [px, py]) => Math.abs(x - px) <= HIT && Math.abs(y - py) <= HIT;

// The pointer's plot position: its offset from the plot's corner in the plot's drawn size,
// whatever the zoom.
export const plotPosition = (clientX, clientY, box) => {
  const perPixel = box.width / DW;
  return { x: (clientX - box.left) / perPixel, y: (clientY - box.top) / perPixel };
};

// The handle a press at (x, y) takes in a layer view: "start", "loopStart", "loopEnd" or null.
// Points first, then the loop's edges in the lower half, then the start line.
export function layerHit(plan, x, y) {
  if (plan.empty)
    return null;
  for (const kind of ["start", "loopStart", "loopEnd"])
    if (near(x, y, plan.points[kind]))
      return kind;
  if (y >= 60 && Math.abs(x - (plan.lx0 + 1)) <= 3)
    return "loopStart";
  if (y >= 60 && Math.abs(x - (plan.lx1 - 1)) <= 3)
    return "loopEnd";
  if (Math.abs(x - (plan.sx + 1)) <= 3)
    return "start";
  return null;
}

// The start offset in percent for a drag at x: the share of the way to the loop start.
export const startValue = (x, lx0) => clamp(x / Math.max(1, lx0), 0, 1) * 100;

// The shortest loop in percent of the sound.
export const minLoopPct = (rate, frames) => (frames > 0 ? MIN_LOOP_S * rate / frames * 100 : 0);

// A loop marker dragged from its anchor (x, value) to x, a sixth as far while fine; it stays
// MIN_LOOP_S from the other marker (`other`, percent) and never passes it.
export function loopValue(kind, anchor, x, fine, other, minPct) {
  const value = anchor.value + (x - anchor.x) / DW * 100 / (fine ? 6 : 1);
  return kind === "loopStart"
    ? clamp(value, 0, Math.max(0, other - minPct))
    : clamp(value, Math.min(100, other + minPct), 100);
}
