// The playheads between the plug-in's messages, free of the DOM.
import { outlineFrames } from "./layerGeometry.mjs";
import { DW, clamp, num } from "./plot.mjs";

// The heads of a "velmo_playheads" payload that have a finite frame.
export const headsFrom = (payload) =>
  (Array.isArray(payload?.heads) ? payload.heads.filter((head) => Number.isFinite(head?.frame)) : []);

// Where the heads of one layer stand `seconds` after their message: each moves on at its speed
// (file frames per second) and wraps into the loop at its end. Only heads of the outline's slot
// count. Gives {x, alpha}: the line's x in the plot and its opacity (the head's level, at least
// 0.2).
export function headLines(heads, outline, layer, seconds) {
  if (!outline || heads.length === 0)
    return [];
  const end = num(outline.loopEnd);
  const { frames } = outlineFrames(outline);
  if (end <= 0 || frames <= 0)
    return [];
  const start = clamp(num(outline.loopStart), 0, end - 1);
  const length = Math.max(1, end - start);
  const lines = [];
  for (const head of heads) {
    if (num(head.layer) !== layer || num(head.slot) !== num(outline.slot))
      continue;
    let position = head.frame + num(head.speed) * seconds;
    if (position >= end)
      position = start + (position - start) % length;
    lines.push({ x: Math.round(clamp(position, 0, frames) / frames * DW), alpha: clamp(num(head.level), 0.2, 1) });
  }
  return lines;
}
