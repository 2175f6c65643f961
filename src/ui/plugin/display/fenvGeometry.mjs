// The filter envelope view's geometry and reading, free of the DOM: the cutoff over time from
// note-on, in octaves around the cutoff line.
import { fmt } from "../formats.mjs";
import { DW, X0 } from "./plot.mjs";
import { cutoffOf, shownCutoff } from "./filterGeometry.mjs";
import { MID, T_STEPS, octaveY, stepRange, timeX } from "./timeFrame.mjs";

export const FENV_OCTAVES = [1, 2, 4, 8];
// Under this many octaves the envelope moves nothing worth drawing.
const FLAT = 0.005;

// c: the sound controls; spans: the {time, octaves} of the last drawing (null before the first).
export function fenvPlan(c, spans) {
  const amount = c.filter_env;
  const rise = Math.max(0, c.filter_attack);
  const decay = Math.max(1, c.filter_decay);
  const end = rise + decay;
  const still = Math.abs(amount) < FLAT;
  const shown = still ? 0 : amount;
  const time = stepRange(T_STEPS, end / 1000 * 1.1, spans?.time);
  const octaves = stepRange(FENV_OCTAVES, Math.abs(shown), spans?.octaves);
  const x = (ms) => timeX(ms / 1000, time);
  const y = (oct) => octaveY(oct, octaves);

  const points = rise > 0 ? [[X0, MID], [x(rise), y(shown)]] : [[X0, y(shown)]];
  points.push([x(end), MID]);
  if (x(end) < DW)
    points.push([DW, MID]);
  const times = `attack ${fmt.time(rise)} \u00b7 decay ${fmt.time(decay)}`;
  return {
    rise, decay, shown, still, points,
    spans: { time, octaves },
    octStep: octaves === 8 ? 2 : 1,
    // The ends of the rise and of the sweep, where they lie inside the plot.
    marks: [...(rise > 0 ? [x(rise)] : []), x(end)].filter((at) => at <= DW),
    reading: still
      ? `amount 0: no sweep \u00b7 ${times}`
      : `amount ${fmt.oct(amount)} (${fmt.hz(shownCutoff(cutoffOf(c) * 2 ** amount))}) \u00b7 ${times}`,
  };
}

// Where each voice's live dot stands: its time since note-on from its level (rising, or falling
// through the decay) and its height on the envelope's scale.
export function envelopeDots(plan, levels) {
  return levels.map(({ e, rising }) => {
    const ms = rising ? plan.rise * e : plan.rise + plan.decay * (1 - e);
    return { x: Math.min(timeX(ms / 1000, plan.spans.time), DW - 1), y: octaveY(e * plan.shown, plan.spans.octaves), e };
  });
}
