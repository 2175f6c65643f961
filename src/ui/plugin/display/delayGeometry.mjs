// The delay view's geometry and reading, free of the DOM: the dry sound and its echoes over four
// seconds, each echo losing more of its highs to the tone.
import { fmt } from "../formats.mjs";
import { DW, PW, X0, clamp } from "./plot.mjs";

// Beats per repeat of each delay division, in the order of its choices.
export const DIVBEATS = [1 / 8, 1 / 6, 1 / 4, 3 / 8, 1 / 3, 1 / 2, 3 / 4, 2 / 3, 1, 3 / 2, 4 / 3, 2, 3, 4];
// The view always counts 120 bpm: a beat lasts 500 ms.
const BEAT_MS = 500;
export const SHOWN_MS = 4000;
const MAX_ECHOES = 63;
// A bar of full level stands this tall on each side of the middle line.
const FULL = 56;
export const BAR_WIDTH = 10;

export const delayX = (ms) => X0 + ms / SHOWN_MS * PW;

// The share of an echo's highs the tone has taken after n repeats.
export const lostShare = (tone, n) => Math.min(0.85, 1 - (tone / 20000) ** (0.25 * n));

// c: the sound controls. Bars: {left, h, lost}: the dry sound at the plot's left, then the
// echoes until one would pass the right edge or fall under 0.01.
export function delayPlan(c) {
  const mix = c.delay_mix / 100;
  const feedback = c.delay_feedback / 100;
  const tone = c.delay_tone === 0 ? 20000 : c.delay_tone;
  const repeat = Math.max(10, c.delay_sync ? DIVBEATS[clamp(Math.round(c.delay_div), 0, DIVBEATS.length - 1)] * BEAT_MS : c.delay_time);
  const bars = [{ left: X0, h: (1 - mix) * FULL, lost: 0 }];
  for (let n = 1; n <= MAX_ECHOES; n++) {
    const left = Math.round(delayX(n * repeat)) - BAR_WIDTH / 2;
    const level = mix * feedback ** (n - 1);
    if (left + BAR_WIDTH > DW || level < 0.01)
      break;
    bars.push({ left, h: level * FULL, lost: lostShare(tone, n) });
  }
  const timing = c.delay_sync ? `${c.delay_div_text} at 120 bpm` : fmt.time(repeat);
  return {
    bars,
    // The grid: its spacing and the spacing of its solid lines, in ms.
    grid: c.delay_sync ? { every: 500, solid: 2000 } : { every: 250, solid: 1000 },
    ticks: c.delay_sync
      ? [[X0, "bar 1", "left"], [delayX(2000), "bar 2", "centre"], [DW, "bar 3", "right"]]
      : [[X0, "0", "left"], ...[1, 2, 3].map((s) => [delayX(s * 1000), `${s} s`, "centre"]), [DW, "4 s", "right"]],
    reading: `${timing} \u00b7 feedback ${fmt.pct0(feedback * 100)} \u00b7 tone ${fmt.hz(tone)} \u00b7 mix ${fmt.pct0(mix * 100)}`,
  };
}
