// The layer view's geometry and texts, free of the DOM: where the loop, its crossfade ramps, the
// start marker, the waveform's columns and the time axis's ticks lie for one outline and the
// layer's controls.
import { fmt } from "../formats.mjs";
import { DH, DW, clamp, num, textWidth } from "./plot.mjs";

// The waveform: this many columns, 3 pixels apart and 2 wide, from x 0.
export const WAVE_COLUMNS = 194;
// The plug-in's loop counts as the controls' while all three values lie this close (frames).
const MATCH_FRAMES = 2;

// The outline's length in frames and its file rate in Hz; fields that aren't numbers count 0.
export function outlineFrames(outline) {
  const frames = num(outline.frames) > 0 ? num(outline.frames) : Math.max(0, num(outline.loopEnd));
  const rate = num(outline.fileRate) > 0 ? num(outline.fileRate) : 48000;
  return { frames, rate };
}

// The loop as the controls set it (percentages; the crossfade a share of half the loop, never
// longer than the audio before the loop start), in frames. The plug-in's crossfade stands in
// for the estimate only while its loop is the controls' one; until it has rebuilt the loop
// (about 150 ms after the controls stop) the estimate shows.
export function loopOf(frames, { loopStart, loopEnd, xfade }, outline) {
  const s = clamp(loopStart, 0, 100) / 100 * frames;
  const e = clamp(loopEnd, 0, 100) / 100 * frames;
  const estimate = Math.min(s, xfade / 100 * Math.max(0, e - s) / 2);
  const near = (field, value) => Math.abs(num(outline[field]) - value) <= MATCH_FRAMES;
  const built = near("loopStart", s) && near("loopEnd", e) && near("crossfade", estimate);
  return { s, e, crossfade: built ? clamp(num(outline.crossfade), 0, s) : estimate, built };
}

// Column c of the waveform covers peak pairs floor(c n / 194) up to (not including)
// max(that + 1, floor((c + 1) n / 194)); its half height is the largest absolute value among
// them, at most 1, as 56 pixels (at least 1).
export function waveColumns(peaks) {
  const pairs = Math.floor(peaks.length / 2);
  const columns = [];
  for (let c = 0; c < WAVE_COLUMNS; c++) {
    const first = Math.floor(c * pairs / WAVE_COLUMNS);
    const end = Math.max(first + 1, Math.floor((c + 1) * pairs / WAVE_COLUMNS));
    let m = 0;
    for (let i = 2 * first; i < 2 * end; i++)
      m = Math.max(m, Math.abs(num(peaks[i])));
    columns.push({ x: 3 * c, h: Math.max(1, Math.round(Math.min(m, 1) * 56)) });
  }
  return columns;
}

// The time axis of a sound d seconds long: a tick at every multiple of the step below d that
// lies left of x 544 and ends a blank's width or more before the duration's text, and d itself,
// right-aligned at the plot's end.
export function timeTicks(d) {
  const step = d <= 12 ? 1 : d <= 24 ? 2 : d <= 60 ? 5 : 10;
  const length = `${d.toFixed(2)} s`;
  const room = DW - textWidth(length) - textWidth(" ");
  const ticks = [];
  for (let k = 0; k * step < d; k++) {
    const at = k * step / d * DW, x = Math.round(at);
    const text = `${k * step} s`, align = k === 0 ? "left" : "centre";
    if (at >= 544 || (align === "left" ? x : x - textWidth(text) / 2) + textWidth(text) > room)
      break;
    ticks.push({ x, text, align });
  }
  ticks.push({ x: DW, text: length, align: "right" });
  return ticks;
}

// Everything the layer view draws for view "a" or "b": null geometry ("no patch") without a
// playable outline. controls: the layer's start, loopStart, loopEnd and xfade in percent.
export function layerPlan(view, outline, controls) {
  const noPatch = { empty: true, reading: `layer ${view} \u00b7 no patch` };
  if (!outline || num(outline.slot) < 0 || !Array.isArray(outline.peaks) || outline.peaks.length < 2)
    return noPatch;
  const { frames, rate } = outlineFrames(outline);
  if (frames <= 0)
    return noPatch;

  const x = (frame) => frame / frames * DW;
  const { s, e, crossfade, built } = loopOf(frames, controls, outline);
  const lx0 = clamp(Math.round(x(s)), 0, DW - 4);
  const lx1 = clamp(Math.round(x(e)), lx0 + 4, DW);
  const start = clamp(controls.start, 0, 100);
  // The start offset is the way from the sample's start to the loop start.
  const sx = Math.max(0, Math.min(lx0 - 2, Math.round(lx0 * start / 100)));
  const rxE = clamp(Math.round(x(e - crossfade)), lx0 + 2, lx1);
  const rx0 = clamp(Math.round(x(s - crossfade)), 0, lx0);
  const name = typeof outline.name === "string" && outline.name !== "" ? outline.name.toLowerCase() : "-";
  return {
    empty: false, frames, rate, s, e, crossfade, built, lx0, lx1, sx, start,
    endRamp: crossfade > 0 && lx1 - rxE >= 2 ? rxE : null,
    startRamp: lx0 - rx0 >= 2 ? rx0 : null,
    points: { start: [sx + 5, 4], loopStart: [lx0 + 6, DH - 5], loopEnd: [lx1 - 6, DH - 5] },
    columns: waveColumns(outline.peaks),
    ticks: timeTicks(frames / rate),
    reading: `layer ${view} \u00b7 ${name} \u00b7 loop ${(s / rate).toFixed(2)} - ${(e / rate).toFixed(2)} s`
      + ` \u00b7 xfade ${fmt.time(crossfade / rate * 1000)} \u00b7 start ${fmt.pct1(start)}`,
  };
}
