// What the filter envelope's and the LFO's views share: spans that step, the time grid with its
// graticule and ticks, the curve in octaves around the cutoff line, and the live dots.
import { checkerBetween } from "./cellSheet.mjs";
import { DH, DW, PW, X0, clamp } from "./plot.mjs";

// Time spans in seconds and the tick spacing of each.
export const T_STEPS = [1, 2, 5, 10, 20, 30];
export const TICK_EVERY = [0.2, 0.5, 1, 2, 5, 5];
// The cutoff line's y, and the pixels from it to a full octave span.
export const MID = 60;
const REACH = 52;

// The step that fits `need`; it grows at once and shrinks only when the need falls under a third
// of the current span, so a turning knob doesn't make it flicker. current: null before the first.
export function stepRange(steps, need, current) {
  const fit = steps.find((step) => step >= need - 1e-9) ?? steps[steps.length - 1];
  if (current == null || fit > current || need < current / 3)
    return fit;
  return current;
}

export const timeX = (seconds, span) => X0 + seconds / span * PW;
export const octaveY = (octaves, span) => MID - octaves / span * REACH;

// The axis row's ticks of a time span: "0" at the left, every multiple of the spacing (at most
// one decimal) while it keeps clear of the right end, and the span at the right end.
export function spanTicks(span) {
  const every = TICK_EVERY[T_STEPS.indexOf(span)] ?? span;
  const ticks = [{ x: X0, text: "0", align: "left" }];
  for (let k = 1; k * every < span - 1e-9; k++) {
    const x = timeX(k * every, span);
    if (x < 554)
      ticks.push({ x, text: `${Number((k * every).toFixed(1))} s`, align: "centre" });
  }
  ticks.push({ x: DW, text: `${span} s`, align: "right" });
  return ticks;
}

// A piecewise straight curve's y at x (points in rising x). The checkers ask at rising x, so
// the segment is searched from the last one found.
export function curveAt(points) {
  let i = 1;
  return (x) => {
    if (i > 1 && points[i - 1][0] >= x)
      i = 1;
    while (i < points.length - 1 && points[i][0] < x)
      i++;
    const [ax, ay] = points[i - 1], [bx, by] = points[i];
    return bx === ax ? by : ay + (by - ay) * clamp((x - ax) / (bx - ax), 0, 1);
  };
}

// The frame, the curve and its labels: graticule (octave step `octStep`) and time grid at 20 %,
// the dotted cutoff line, dotted `marks` (x) at 35 %, a 50 % checker between the curve and the
// line unless `still`, the curve as a 2-pixel stroke, the octave labels unless still, "0" and the
// time ticks.
export function drawTimeCurve(d, { span, octSpan, octStep, still, points, marks = [] }) {
  const { selected, signal } = d.colours;
  d.context.globalAlpha = 0.2;
  for (let o = octStep; o <= octSpan + 1e-9; o += octStep)
    for (const y of [octaveY(o, octSpan), octaveY(-o, octSpan)])
      d.dottedH(X0, y, PW, signal);
  for (const tick of spanTicks(span).slice(1, -1))
    d.dottedV(tick.x, 0, DH, signal);
  d.context.globalAlpha = 0.35;
  for (const x of marks)
    d.dottedV(x, 0, DH, selected);
  d.context.globalAlpha = 1;
  d.dottedH(X0, MID, PW, selected);
  if (!still) {
    const at = curveAt(points);
    checkerBetween(d, selected, (x) => Math.min(at(x), MID), (x) => Math.max(at(x), MID));
    d.levelLabel(octaveY(octSpan, octSpan), `+${octSpan}`);
    d.levelLabel(octaveY(-octSpan, octSpan), `-${octSpan}`);
  }
  d.stroke(points, { colour: selected });
  d.levelLabel(MID, "0");
  for (const { x, text, align } of spanTicks(span))
    d.tick(x, text, align);
}

// A live dot: a 1-pixel line over the plot's height at its rounded x and a hollow point, kept
// inside the plot. Live dots are never dragged.
export function liveDot(d, x, y) {
  d.rect(Math.round(x), 0, 1, DH, d.colours.signal);
  d.point(x, clamp(y, 4, DH - 4));
}
