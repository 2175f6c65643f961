// The LFO view's geometry and reading, free of the DOM: the cutoff over time in octaves, drawn
// as a scope's sweep from the live anchor.
import { fmt } from "../formats.mjs";
import { DW, PW, X0 } from "./plot.mjs";
import { beatsOf, wave } from "./lfoLive.mjs";
import { MID, T_STEPS, stepRange } from "./timeFrame.mjs";

export const FLFO_OCTAVES = [0.5, 1, 2];
const STILL = 0.005;
// The view always counts 120 bpm: a quarter note lasts half a second.
const QUARTER_S = 0.5;

// c: the sound controls; spans: the {time, octaves} of the last drawing (null before the first);
// live: {hz, phase0, arrived} of the LFO's sweep.
export function flfoPlan(c, spans, live) {
  const depth = Math.max(0, c.lfo_depth);
  const still = depth < STILL;
  const shown = still ? 0 : depth;
  const period = c.lfo_sync ? beatsOf(c.lfo_div_text) * QUARTER_S : 1 / Math.max(0.001, c.lfo_rate);
  const rate = live.arrived && live.hz > 0 ? live.hz : 1 / period;
  const time = stepRange(T_STEPS, Math.min(30, 2 / rate), spans?.time);
  const octaves = stepRange(FLFO_OCTAVES, shown / 2, spans?.octaves);
  const amplitude = shown / 2 / octaves * 52;
  const shape = c.lfo_shape;
  const yAt = (seconds) => MID - amplitude * wave(live.phase0 + seconds * rate, shape);
  const points = [];
  for (let x = X0; x <= DW; x++)
    points.push([x, yAt((x - X0) / PW * time)]);

  const timing = c.lfo_sync
    ? `${c.lfo_div_text}${live.arrived ? "" : " at 120 bpm"} (${fmt.time(1000 / rate)})`
    : `rate ${fmt.lfo(c.lfo_rate)} (${fmt.time(period * 1000)})`;
  return {
    still, rate, points, yAt,
    spans: { time, octaves },
    octStep: octaves === 2 ? 1 : 0.5,
    reading: `${still ? "depth 0: no movement" : `depth ${fmt.oct0(depth)}`} \u00b7 ${timing} \u00b7 ${c.lfo_shape_text.toLowerCase()}`,
  };
}
