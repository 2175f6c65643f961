// The filter view's geometry and reading, free of the DOM: the response curve over 20 Hz to
// 20 kHz, the envelope's sweep from each note's start to the cutoff, and the LFO's swing.
import { fmt } from "../formats.mjs";
import { DW, PW, X0, clamp } from "./plot.mjs";

// The cutoffs the view shows, in Hz.
const LOWEST = 20;
const HIGHEST = 21600;

export const freqX = (f) => X0 + Math.log(f / 20) / Math.log(1000) * PW;
// +12 dB at the top, -36 dB at the bottom.
export const levelY = (dB) => (12 - dB) * 2.5;

// One 2-pole section's gain at w = f / corner with quality q.
const section = (w, q) => 1 / Math.sqrt((1 - w * w) ** 2 + (w / q) ** 2);

// The filter's response at f in dB, clamped to -40..+14: one section for 2 poles, two
// (Butterworth pairs, the upper one taking the resonance) for 4.
export function responseDb(f, corner, poles, resonance) {
  const w = f / corner;
  const gain = poles === 2 ? section(w, 0.707 + 6 * resonance) : section(w, 0.541) * section(w, 1.307 + 5 * resonance);
  return clamp(20 * Math.log10(gain), -40, 14);
}

// The curve for a corner: one point per pixel from X0 to the plot's right edge, y within 1..119.
export function responseCurve(corner, poles, resonance) {
  const points = [];
  for (let x = X0; x <= DW; x++)
    points.push([x, clamp(levelY(responseDb(20 * 1000 ** ((x - X0) / PW), corner, poles, resonance)), 1, 119)]);
  return points;
}

// The LFO's swing around the cutoff: its ends, and where its label goes (after the right end,
// or before the left one when the right end is within 20 pixels of the plot's edge).
export function swingOf(fc, depth) {
  if (depth <= 0.005)
    return null;
  const left = clamp(freqX(fc * 2 ** (-depth / 2)), X0, DW - 2);
  const right = clamp(freqX(fc * 2 ** (depth / 2)), left + 2, DW);
  const label = DW - right > 20 ? { x: right + 4, right: false } : { x: left - 4, right: true };
  return { left, right, label };
}

// A cutoff as the display shows it: 22 kHz when the control reads 0, within the shown range.
export const shownCutoff = (hz) => clamp(hz, LOWEST, HIGHEST);
export const cutoffOf = (c) => shownCutoff(c.cutoff === 0 ? 22000 : c.cutoff);

// c: the sound controls (readSoundControls).
export function filterPlan(c) {
  const fc = cutoffOf(c);
  const fs = shownCutoff(fc * 2 ** c.filter_env);
  const poles = c.slope === 0 ? 2 : 4;
  const sweep = Math.abs(c.filter_env) > 0.01 && Math.abs(fs - fc) > 1;
  const swing = swingOf(fc, Math.max(0, c.lfo_depth));
  const parts = [sweep ? `${fmt.hz(fs)} to ${fmt.hz(fc)} in ${fmt.time(c.filter_decay)}` : `${fmt.hz(fc)}, no sweep`];
  if (swing)
    parts.push(`lfo ${fmt.oct0(c.lfo_depth)} ${c.lfo_sync ? `every ${c.lfo_div_text}` : `at ${fmt.lfo(c.lfo_rate)}`}`);
  parts.push(poles === 2 ? "12 db/oct" : "24 db/oct");
  if (!swing)
    parts.push(`res ${c.resonance.toFixed(2)}`);
  return {
    fc, fs, poles, sweep, swing,
    curve: responseCurve(fc, poles, c.resonance),
    start: sweep ? responseCurve(fs, poles, c.resonance) : null,
    reading: parts.join(" \u00b7 "),
  };
}
