// The reverb view's geometry and reading, free of the DOM: a decay map with time running right
// on a square-root scale over 16 s and frequency running up from 20 Hz to 20 kHz.
import { fmt } from "../formats.mjs";
import { DH, DW, PW, X0, clamp } from "./plot.mjs";

const SHOWN_S = 16;
// Where a tail counts as gone.
const FLOOR_DB = -60;
// The 4 x 4 ordered-dither matrix.
const BAYER = [0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5];

export const reverbX = (t) => X0 + PW * Math.sqrt(clamp(t, 0, SHOWN_S) / SHOWN_S);
export const reverbT = (x) => SHOWN_S * ((x - X0) / PW) ** 2;
export const reverbY = (f) => (1 - Math.log(f / 20) / Math.log(1000)) * DH;
export const reverbF = (y) => 20 * 1000 ** (1 - y / DH);

// c: the sound controls, as the view's numbers: seconds, Hz and shares.
export function reverbSettings(c) {
  return {
    predelay: c.rev_predelay / 1000,
    decay: Math.max(0.1, c.rev_decay),
    damping: c.rev_damping,
    cut: Math.max(20, c.rev_lowcut),
    mix: c.rev_mix / 100,
  };
}

// Above 2 kHz the tail shortens with damping, by up to 85 % from 8 kHz up.
export const decayFactor = (f, damping) =>
  1 - clamp(Math.log2(f / 2000) / 2, 0, 1) * 0.85 * clamp((damping - 0.1) / 0.9, 0, 1);
// The low cut's level at f in dB: 12 dB an octave below the cut.
export const lowCutDb = (f, cut) => (f < cut ? -12 * Math.log2(cut / f) : 0);

// The map in screen cells (`cell` screen pixels each at `scale`): for every cell row j whose
// frequency the low cut leaves above -60 dB, the columns i (counted from the plot's x 24) that
// the ordered dither fills. Skipped rows carry `skipped`. A row ends where its level reaches -60.
export function reverbMap(s, scale, cell) {
  const left = Math.round(X0 * scale), right = Math.round(DW * scale), bottom = Math.round(DH * scale);
  const strength = 0.3 + 0.55 * s.mix;
  // A cell is filled when ((L + 60) / 60)^1.4 x strength passes its threshold, that is when
  // (L + 60) / 60 passes the threshold's root: one root per matrix value, not one power per cell.
  const passes = BAYER.map((b) => (((b + 0.5) / 16) / strength) ** (1 / 1.4));
  // Each column's time after the pre-delay (s); every row shares them.
  const times = [];
  for (let i = 0; left + i * cell < right; i++)
    times.push(reverbT((left + (i + 0.5) * cell) / scale) - s.predelay);
  const rows = [];
  for (let j = 0; j * cell < bottom; j++) {
    const f = reverbF((j + 0.5) * cell / scale);
    const c = lowCutDb(f, s.cut);
    if (c <= FLOOR_DB) {
      rows.push({ j, f, skipped: true, cells: [] });
      continue;
    }
    const T = s.decay * decayFactor(f, s.damping);
    const row = passes.slice((j % 4) * 4, (j % 4) * 4 + 4);
    const cells = [];
    for (let i = 0; i < times.length; i++) {
      const t = times[i];
      if (t < 0)
        continue;
      const level = c + FLOOR_DB * t / T;
      if (level <= FLOOR_DB)
        break;
      if ((level - FLOOR_DB) / -FLOOR_DB > row[i % 4])
        cells.push(i);
    }
    rows.push({ j, f, skipped: false, cells });
  }
  return { left, rows };
}

// Where each frequency's tail reaches -60 dB, one point per pixel row from the top, until the
// low cut takes a row to -60 dB.
export function reverbEdge(s) {
  const points = [];
  for (let y = 0; y <= DH; y++) {
    const f = reverbF(y);
    const c = lowCutDb(f, s.cut);
    if (c <= FLOOR_DB)
      break;
    points.push([Math.min(reverbX(s.predelay + s.decay * decayFactor(f, s.damping) * (1 + c / -FLOOR_DB)), DW - 1), clamp(y, 1, DH - 1)]);
  }
  return points;
}

// The pre-delay reads in ms, as its control shows it.
export const reverbReading = (c, s) => `size ${c.rev_size.toFixed(1)} \u00b7 predelay ${fmt.ms0(c.rev_predelay)}`
  + ` \u00b7 decay ${fmt.s2(s.decay)} \u00b7 damping ${s.damping.toFixed(2)} \u00b7 lowcut ${fmt.hz(s.cut)}`;
