// The amp view's geometry and reading, free of the DOM: the amplitude envelope in dB with the
// held key a fixed width, and where a drag of its two points puts attack and release.
import { fmt } from "../formats.mjs";
import { DW, PW, X0, textWidth } from "./plot.mjs";

// The held key's width: it stands for however long the key is down.
export const HELD = 96;
// The rise's points: a level rising in a straight line, bending in dB.
const RISE_POINTS = 48;
// The release end's point lies whole inside the plot: its middle at most half a point (4) from
// the right edge. The attack never takes the held point further right than that, so the release
// end never lies left of the held point.
const LAST_X = DW - 4;
const LAST_XA = LAST_X - HELD;

// 0 dB near the top, -90 dB at the foot.
export const ampY = (dB) => 4 + -dB / 90 * 112;

// The pixels per second that fit the attack and release beside the held key, the attack at most
// up to LAST_XA (a release under about 1 % of the envelope would otherwise leave it there).
export const fitScale = (A, R) => Math.min((PW - HELD) / (A + R), (LAST_XA - X0) / A);

// The axis row's texts, in the label type: "a" and "r" with their times at the ends, and "held"
// under the held key, at least at x 124 and two blanks clear of the release's text, so that it
// never reads as part of it.
function ampTicks(A, R, xa, xh) {
  const r = `r ${fmt.time(R * 1000)}`;
  const heldMost = DW - textWidth(`  ${r}`, true) - textWidth("held", true) / 2;
  return [
    { x: X0, text: `a ${fmt.time(A * 1000)}`, align: "left" },
    { x: Math.min(Math.max((xa + xh) / 2, 124), heldMost), text: "held", align: "centre" },
    { x: DW, text: r, align: "right" },
  ];
}

// c: the sound controls; scale: pixels per second, null to fit the envelope to the plot.
export function ampPlan(c, scale) {
  const A = Math.max(0.001, c.attack / 1000);
  const R = Math.max(0.01, c.release / 1000);
  const s = scale ?? fitScale(A, R);
  const xa = X0 + A * s, xh = xa + HELD, xr = xh + R * s;
  const curve = [[X0, ampY(-90)]];
  for (let k = 1; k <= RISE_POINTS; k++)
    curve.push([X0 + A * k / RISE_POINTS * s, ampY(Math.max(-90, 20 * Math.log10(k / RISE_POINTS)))]);
  // Straight in dB from the key's release, cut at the plot's right edge.
  curve.push([xh, ampY(0)], [Math.min(xr, DW), ampY(-90 * Math.min(1, (DW - xh) / Math.max(1, xr - xh)))]);
  return {
    A, R, s, xa, xh, xr, curve,
    // The release end keeps to the held point's x where the scale's rounding would put it a hair
    // to the left.
    points: { foot: [28, ampY(-90)], attack: [xa, ampY(0)], held: [xh, ampY(0)], release: [Math.max(xh, Math.min(xr, LAST_X)), ampY(-90)] },
    ticks: ampTicks(A, R, xa, xh),
    reading: `attack ${fmt.time(A * 1000)} \u00b7 held while the key is down \u00b7 release ${fmt.time(R * 1000)} to -90 db`,
  };
}

// The value in ms a drag of "attack" or "release" to x sets, on the plan's scale; the attack
// stops where the held point would pass the release end's furthest place.
export function ampDragValue(plan, kind, x) {
  if (kind === "attack")
    return Math.max(0, (Math.min(x, LAST_XA) - X0) / plan.s * 1000);
  return Math.max(0, (x - plan.xh) / plan.s * 1000);
}
