// The amp view's geometry and reading, free of the DOM: the amplitude envelope in dB with the
// held key a fixed width, and where a drag of its two points puts attack and release.
import { fmt } from "../formats.mjs";
import { DW, PW, X0 } from "./plot.mjs";

// The held key's width: it stands for however long the key is down.
export const HELD = 96;
// The rise's points: a level rising in a straight line, bending in dB.
const RISE_POINTS = 48;

// 0 dB near the top, -90 dB at the foot.
export const ampY = (dB) => 4 + -dB / 90 * 112;

// The pixels per second that fit the attack and release beside the held key.
export const fitScale = (A, R) => (PW - HELD) / (A + R);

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
    points: { foot: [28, ampY(-90)], attack: [xa, ampY(0)], held: [xh, ampY(0)], release: [Math.min(xr, DW - 4), ampY(-90)] },
    reading: `attack ${fmt.time(A * 1000)} \u00b7 held while the key is down \u00b7 release ${fmt.time(R * 1000)} to -90 db`,
  };
}

// The value in ms a drag of "attack" or "release" to x sets, on the plan's scale.
export function ampDragValue(plan, kind, x) {
  const from = kind === "attack" ? X0 : plan.xh;
  return Math.max(0, (x - from) / plan.s * 1000);
}
